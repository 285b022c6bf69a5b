#pragma once

#include <QString>

namespace Base64 {

// Standard base64 (RFC 2045 alphabet and padding) of the text's UTF-8 bytes, one line;
// "" for "".
QString encode(const QString& s);

} // namespace Base64
