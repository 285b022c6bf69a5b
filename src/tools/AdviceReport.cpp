/*
 * Builds the page optimizer's HTML advice report as one string and picks the file it is saved
 * under. text() joins fixed sections in order; most helpers return markup built from a
 * PageAnalysis, while the keyword tables are appended in place into the same string. head() opens
 * a page-wide table cell that only signature() closes, so signature must stay last. Each box
 * started with kBoxStart must close its own table, either with kBoxEnd or with the results text
 * passed to appendTable. filePath() turns a web address or a local file into a name inside the
 * report folder.
 */
#include "tools/AdviceReport.h"

#include "foundation/HtmlReferences.h"
#include "foundation/UrlParts.h"
#include "platform/AppPaths.h"
#include "platform/PathName.h"
#include "tools/PageAnalysis.h"

#include <QUrl>

namespace AdviceReport {

using HtmlReferences::escape;

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Opens a grey bordered box; each section that starts with it adds its own rows and must close the
// table itself.
const QString kBoxStart = QStringLiteral("<table border=0 width=620 bgcolor=#C0C0C0 cellspacing=1>");
// Closes the font, cell, row and table that a box's white row leaves open, then adds a spacer
// paragraph; metaTag, titleSection and contents end with it.
const QString kBoxEnd = QStringLiteral("</font></td></tr></table>") + QStringLiteral("<p>&nbsp;</p>");

// Maps a keyword row's mark to a coloured symbol: red "-", black "+", blue "OK". The Ok case
// breaks out of the switch, so it shares the final return with any value outside the three cases.
QString mark(PageAnalysis::Mark m)
{
    switch (m) {
    case PageAnalysis::Mark::Minus:
        return QStringLiteral("<font FACE=Arial SIZE=4 COLOR=#FF0000><b>-</b></font>");
    case PageAnalysis::Mark::Plus:
        return QStringLiteral("<font FACE=Arial SIZE=3 COLOR=#000000><b>+</b></font>");
    case PageAnalysis::Mark::Ok:
        break;
    }
    return QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#0000FF><b>OK</b></font>");
}

QString heading(const QString& text)
{
    return QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#000000><b>") + text + QStringLiteral("</b></font>");
}

QString logo(const QString& url)
{
    return QStringLiteral("<br><center><img src=\"") + escape(url) + QStringLiteral("\"></center><br>");
}

QString link(const QString& href, const QString& text)
{
    return QStringLiteral("<a href=\"") + escape(href) + QStringLiteral("\">") + escape(text) +
           QStringLiteral("</a>");
}

// Opens the document and the 620-wide outer table and cell that signature() closes.
QString head(const PageAnalysis& a)
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\">") + CRLF +
           QStringLiteral("<title>Web Site Optimizer for: ") + escape(a.address) +
           QStringLiteral("</title>") + CRLF + QStringLiteral("</head>") + CRLF +
           QStringLiteral("<body width = 620>") + CRLF + QStringLiteral("<table border=0 width=620>") + CRLF +
           QStringLiteral("<tr><td>");
}

// Blue banner, then the site link and the report date; it leaves a size 2 Arial font open for the
// sections after it.
QString header(const PageAnalysis& a)
{
    return QStringLiteral("<table border=0 width=620><tr bgcolor=#0080C0><td align=center><font face=arial "
                          "color=#FFFFFF><b>Web Site Optimizer Report</b></font></td></tr></table>") +
           CRLF + QStringLiteral("<p><font face=Arial><b>Website: ") + link(a.address, a.address) +
           QStringLiteral("<br>") + CRLF + QStringLiteral("Report Date: </b>") + escape(a.reportDate) +
           QStringLiteral("</p><p><br></p></font>") + CRLF +
           QStringLiteral("</p><font FACE=Arial SIZE=2 COLOR=#000000>");
}

