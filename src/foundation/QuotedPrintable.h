#pragma once

#include <QByteArray>
#include <QString>

// Quoted-printable for mail bodies.
namespace QuotedPrintable {

// Quoted-printable (RFC 2045) of the text's UTF-8 bytes: lines of at most 76 characters
// including the soft break "="; blanks and tabs before a line break are encoded; CR LF,
// a lone CR and a lone LF all become a CR LF line break.
QString encode(const QString& s);
QString encodeBytes(const QByteArray& bytes);
// "=" and two upper-case hexadecimal digits of the byte.
QString hexEscape(unsigned char c);
// "8bit" when any character's code is above 127, else "7bit".
QString transferEncoding(const QString& s);

} // namespace QuotedPrintable
