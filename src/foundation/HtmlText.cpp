/*
 * Turns HTML into plain text in two ways and takes fields out of delimited text. plainText drops
 * every tag, turning a few into line breaks or a rule, then trims blanks at line starts and the
 * end. readMetaTags walks the tags once, skipping script blocks. It fills keywords and description
 * from meta tags and gathers the text between tags as the body, then finds the title in a separate
 * search. Failures are logged or shown.
 */
#include "foundation/HtmlText.h"

#include "foundation/ErrorLog.h"
#include "foundation/HtmlReferences.h"
#include "platform/AppError.h"
#include "platform/UiServices.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <exception>

namespace HtmlText {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// name is the tag's text up to its first blank, upper-cased, so "<p class=x>" and "<P>" both give
// an empty line; unlisted tags give nothing.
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
    while (i < s.size() && s[i] == u' ')
        ++i;
    return s.mid(i);
}

} // namespace

QString plainText(const QString& html)
{
    try {
        QString out;
        out.reserve(html.size());
        qsizetype pos = 0;
        while (true) {
            // Each tag is replaced by its break text; text between tags is kept as it stands,
            // references included.
            const qsizetype open = html.indexOf(u'<', pos);
            if (open < 0)
                break;
            out += QStringView(html).mid(pos, open - pos);
            pos = open + 1;
            const qsizetype close = html.indexOf(u'>', pos);
            if (close < 0)
                break; // the rest stays in the text, without its "<"
            const QStringView tag = QStringView(html).mid(pos, close - pos);
            const qsizetype blank = tag.indexOf(u' ');
            out += tagBreak((blank < 0 ? tag : tag.left(blank)).toString().toUpper());
            pos = close + 1;
        }
        out += QStringView(html).mid(pos);

        // Carriage returns go first so every break, from the page or from tagBreak, is a lone LF
        // before the lines are rejoined with CR LF.
        out.remove(u'\r');
        // Without a line break the text comes back untrimmed.
        if (!out.contains(u'\n'))
            return out;
        const QStringList lines = out.split(u'\n');
        QString result;
        result.reserve(out.size() + lines.size());
        // Only lines after the first lose their leading blanks: "a<BR> b" gives "a", CR LF, "b".
        result += lines.first();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            result += kCrLf;
            result += leftTrimBlanks(lines.at(i));
        }
        while (result.endsWith(u' '))
            result.chop(1);
        return result;
    } catch (const std::exception&) {
        // The log gets a fixed description, not what e says, and the caller an empty string.
        ErrorLog::write(QStringLiteral("modUtilit_StripHTML error:  ") +
                        platform::errorDescription(platform::err::InvalidCall));
        return {};
    }
}

