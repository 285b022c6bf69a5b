#pragma once

#include <QString>

namespace modBase64Encode {

// Standard base64 (RFC 2045 alphabet and padding) of the text's UTF-8 bytes, one line;
// "" for "".
QString Base64Encode(const QString& s);

} // namespace modBase64Encode
