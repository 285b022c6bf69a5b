#pragma once

#include <QString>

// Web addresses taken apart by plain text rules (no validation, no decoding), as the
// stored addresses and the next-page links need them.
namespace UrlParts {

// The text after "//" up to the next "/" (the whole text when there is no "//").
QString host(const QString& url);
// The path after the host, without its leading "/", with its query; "" when none.
QString path(const QString& url);
// Host and folder of an address (no scheme, no trailing "/"): the base for relative links.
QString folder(const QString& url);

} // namespace UrlParts