// Shows the page as two mock search listings. Both items reuse href, which opens the list item
// with the linked title; each then adds its own text and grey date line and closes with "</li>".
// pageSize is printed followed by "K", so "12" shows as "Size 12K".
QString listingPreview(const PageAnalysis& a)
{
    const QString address = escape(a.address);
    const QString href = QStringLiteral("<li><a href=\"") + address + QStringLiteral("\"><b>") +
                         escape(a.listingTitle) + QStringLiteral("</b></a><br>") + CRLF;
    return kBoxStart + QStringLiteral("<tr><td>") + heading(QStringLiteral("Search Engine Simulation")) +
           CRLF + QStringLiteral("</td></tr><tr bgcolor=#FFFFFF><td>") + CRLF +
           QStringLiteral("<font FACE=Arial SIZE=2>") + CRLF +
           QStringLiteral("The listing below shows two typical samples how your web site will look on the "
                          "search engines. ") +
           QStringLiteral("How your web site listing appear on the search engines will effect the "
                          "click-thru-rate to your web site. Please make sure your web site listing are "
                          "attractive.") +
           QStringLiteral("</font><br><br>") + CRLF +
           QStringLiteral("<font face=\"Times New Roman, Times, serif\" SIZE=3><ul>") + href +
           escape(a.firstListingText) + QStringLiteral("<br>") +
           QStringLiteral("<font SIZE=2 COLOR=#999999>98% Date: ") + escape(a.firstDate) +
           QStringLiteral(", Size ") + a.pageSize + QStringLiteral("K, ") + address +
           QStringLiteral("</font><br><br></li>") + CRLF + href + escape(a.secondListingText) +
           QStringLiteral("<br>") + QStringLiteral("<font SIZE=2 COLOR=#999999>Last Modified ") +
           escape(a.secondDate) + QStringLiteral(" -page size ") + a.pageSize + QStringLiteral("K - URL: ") +
           address + QStringLiteral("</font><br><br></li></ul>") + CRLF +
           QStringLiteral("</font></td></tr></table>") + QStringLiteral("<p>&nbsp;</p>");
}

QString framesWarning()
{
    return kBoxStart + QStringLiteral("<tr><td>") +
           heading(QStringLiteral("Your web site is a Frame style")) + CRLF + QStringLiteral("</td></tr>") +
           CRLF + QStringLiteral("<tr bgcolor=#FFFFFF><td><font FACE=Arial SIZE=2 COLOR=#FF0000>") + CRLF +
           QStringLiteral("Most major search engines do not support Frame style of the web sites. ") +
           QStringLiteral("If you wish your web sites to be indexed by the search engines and get good ") +
           QStringLiteral("results, please consider changing your web sites to a non-frame style. ") +
           QStringLiteral("</font><br><br>") + CRLF + QStringLiteral("</td></tr></table>") +
           QStringLiteral("<p>&nbsp;</p>");
}

// Shows a meta tag as source text: the tag is written with &lt;, &quot; and &gt; so the browser
// displays it instead of parsing it, with the name and escaped content in blue and the advice
// below. Used for both keywords and description.
QString metaTag(const QString& title, const QString& name, const QString& value, const QString& advice)
{
    return kBoxStart + QStringLiteral("<tr><td>") + heading(title) + CRLF +
           QStringLiteral("</td></tr><tr bgcolor=#FFFFFF><td>") + CRLF +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#ff0000>&lt;META NAME=&quot;</font>") +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#0000ff>") + name + QStringLiteral("</font>") +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#ff0000>&quot;") +
           QStringLiteral(" CONTENT=&quot;</font><font FACE=Arial SIZE=2 COLOR=#0000ff>") + escape(value) +
           QStringLiteral("</font><font FACE=Arial SIZE=2 COLOR=#ff0000>&quot;&gt;</font><br><br>") + CRLF +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#000000>") + advice + QStringLiteral("</font>") +
           CRLF + kBoxEnd;
}

QString titleSection(const PageAnalysis& a)
{
    return kBoxStart + QStringLiteral("<tr><td>") + heading(QStringLiteral("Choose the Right Title")) + CRLF +
           QStringLiteral("</td></tr><tr bgcolor=#FFFFFF><td>") + CRLF +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#ff0000>&lt;TITLE&gt;</font>") +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#0000ff>") + escape(a.title) +
           QStringLiteral("</font>") +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#ff0000>&lt;/TITLE&gt;</font><br><br>") + CRLF +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#000000>") + a.titleAdvice +
           QStringLiteral("</font>") + CRLF + kBoxEnd;
}

// contentsPreview is shown as the analysis holds it; nothing here cuts it to the 250 characters
// the heading names.
QString contents(const PageAnalysis& a)
{
    return kBoxStart + QStringLiteral("<tr><td>") +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#000000><b>Web Site Contents</b>(first 250 "
                          "characters)</font>") +
           CRLF + QStringLiteral("</td></tr><tr bgcolor=#FFFFFF><td>") + CRLF +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#0000ff>") + escape(a.contentsPreview) +
           QStringLiteral("</font>") + QStringLiteral("<br><br>") + CRLF +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#000000>") + a.contentsAdvice +
           QStringLiteral("</font>") + CRLF + kBoxEnd;
}

