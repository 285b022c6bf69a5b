/*
 * Turns bytes into quoted-printable text. encodeBytes walks the bytes once and builds the current
 * output line token by token. It flushes the line on a hard break, or before a token would push it
 * past 76 characters. encode passes it the UTF-8 bytes of a string.
 */
#include "foundation/QuotedPrintable.h"

namespace QuotedPrintable {

namespace {
constexpr int kMaxLine = 76;

bool isLiteral(unsigned char c)
{
    // Printable ASCII except "=" (61), which is always escaped.
    return (c >= 33 && c <= 60) || (c >= 62 && c <= 126);
}
} // namespace

QString hexEscape(unsigned char c)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out(u'=');
    out += QLatin1Char(hex[c >> 4]);
    out += QLatin1Char(hex[c & 15]);
    return out;
}

QString encodeBytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 3 / 2);
    QString line;
    const qsizetype n = bytes.size();
    auto endsLine = [&](qsizetype i) { return i >= n || bytes[i] == '\r' || bytes[i] == '\n'; };
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            out += line;
            out += QStringLiteral("\r\n");
            line.clear();
            if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        // A blank or tab is literal only when more text follows on its line, so "a \n" encodes as
        // "a=20" and CR LF.
        const bool last = endsLine(i + 1);
        QString token;
        if (isLiteral(c) || ((c == ' ' || c == '\t') && !last))
            token = QChar(c);
        else
            token = hexEscape(c);
        // The last token of a line needs no room for a soft break after it.
        const int room = last ? kMaxLine : kMaxLine - 1;
        // With 80 letters in a row, the 76th would fill the line and leave no room for "=", so the
        // break comes after 75.
        if (line.size() + token.size() > room) {
            out += line;
            out += QStringLiteral("=\r\n");
            line.clear();
        }
        line += token;
    }
    out += line;
    return out;
}

QString encode(const QString& s)
{
    return encodeBytes(s.toUtf8());
}

QString transferEncoding(const QString& s)
{
    // Compares UTF-16 code units, so any non-ASCII character gives "8bit".
    for (const QChar c : s) {
        if (c.unicode() > 127)
            return QStringLiteral("8bit");
    }
    return QStringLiteral("7bit");
}

} // namespace QuotedPrintable
