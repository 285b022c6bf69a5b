/*
 * Turns an outside name into one file-name component and joins it under a folder. safeName
 * percent-encodes the characters that needsEncoding picks and counts the UTF-8 bytes of what it
 * writes as it goes. Past the byte limit, it cuts the result to whole characters with prefixWithin
 * and appends a hash of the original name. childPath then checks that the joined path is a direct
 * child of the folder.
 */
#include "platform/PathName.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

bool needsEncoding(char32_t c, bool first)
{
    if (c < 0x20 || c == 0x7F)
        return true;
    switch (c) {
    case U'\\':
    case U'/':
    case U':':
    case U'*':
    case U'?':
    case U'"':
    case U'<':
    case U'>':
    case U'|':
    // "%" itself is encoded so that a literal "%3A" in a name cannot come out the same as an
    // encoded ":".
    case U'%':
        return true;
    case U'.':
        // Only a leading dot is encoded, so no name can become "." or "..".
        return first;
    default:
        return false;
    }
}

void appendEncoded(QString& out, const QString& piece)
{
    static const char hex[] = "0123456789ABCDEF";
    // Every UTF-8 byte of the piece becomes three characters, so ":" gives "%3A".
    for (const char b : piece.toUtf8()) {
        const auto u = static_cast<unsigned char>(b);
        out += u'%';
        out += QLatin1Char(hex[u >> 4]);
        out += QLatin1Char(hex[u & 15]);
    }
}

constexpr int kMaxBytes = 240; // leaves room for a suffix such as ".dat" or ".html"

// Lone surrogates become U+FFFD, as the file system will write them, so that the byte
// budget counts what is written.
QString withoutLoneSurrogates(const QString& name)
{
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// The longest prefix of text, in whole characters, whose UTF-8 form has at most budget
// bytes. One pass over the text.
qsizetype prefixWithin(const QString& text, qsizetype budget)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size();
        const int size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (bytes + size > budget)
            return i;
        bytes += size;
        if (pair)
            ++i;
    }
    return text.size();
}

} // namespace

QString safeName(const QString& original)
{
    const QString name = withoutLoneSurrogates(original);
    QString out;
    out.reserve(name.size());
    qsizetype bytes = 0;
    bool first = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar c = name.at(i);
        QString piece(c);
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            piece += name.at(i + 1);
            code = QChar::surrogateToUcs4(c, name.at(i + 1));
            ++i;
        }
        const qsizetype before = out.size();
        if (needsEncoding(code, first))
            appendEncoded(out, piece);
        else
            out += piece;
        // Characters from U+0080 up are never encoded, so their UTF-8 size is counted. An ASCII
        // character counts what was written, which is 1 byte or 3 for %XX.
        bytes += code < 0x80 ? out.size() - before : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        first = false;
    }
    // A trailing blank or dot vanishes on some file systems; keep it distinct.
    if (!out.isEmpty() && (out.back() == u' ' || out.back() == u'.')) {
        const QString last(out.back());
        out.chop(1);
        appendEncoded(out, last);
        // For example, "a." becomes "a%2E": the dot's one byte now takes three.
        bytes += 2;
    }
    if (bytes > kMaxBytes) {
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(original.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        // 227 bytes of the result, "~" and 12 hex digits make at most 240 bytes. Hashing the
        // original keeps apart names that differ only past the cut or only in lone surrogates.
        out = out.left(prefixWithin(out, kMaxBytes - 13)) + u'~' + hash;
    }
    return out;
}

QString childPath(const QString& folder, const QString& name, const QString& suffix)
{
    const QString component = safeName(name) + suffix;
    if (name.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
        return {};
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(base + u'/' + component);
    // A suffix holding "/" can put the path below or outside folder. Comparing the path's parent
    // with the cleaned folder refuses such a path.
    if (QFileInfo(path).absolutePath() != base)
        return {};
    return path;
}

} // namespace platform
