#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The charset named in a Content-Type value ("text/html; charset=ISO-8859-1"), lower
// case and unquoted; empty when there is none.
QByteArray charsetFromContentType(const QByteArray& contentType);

// The charset a page declares in its first few kilobytes, by <meta charset="..."> or
// <meta http-equiv="Content-Type" content="...; charset=...">; empty when none.
QByteArray metaCharset(const QByteArray& page);

// A received page as text: by the reply's charset, else the page's meta charset, else
// UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString decodePage(const QByteArray& page, const QByteArray& contentType);

} // namespace platform
