/*
 * Writes a details page for each engine of a project by joining the stored keyword fragment files
 * in keyword order. It then writes an overview page whose link table groups the links to those
 * pages by market. The first failure stops the run and is logged once, together with the last
 * fragment path tried. The progress bar and busy cursor are reset whether or not the run succeeds.
 */
#include "reports/RankingDetailsReport.h"

#include "foundation/ErrorLog.h"
#include "foundation/HtmlReferences.h"
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "platform/AppError.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"
#include "reports/ReportFiles.h"
#include "reports/ReportFrame.h"
#include "reports/ReportHost.h"
#include "reports/ReportHtml.h"

#include <QList>
#include <utility>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// One column of the link table: a market name and the HTML links of its engines.
struct Column
{
    QString market;
    QString links;
};

// A row of market headers, then a row of links; market names are escaped here, while the links are
// already HTML.
QString linkTable(const QList<Column>& columns)
{
    QString table =
        QStringLiteral("<p><font face=arial size=2><b>Please click the link below to view Engine Ranking "
                       "Details:</b></font><br><table width=100% border=1><tr>");
    for (const Column& column : columns) {
        table += QStringLiteral(
                     "<td align=left valign=top widht=30% bgcolor=#0080C0><font color=#FFFFFF face=arial "
                     "size=2>") +
                 HtmlReferences::escape(column.market) + QStringLiteral("</td>") + kCrLf;
    }
    table += QStringLiteral("</tr><tr>");
    for (const Column& column : columns) {
        table += QStringLiteral("<td align=left valign=top widht=30%><font face=arial size=2>") +
                 column.links + QStringLiteral("</td>") + kCrLf;
    }
    return table + QStringLiteral("</tr></table></p>");
}

} // namespace

RankingDetailsReport::RankingDetailsReport(const ReportSignature& signature, const MarketMap& markets,
                                           ReportHost& host)
    : m_signature(signature), m_markets(markets), m_host(host)
{
}

// The keywords come from the project's saved keyword list, in list order.
QStringList RankingDetailsReport::projectKeywords(const QString& projectName)
{
    KeywordList list;
    list.setProjectName(projectName);
    list.load();
    QStringList keywords;
    keywords.reserve(list.count());
    for (const KeywordList::KeywordPtr& keyword : list.keywords())
        keywords.append(keyword->text());
    return keywords;
}

bool RankingDetailsReport::create(const Project& project) const
{
    return create(project, projectKeywords(project.name()));
}

bool RankingDetailsReport::create(const Project& project, const QStringList& keywords) const
{
    platform::setBusyCursor(true);
    const QString projectName = project.name();
    const bool unattended = m_host.isUnattended();
    QString fragmentPath;
    int error = 0;
    // An empty path from makeProjectFolder means the project folder could not be made.
    if (ReportFiles::makeProjectFolder(projectName).isEmpty()) {
        error = platform::err::PathNotFound;
    } else if (!project.engines()) {
        error = platform::err::ObjectNotSet;
    } else {
        const ReportFrame frame(m_signature, project);
        const QString head = frame.boxedHead(QStringLiteral("Ranking Details Report for "));
        const QString foot = frame.boxedFoot(ReportFrame::SignatureForm::Bare);
        const QStringList& engines = *project.engines();
        m_host.setProgressMaximum(int(keywords.size()));

        QList<Column> columns;
        Column current;
        // The first column starts with the first engine's market, so that engine does not close an
        // empty column.
        if (!engines.isEmpty())
            current.market = m_markets.market(engines.first());
        for (const QString& engine : engines) {
            const QString market = m_markets.market(engine);
            // A new column starts only when the market differs from the previous engine's: engines
            // in markets m1, m2, m1 give three columns, not two.
            if (market.compare(current.market, Qt::CaseInsensitive) != 0) {
                // Appends the finished column and starts an empty one in a single step.
                columns.append(std::exchange(current, Column()));
            }
            current.market = market;
            const QString detailsPath = ReportFiles::engineDetailsFile(projectName, engine);
            current.links += QStringLiteral("<a href=\"") + ReportHtml::fileHref(detailsPath) +
                             QStringLiteral("\">") + HtmlReferences::escape(engine) +
                             QStringLiteral("</a><br>") + kCrLf;

            // The page is built as the bytes it is written as: tens of megabytes with many
            // keywords, so no step copies it whole.
            QByteArray page = platform::encodeText(ReportFiles::charsetDeclaration + head + kCrLf);
            int position = 0;
            for (const QString& keyword : keywords) {
                // Progress restarts at 1 for each engine and runs up to the keyword count.
                m_host.setProgressValue(++position);
                fragmentPath = ReportFiles::keywordFragmentFile(projectName, engine, keyword);
                // A keyword without a fragment file still adds a CR LF line, so the page keeps one
                // line per keyword.
                if (ReportFiles::isPlainFile(fragmentPath)) {
                    const std::optional<QByteArray> fragment = ReportFiles::readAsWritten(fragmentPath);
                    if (!fragment) {
                        // A fragment that cannot be read stops this engine's keyword loop; its
                        // page is not saved, and the engine loop then stops too.
                        error = platform::err::PathFileAccess;
                        break;
                    }
                    page += *fragment;
                }
                page += "\r\n";
            }
            page += platform::encodeText(foot + kCrLf);
            if (error == 0 && !ReportFiles::savePageBytes(detailsPath, page, unattended))
                error = platform::err::PathFileAccess;
            if (error != 0)
                break;
        }
        // The overview is written only when every engine page was saved. The last column is
        // appended here because the loop appends a column only when the market changes; with no
        // engines, the table has one empty column.
        if (error == 0) {
            columns.append(current);
            const QString page = head + linkTable(columns) + foot;
            // The overview page is built as a QString and handed to savePage, unlike the details
            // pages, which are built as bytes.
            if (!ReportFiles::savePage(ReportFiles::rankingDetailFile(projectName), page, unattended))
                error = platform::err::PathFileAccess;
        }
    }
    if (error != 0) {
        // fragmentPath is the last fragment path tried; it is empty when the error came before any
        // keyword was read.
        ErrorLog::write(QStringLiteral("CreateRankingDetailsReport_Error: ") +
                        platform::errorDescription(error) + kCrLf + fragmentPath);
    }
    m_host.setProgressValue(0);
    platform::setBusyCursor(false);
    return error == 0;
}
