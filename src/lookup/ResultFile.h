#pragma once

#include "platform/SaveFailures.h"

#include <QByteArrayView>
#include <QString>
#include <initializer_list>
#include <optional>

// The listing or the fragment of a keyword's lookup. Both are built page by page in memory and
// written whole once the keyword's lookup has ended, so that a lookup cut short (a stop, the
// program's end) leaves the files of the keyword's earlier lookup, which its row still shows.
namespace ResultFile {

// Writes text to path as UTF-8, replacing an older file in one step (a failure leaves it
// whole). An empty path (a name that makes none) fails for folder. A later lookup writes the
// file again, so it waits for no disk.
std::optional<platform::FileFailure> write(const QString& path, const QString& folder, const QString& text);
// The same for bytes written as they are, one part after another (a result page).
std::optional<platform::FileFailure> writeBytes(const QString& path, const QString& folder,
                                                std::initializer_list<QByteArrayView> parts);

} // namespace ResultFile