const QString kHeaderRow = QStringLiteral(
    "<tr align=center bgcolor=#FFFFFF><td width=360><b>Keyword</b></td><td width=120><b>Matches</b></td><td "
    "width=120><b>Density</b></td><td width=120><b>Results</b></td></tr>");

// The rows go straight into out: a page with thousands of meta keywords then costs one pass
// over them, not a copy of all its rows for every piece that follows them.
void appendRows(QString& out, const QList<PageAnalysis::Row>& list)
{
    // Each row holds the escaped keyword piece, its match count, the density text as given, and
    // the mark symbol. An empty list leaves only the heading rows.
    for (const PageAnalysis::Row& row : list) {
        out += QStringLiteral("<tr bgcolor=#FFFFFF>");
        out += QStringLiteral("<td><font FACE=Arial SIZE=2 COLOR=#000000>");
        out += escape(row.piece);
        out += QStringLiteral("</font></td>");
        out += QStringLiteral("<td align=center><font FACE=Arial SIZE=2 COLOR=#000000>");
        out += QString::number(row.matches);
        out += QStringLiteral("</font></td>");
        out += QStringLiteral("<td align=center>");
        out += row.density;
        out += QStringLiteral("</td>");
        out += CRLF;
        out += QStringLiteral("<td align=center>");
        out += mark(row.mark);
        out += QStringLiteral("</td></tr>");
        out += CRLF;
    }
}

// Writes the box title, the column headings, the rows and the start of a full-width results cell,
// leaving font, cell, row and table open. The results text must close them; both callers' texts
// end with "</font></td></tr>" and "</table>".
void appendTable(QString& out, const QString& title, const QList<PageAnalysis::Row>& list,
                 const QString& results)
{
    out += kBoxStart + QStringLiteral("<tr><td colspan = 4>") + heading(title) + CRLF +
           QStringLiteral("</td></tr>") + CRLF + kHeaderRow + CRLF;
    appendRows(out, list);
    out += CRLF + QStringLiteral("<tr bgcolor=#FFFFFF><td colspan = 4>") +
           QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#000000><b>Results:</b><br>") + CRLF;
    out += results;
}

void appendDescriptionTable(QString& out, const PageAnalysis& a)
{
    appendTable(
        out, QStringLiteral("Keyword Utilization on Meta Tag Description"), a.descriptionRows,
        QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#0000FF><b>OK</b></font>: Effective keyword usage in "
                       "<b>Meta Tag Description</b>. <br>") +
            CRLF +
            QStringLiteral(
                "<font FACE=Arial SIZE=4 COLOR=#FF0000><b> - </b></font>: Not enough keyword matches, "
                "may result in lower Search Engine ranking. Please add more keywords to <b>Meta Tag "
                "Description</b>.<br>") +
            CRLF +
            QStringLiteral(
                "<font FACE=Arial SIZE=3 COLOR=#000000><b> + </b></font>: Too many keyword matches, may "
                "be considered SPAM and dropped from the Search Engines. Please don't repeat the same "
                "keyword more than 5 times in the <b>Meta Tag Description</b>.<br>") +
            CRLF + QStringLiteral("</font></td></tr></table><p><br></p>") + CRLF);
}

// Besides the legend, adds a suggestion from the word count and target range: wordCount 480,
// minimum 2 and maximum 4 read "is 480 words ... between 2% - 4%."
void appendBodyTable(QString& out, const PageAnalysis& a)
{
    appendTable(
        out, QStringLiteral("Keyword Utilization on Web Page Body"), a.bodyRows,
        QStringLiteral("<font FACE=Arial SIZE=2 COLOR=#0000FF><b>OK</b></font>: Effective keyword usage in "
                       "<b>Web Page body</b>. <br>") +
            CRLF +
            QStringLiteral(
                "<font FACE=Arial SIZE=4 COLOR=#FF0000><b> - </b></font>: Not enough keyword matches, "
                "may result in lower Search Engine ranking. Please add more keywords to your "
                "page.<br>") +
            CRLF +
            QStringLiteral(
                "<font FACE=Arial SIZE=3 COLOR=#000000><b> + </b></font>: Too many keyword matches, may "
                "be considered SPAM and dropped from the Search Engines. Please don't repeat the same "
                "keyword more than the suggested keyword density in <b>Web Page body</b>.<br>") +
            CRLF + QStringLiteral("<br><b>Suggestion:</b><br>The contents of your web page is ") +
            QString::number(a.wordCount) +
            QStringLiteral(" words, for best results, suggest keyword density should be between ") +
            QString::number(a.bodyTarget.minimum) + u'%' + QStringLiteral(" - ") +
            QString::number(a.bodyTarget.maximum) + u'%' + QStringLiteral(".") +
            QStringLiteral("</font></td></tr>") + CRLF + QStringLiteral("</table><br>"));
}

