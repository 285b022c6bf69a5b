/*
 * Encodes the text's UTF-8 bytes three at a time into four alphabet characters, then pads a last
 * group of one or two bytes with "=" to a full four characters.
 */
#include "foundation/Base64.h"

namespace Base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

QString encode(const QString& s)
{
    const QByteArray in = s.toUtf8();
    QString out;
    // One group of four characters for each started group of three bytes: 4 bytes reserve (4 + 2)
    // / 3 * 4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    const auto* p = reinterpret_cast<const unsigned char*>(in.constData());
    qsizetype i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        out += QLatin1Char(kAlphabet[p[i] >> 2]);
        out += QLatin1Char(kAlphabet[((p[i] & 3) << 4) | (p[i + 1] >> 4)]);
        out += QLatin1Char(kAlphabet[((p[i + 1] & 15) << 2) | (p[i + 2] >> 6)]);
        out += QLatin1Char(kAlphabet[p[i + 2] & 63]);
    }
    const qsizetype rest = in.size() - i;
    // One byte left over gives two characters plus "==", and two bytes give three characters plus
    // "=".
    if (rest == 1) {
        out += QLatin1Char(kAlphabet[p[i] >> 2]);
        out += QLatin1Char(kAlphabet[(p[i] & 3) << 4]);
        out += QStringLiteral("==");
    } else if (rest == 2) {
        out += QLatin1Char(kAlphabet[p[i] >> 2]);
        out += QLatin1Char(kAlphabet[((p[i] & 3) << 4) | (p[i + 1] >> 4)]);
        out += QLatin1Char(kAlphabet[(p[i + 1] & 15) << 2]);
        out += u'=';
    }
    return out;
}

} // namespace Base64
