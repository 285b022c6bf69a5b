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
    case U'%':
        return true;
    case U'.':
        return first;
    default:
        return false;
    }
}

void appendEncoded(QString& out, const QString& piece)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char b : piece.toUtf8()) {
        const auto u = static_cast<unsigned char>(b);
        out += u'%';
        out += QLatin1Char(hex[u >> 4]);
        out += QLatin1Char(hex[u & 15]);
    }
}

constexpr int kMaxBytes = 240; // leaves room for a suffix such as ".dat" or ".html"

} // namespace

QString safeName(const QString& name)
{
    QString out;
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
        if (needsEncoding(code, first))
            appendEncoded(out, piece);
        else
            out += piece;
        first = false;
    }
    // A trailing blank or dot vanishes on some file systems; keep it distinct.
    if (!out.isEmpty() && (out.back() == u' ' || out.back() == u'.')) {
        const QString last(out.back());
        out.chop(1);
        appendEncoded(out, last);
    }
    if (out.toUtf8().size() > kMaxBytes) {
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        QString cut = out;
        while (cut.toUtf8().size() > kMaxBytes - 13)
            cut.chop(1);
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
        out = cut + u'~' + hash;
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
    if (QFileInfo(path).absolutePath() != base)
        return {};
    return path;
}

} // namespace platform