QString tips(const PageAnalysis& a)
{
    return CRLF + QStringLiteral("<b><font color=#FF0000>Need More Tips</font></b><br>") + CRLF +
           QStringLiteral("Please check our web site at: ") + CRLF +
           link(a.settings.tutorialUrl, a.settings.tutorialUrl) + QStringLiteral(" ") +
           QStringLiteral("for more information on how to improve your Orvanta.<br><br>") +
           QStringLiteral("<hr size=1>") + CRLF;
}

QString signature(const PageAnalysis& a)
{
    const QString siteHref = QStringLiteral("http://") + a.site;
    return QStringLiteral("<center><font face=arial size =2>This report is generated by : ") +
           link(siteHref, a.settings.companyName) + CRLF + QStringLiteral("<br>") + CRLF +
           QStringLiteral("Email: ") +
           link(QStringLiteral("mailto:") + a.settings.email, a.settings.reporterName) + QStringLiteral(" ") +
           CRLF + QStringLiteral("Web: ") + link(siteHref, a.site) + CRLF +
           QStringLiteral("</font></center></td></tr></table>") + CRLF + QStringLiteral("</body></html>");
}

// The local file's own name, without its folder.
QString ownName(const QString& address)
{
    QString path = address;
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(address).toLocalFile();
    // Cuts after the last separator of either kind. With none, both lookups give -1 and mid(0)
    // keeps the whole text. "C:\site\index.htm" gives "index.htm"; a path ending in a separator
    // gives an empty name.
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace

// Optional pieces follow the analysis flags: the logos on topLogo and bottomLogo, the frames
// notice on frames.
QString text(const PageAnalysis& a)
{
    // The reserve only sets capacity: 10 description rows and 20 body rows add 9,900 characters to
    // the 16,384 base, and the string still grows if that falls short.
    QString out;
    // About 330 characters per keyword row and the texts of the page, each shown once or twice.
    out.reserve(16384 + a.contentsPreview.size() + 2 * (a.keywords.size() + a.description.size()) +
                330 * (a.descriptionRows.size() + a.bodyRows.size()));
    out += head(a);
    if (a.topLogo)
        out += logo(a.settings.logoUrl);
    out += header(a);
    out += listingPreview(a);
    if (a.frames)
        out += framesWarning();
    out += metaTag(QStringLiteral("Meta Tag Keywords"), QStringLiteral("Keywords"), a.keywords,
                   a.keywordsAdvice);
    out += metaTag(QStringLiteral("Meta Tag Description"), QStringLiteral("Description"), a.description,
                   a.descriptionAdvice);
    out += titleSection(a);
    out += contents(a);
    appendDescriptionTable(out, a);
    appendBodyTable(out, a);
    out += tips(a);
    if (a.bottomLogo)
        out += logo(a.settings.logoUrl);
    out += signature(a);
    return out;
}

QString folder()
{
    return platform::dataFile(QStringLiteral("Optimizer"));
}

// Any address starting with "http" in any case counts as a web address, so "https" and "HTTP" ones
// do too; all others are treated as local files.
QString filePath(const QString& address, const QString& folder)
{
    QString name;
    if (address.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        QString part = UrlParts::path(address);
        part.replace(u'/', u'_');
        part.replace(u'?', u'_');
        part.replace(u'=', u'_');
        // ".html" goes before ".htm"; the other order would leave a stray "l" from ".html". Both
        // calls remove every occurrence, not only a trailing one. A path part "/dir/page.htm?id=3"
        // becomes "_dir_page.htm_id_3", then "_dir_page_id_3", and with host "example.com" the
        // name is "example.com__dir_page_id_3".
        part.remove(QStringLiteral(".html"), Qt::CaseInsensitive);
        part.remove(QStringLiteral(".htm"), Qt::CaseInsensitive);
        name = UrlParts::host(address) + u'_' + part;
    } else {
        name = ownName(address);
    }
    // An empty name skips childPath, and an empty result from childPath also falls back to the
    // fixed file in the folder.
    const QString path =
        name.isEmpty() ? QString() : platform::childPath(folder, name, QStringLiteral(".html"));
    return path.isEmpty() ? folder + QStringLiteral("/opimtizer.html") : path;
}

} // namespace AdviceReport