QString field(const QString& text, const QString& delimiter, int n)
{
    if (delimiter.isEmpty())
        return {};
    qsizetype pos = 0;
    // Fields count from 1; an n of 1 or less gives the text up to the first delimiter.
    for (int i = 1; i < n; ++i) {
        const qsizetype at = text.indexOf(delimiter, pos, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        // Only the delimiter's first character goes with the field, as stored texts expect.
        pos = at + 1;
    }
    // With "; " as delimiter the next field starts with the blank: field("a; b", "; ", 2) gives "
    // b".
    const qsizetype end = text.indexOf(delimiter, pos, Qt::CaseInsensitive);
    return end < 0 ? text.mid(pos) : text.mid(pos, end - pos);
}

QString cleanWhitespace(const QString& text)
{
    QString out = text;
    // CR LF goes first so the pair becomes one blank, not two.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    out.replace(u'\t', u' ');
    // Non-breaking spaces already in the text are removed, not made blanks.
    out.remove(QChar(0xA0));
    return out;
}

namespace {

using Attribute = QPair<QString, QString>; // name (lower case), value

bool isSpace(QChar c)
{
    return c.isSpace();
}

// The tag's name and attributes, from the text between "<" and ">".
QString parseTag(QStringView tag, QList<Attribute>& attributes)
{
    // The name runs to the first space or "/", so "br/" gives "br".
    qsizetype i = 0;
    const qsizetype n = tag.size();
    while (i < n && !isSpace(tag[i]) && tag[i] != u'/')
        ++i;
    const QString name = tag.left(i).toString().toLower();
    while (i < n) {
        // Each round skips spaces and slashes, then reads one attribute name up to a space, "=" or
        // "/".
        while (i < n && (isSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && !isSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'/')
            ++i;
        const QString attrName = tag.mid(nameStart, i - nameStart).toString().toLower();
        qsizetype j = i;
        while (j < n && isSpace(tag[j]))
            ++j;
        QString value;
        if (j < n && tag[j] == u'=') {
            ++j;
            while (j < n && isSpace(tag[j]))
                ++j;
            // A quoted value runs to the matching quote, or to the end of the tag when that quote
            // is missing.
            if (j < n && (tag[j] == u'"' || tag[j] == u'\'')) {
                const QChar quote = tag[j];
                const qsizetype end = tag.indexOf(quote, j + 1);
                const qsizetype stop = end < 0 ? n : end;
                value = tag.mid(j + 1, stop - j - 1).toString();
                j = end < 0 ? n : end + 1;
            } else {
                const qsizetype start = j;
                while (j < n && !isSpace(tag[j]))
                    ++j;
                value = tag.mid(start, j - start).toString();
            }
            i = j;
        } else if (attrName.isEmpty()) {
            ++i; // a stray character such as "="
        }
        // An attribute without "=" is kept with an empty value.
        if (!attrName.isEmpty())
            attributes.append({attrName, value});
    }
    return name;
}

// A meta tag whose name (or other naming attribute) says keywords or description: fills
// the matching text from its content. The content itself never decides which one it is.
void readMeta(QStringView tag, QString& keywords, QString& description)
{
    QList<Attribute> attributes;
    if (parseTag(tag, attributes) != u"meta")
        return;
    const QString* content = nullptr;
    bool namesKeywords = false;
    bool namesDescription = false;
    for (const Attribute& a : attributes) {
        if (a.first == u"content") {
            if (!content)
                content = &a.second;
            continue;
        }
        // The value of any attribute other than content counts, not only name's; when both words
        // appear, keywords wins below.
        namesKeywords = namesKeywords || a.second.contains(QLatin1String("keywords"), Qt::CaseInsensitive);
        namesDescription =
            namesDescription || a.second.contains(QLatin1String("description"), Qt::CaseInsensitive);
    }
    if (!content)
        return;
    if (namesKeywords)
        keywords = HtmlReferences::decodeInLine(content->trimmed());
    else if (namesDescription)
        description = HtmlReferences::decodeInLine(content->trimmed());
}

bool containsNoCase(QStringView s, QLatin1String what)
{
    return s.contains(what, Qt::CaseInsensitive);
}

} // namespace

void readMetaTags(const QString& html, QString& keywords, QString& description, QString& title, QString& body)
{
    // body is cleared at once; keywords, description and title change only when the page has them.
    body.clear();
    try {
        const QStringView t(html);
        QString text;
        // Once no "</script>" follows some point, none follows any later opener either:
        // remembering that keeps a page of unclosed openers from being searched once per opener.
        qsizetype noScriptEndFrom = t.size();
        qsizetype p = t.indexOf(u'<');
        while (p >= 0) {
            // Compares the six characters after "<" with "script" regardless of case, so "<SCRIPT
            // " or "<scripts" match too.
            if (t.mid(p + 1, 6).compare(QLatin1String("script"), Qt::CaseInsensitive) == 0) {
                const qsizetype end = p + 7 >= noScriptEndFrom
                                          ? -1
                                          : t.indexOf(QLatin1String("</script>"), p + 7, Qt::CaseInsensitive);
                if (end < 0)
                    noScriptEndFrom = std::min(noScriptEndFrom, p + 7);
                // Without an end the opener alone is skipped.
                const qsizetype next = end < 0 ? p + 8 : end + 9;
                // The next tag is looked for past the skipped part; past the page's end the walk
                // stops.
                p = next < t.size() ? t.indexOf(u'<', next) : -1;
                continue;
            }
            const qsizetype close = t.indexOf(u'>', p + 1);
            if (close < 0)
                break;
            const QStringView tag = t.mid(p + 1, close - p - 1);
            // "meta" may appear anywhere in the tag text; readMeta checks the name itself.
            if (containsNoCase(tag, QLatin1String("meta")))
                readMeta(tag, keywords, description);
            p = t.indexOf(u'<', close + 1);
            // Text after a tag is taken only up to a following "<", so text after the last tag is
            // not in body. It is also left out after any tag containing "option" or "title".
            if (p >= 0 && !containsNoCase(tag, QLatin1String("option")) &&
                !containsNoCase(tag, QLatin1String("title")))
                text += t.mid(close + 1, p - close - 1);
        }
        // References are decoded after the page's own white space is cleaned, so "&nbsp;"
        // stays the blank it shows as.
        body = HtmlReferences::decodeInLine(cleanWhitespace(text)).trimmed();

        // The end of the title is looked for only after its start: inline graphics often
        // carry a "</title>" of their own earlier in the page.
        const qsizetype open = t.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
        if (open >= 0) {
            const qsizetype from = open + 7;
            const qsizetype end = t.indexOf(QLatin1String("</title>"), from, Qt::CaseInsensitive);
            // Unlike body, the title is decoded with its line breaks kept.
            if (end >= 0)
                title = HtmlReferences::decode(t.mid(from, end - from));
        }
    } catch (const std::exception&) {
        // Here the failure is shown to the user, not logged; outputs already set stay as they are.
        platform::showMessage(QStringLiteral("Module: retrieveMetaTag\r\n") +
                                  platform::errorDescription(platform::err::InvalidCall),
                              platform::mb::OkOnly | platform::mb::Information, QStringLiteral("Error"));
    }
}

} // namespace HtmlText
