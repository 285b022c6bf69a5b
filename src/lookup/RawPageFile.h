#pragma once

#include "platform/SaveFailures.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The file of one result page as received (reports/<project>/<engine>_<keyword_>_p<page>.html),
// which the keyword's fragment links.
namespace RawPageFile {

// Writes the page to path, replacing an older file in one step (a failure leaves it whole):
// rawPage when given (the bytes as received), else text as UTF-8, then CR LF. An empty path
// (a name that makes none) fails for folder.
std::optional<platform::FileFailure> write(const QString& path, const QString& folder,
                                           const QByteArray& rawPage, const QString& text);

} // namespace RawPageFile
