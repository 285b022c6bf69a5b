/*
 * Turns bytes from files and pages into text and back. isValidUtf8 picks between UTF-8 and the
 * Windows-1252 fallback. decodeText applies that choice to a QString, and toProgramText applies it
 * straight to UTF-8 bytes. decodeWithCharset honours a declared charset first, then falls back to
 * the same detection. splitLines breaks decoded text at any line break.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringList>
#include <cstring>

namespace platform {

namespace {
// Windows-1252 code points for the bytes 0x80..0x9F; the other bytes map to Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

// Rejects any lead byte of other than 1 to 4 bytes, truncated or malformed continuations, overlong
// forms, code points above U+10FFFF and UTF-16 surrogates; an empty array is valid.
bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII eight bytes at a time: most of a page.
        while (i + 8 <= n) {
            quint64 block;
            std::memcpy(&block, p + i, 8);
            // Any byte with its top bit set stops the fast path, and the byte-wise code below
            // takes it from there.
            if (block & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms are refused: C0 80 builds cp 0 with extra 1, which is below 0x80, so the
        // result is false.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QString out;
    // Each byte gives exactly one UTF-16 unit, so the output has the input's length.
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QString decodeText(const QByteArray& bytes)
{
    if (isValidUtf8(bytes)) {
        QString text = QString::fromUtf8(bytes);
        // Only a leading U+FEFF is dropped; one further in stays.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return decodeWindows1252(bytes);
}

QString decodeWithCharset(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = charset.trimmed().toLower();
    if (name.isEmpty())
        return decodeText(bytes);
    // Declared UTF-8 that is not valid falls back to Windows-1252; unlike decodeText, a leading
    // byte-order mark is kept here.
    if (name == "utf-8" || name == "utf8")
        return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : decodeWindows1252(bytes);
    // Browsers treat Latin-1 and ASCII labels as Windows-1252.
    if (name == "windows-1252" || name == "cp1252" || name == "iso-8859-1" || name == "latin1" ||
        name == "iso8859-1" || name == "us-ascii" || name == "ascii")
        return decodeWindows1252(bytes);
    // Other names go to Qt's decoder; a name it does not know, or bytes it reports errors on, end
    // in decodeText.
    QStringDecoder decoder(name.constData());
    if (decoder.isValid()) {
        QString text = decoder.decode(bytes);
        if (!decoder.hasError())
            return text;
    }
    return decodeText(bytes);
}

QByteArray encodeText(const QString& text)
{
    return text.toUtf8();
}

QByteArray toProgramText(const QByteArray& bytes)
{
    if (!isValidUtf8(bytes))
        return decodeWindows1252(bytes).toUtf8();
    // These three bytes are the byte-order mark in UTF-8, and only one leading copy is removed.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3);
    return bytes;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // CR followed by LF counts as one break, so "a\r\nb" gives two lines, not three.
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A trailing break adds no empty line: "a\n" gives ["a"], "a\n\n" gives ["a", ""], and empty
    // text gives an empty list.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

} // namespace platform
