/*
 * Builds a keyword's HTML fragment in a string the caller holds, one part per call. The keyword
 * heading comes first, then for each page its heading, any match notes with their items, and the
 * page end. The list tag that appendPageHeading opens is closed only by appendPageEnd, so every
 * page heading needs a matching page end. Text from outside passes through HtmlReferences::escape,
 * and each line ends with CR LF.
 */
#include "lookup/ResultFragment.h"

#include "foundation/HtmlReferences.h"

#include <QUrl>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The prefix test ignores letter case. Any other text, including an address with another scheme,
// is shown without a link.
bool isWebAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

namespace ResultFragment {

using HtmlReferences::escape;

void appendKeywordHeading(QString& out, const QString& engineName, const QString& keyword)
{
    out += QStringLiteral("<table  border =0 width = 100% cellspacing=0 cellpadding=0>"
                          "<tr bgcolor=#c12457><td><b><font color=#FFFFFF  face=arial size=2>"
                          "<a name=\"") +
           escape(engineName) + QStringLiteral("\">") + escape(engineName) + QStringLiteral("</a> ->: ") +
           escape(keyword) + QStringLiteral("</font></b></td></tr><tr><td><font face=arial size=2>");
}

void appendPageHeading(QString& out, int page, const QString& pageFileName)
{
    // The name is percent-encoded before it is escaped, so characters outside the URL-safe set
    // cannot break the relative href.
    out += QStringLiteral("<br><b>Page ") + QString::number(page) + QStringLiteral(": </b><a href=\"") +
           escape(QString::fromLatin1(QUrl::toPercentEncoding(pageFileName))) +
           QStringLiteral("\">View full search results for this page</a><br><br>") + kCrLf +
           QStringLiteral("<ol>") + kCrLf;
}

void appendMatch(QString& out, int position, int page, const QString& matched)
{
    out += QStringLiteral("<br><font color=#c12457><b>Position: ") + QString::number(position) +
           QStringLiteral(" Page: ") + QString::number(page) + QStringLiteral("<br>Matched URL: ") +
           escape(matched) + QStringLiteral("</b></font><br><br>") + kCrLf;
}

void appendItem(QString& out, const QString& title, const QString& address)
{
    if (isWebAddress(address))
        out += QStringLiteral("<li><a href=\"") + escape(address) + QStringLiteral("\">") + escape(title) +
               QStringLiteral("</b></a> <font color=#999999>(") + escape(address) +
               QStringLiteral(")</font><br>") + kCrLf;
    else
        out += QStringLiteral("<li>") + escape(title) + QStringLiteral(" <font color=#999999>(") +
               escape(address) + QStringLiteral(")</font><br>") + kCrLf;
}

void appendPageEnd(QString& out)
{
    out += QStringLiteral("</ol><br>") + kCrLf;
}

} // namespace ResultFragment
