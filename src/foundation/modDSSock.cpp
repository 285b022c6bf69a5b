/*
 * Turns HTML into plain text and splits web addresses into host, path and folder. StripHTML first
 * copies the text between tags, adding line breaks for some tags, and then evens out the line
 * breaks and blanks. The address helpers cut the text at "//", "/" and "?" with plain searches and
 * no URL parser.
 */
#include "foundation/modDSSock.h"

#include "foundation/modCommon.h"
#include "platform/VbError.h"

#include <QStringList>
#include <exception>

namespace modDSSock {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The name arrives upper-cased and cut at its first blank, so "<p class=x>" matches "P". Closing
// tags other than H1 to H5 add nothing.
QString tagBreak(const QString& name)
{
    static const QString emptyLine = QStringLiteral("\r\n\r\n");
    if (name == u"P" || name == u"DL" || name == u"/H1" || name == u"/H2" || name == u"/H3" ||
        name == u"/H4" || name == u"/H5")
        return emptyLine;
    if (name == u"BR")
        return kCrLf;
    if (name == u"HR")
        return kCrLf + QString(50, u'-') + kCrLf;
    return {};
}

QStringView leftTrimBlanks(QStringView s)
{
    qsizetype i = 0;
    // Only the space character is skipped; tabs stay.
    while (i < s.size() && s[i] == u' ')
        ++i;
    return s.mid(i);
}

} // namespace

QString StripHTML(const QString& s)
{
    try {
        QString out;
        out.reserve(s.size());
        qsizetype pos = 0;
        while (true) {
            const qsizetype open = s.indexOf(u'<', pos);
            if (open < 0)
                break;
            out += QStringView(s).mid(pos, open - pos);
            pos = open + 1;
            const qsizetype close = s.indexOf(u'>', pos);
            if (close < 0)
                break; // the rest stays in the text, without its "<"
            const QStringView tag = QStringView(s).mid(pos, close - pos);
            const qsizetype blank = tag.indexOf(u' ');
            out += tagBreak((blank < 0 ? tag : tag.left(blank)).toString().toUpper());
            pos = close + 1;
        }
        out += QStringView(s).mid(pos);

        // Example: "a<br>  b " becomes "a\r\n  b ", then "a\nb " after CRs are removed and later
        // lines are trimmed, then "a\r\nb" once trailing blanks are dropped. Text without any line
        // break comes back before that trim, trailing blanks included.
        out.remove(u'\r');
        if (!out.contains(u'\n'))
            return out;
        const QStringList lines = out.split(u'\n');
        QString result;
        result.reserve(out.size() + lines.size());
        result += lines.first();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            result += kCrLf;
            result += leftTrimBlanks(lines.at(i));
        }
        while (result.endsWith(u' '))
            result.chop(1);
        return result;
    } catch (const std::exception&) {
        modCommon::WriteErrorLog(QStringLiteral("modUtilit_StripHTML error:  ") +
                                 platform::errorDescription(platform::err::InvalidCall));
        return {};
    }
}

// Example: "a,b,c" with "," and n = 2 gives "b". With "::" and "a::b", n = 2 gives ":b", because
// the search restarts one character past the delimiter. An n of 1 or less gives the first field.
QString ParseString(const QString& s, const QString& sDelim, int n)
{
    if (sDelim.isEmpty())
        return {};
    qsizetype pos = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype at = s.indexOf(sDelim, pos, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        // Only the delimiter's first character goes with the field, as stored texts expect.
        pos = at + 1;
    }
    const qsizetype end = s.indexOf(sDelim, pos, Qt::CaseInsensitive);
    return end < 0 ? s.mid(pos) : s.mid(pos, end - pos);
}

QString GetPathFromURL(const QString& sURL)
{
    QString rest = sURL;
    const qsizetype slashes = rest.indexOf(QStringLiteral("//"));
    if (slashes >= 0)
        rest = rest.mid(slashes + 2);
    const qsizetype slash = rest.indexOf(u'/');
    return slash < 0 ? QString() : rest.mid(slash + 1);
}

QString GetFolderFromURL(const QString& sURL)
{
    QString rest = sURL;
    const qsizetype query = rest.indexOf(u'?');
    if (query >= 0)
        rest = rest.left(query) + u'.'; // a last segment with a query is a file name
    const qsizetype slashes = rest.indexOf(QStringLiteral("//"));
    if (slashes >= 0)
        rest = rest.mid(slashes + 2);
    if (!rest.contains(u'/'))
        return rest;
    // "h/dir/page.htm" and "h/dir/" both give "h/dir", while "h/dir/sub" keeps "sub" because it
    // has no dot.
    const QStringList segments = rest.split(u'/');
    QString folder;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i)
        folder += segments.at(i) + u'/';
    if (!segments.last().contains(u'.'))
        folder += segments.last();
    if (folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace modDSSock
