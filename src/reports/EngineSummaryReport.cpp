/*
 * Builds the engine summary page from the results files stored per engine. collect walks the
 * project's engine list in order and splits it into runs of consecutive engines with the same
 * market. Each run is filled by readResults into a GroupBuilder, which take turns into an
 * EngineSummaryGroup. page renders each group as a table between the ReportFrame head and foot.
 * write saves the page, and create chains collect and write. Progress goes to the ReportHost
 * during collect and page, and every path resets it to 0 when it ends.
 */
#include "reports/EngineSummaryReport.h"

#include "foundation/ErrorLog.h"
#include "foundation/HtmlReferences.h"
#include "foundation/Project.h"
#include "platform/AppError.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"
#include "reports/ReportFiles.h"
#include "reports/ReportFrame.h"
#include "reports/ReportHost.h"

#include <QHash>
#include <iterator>
#include <list>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// The first cell of every header row.
const QString kHeaderKey = QStringLiteral("EnginesKeyword");

// A table while it is collected: rows in a list, so that moving a row up below the
// header costs constant time, with an index by folded keyword.
struct GroupBuilder
{
    QString market;
    QStringList header;
    // std::list iterators stay valid across push_back and splice, so the index can keep them while
    // rows are moved to the front.
    std::list<QStringList> rows;
    // Keys are case-folded keywords. Each one points at that keyword's row in rows.
    QHash<QString, std::list<QStringList>::iterator> index;

    // Moves the rows out, so take is meant to be called once per builder. With an empty header the
    // group has no rows at all. collect always adds kHeaderKey first, so its groups are never
    // empty.
    EngineSummaryGroup take()
    {
        EngineSummaryGroup group;
        group.market = market;
        if (!header.isEmpty()) {
            group.rows.reserve(qsizetype(rows.size()) + 1);
            group.rows.append(header);
            for (QStringList& row : rows)
                group.rows.append(std::move(row));
        }
        return group;
    }
};

// Adds one engine's stored positions as column k of the group.
void readResults(const QString& path, int k, int width, GroupBuilder& group)
{
    // A missing or unreadable results file leaves this engine's column blank in every row.
    if (!ReportFiles::isPlainFile(path))
        return;
    const std::optional<QString> text = ReportFiles::read(path);
    if (!text)
        return;
    const QStringView all(*text);
    qsizetype start = 0;
    // Splits the file at CR, LF or CR LF. Example: "a\r\nb" gives the lines "a" and "b". Blank
    // lines have no ";" and are skipped below.
    while (start < all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const QStringView line = all.mid(start, end - start);
        start = end + 1;
        if (end < all.size() && all[end] == u'\r' && start < all.size() && all[start] == u'\n')
            ++start;

        // Each line is read as keyword;field;position[;...]. Example: "shoes;x;12;y" gives the
        // keyword "shoes" and the position "12", and "shoes;x;12" gives the same. A line with
        // fewer than two ";" or with an empty keyword is ignored.
        const qsizetype first = line.indexOf(u';');
        if (first < 0)
            continue;
        const qsizetype second = line.indexOf(u';', first + 1);
        if (second < 0)
            continue;
        const qsizetype third = line.indexOf(u';', second + 1);
        const QString keyword = line.left(first).toString();
        if (keyword.isEmpty())
            continue;
        const QString position = line.mid(second + 1, third < 0 ? -1 : third - second - 1).toString();

        // Matching ignores letter case. The row keeps the spelling of the first line that created
        // it.
        const QString key = keyword.toCaseFolded();
        const auto found = group.index.constFind(key);
        if (found == group.index.constEnd()) {
            QStringList row;
            // A new row holds width + 1 cells: the keyword, then one blank per engine of the run.
            // Only cell k (1..width) is filled here.
            row.reserve(width + 1);
            row.append(keyword);
            for (int i = 1; i <= width; ++i)
                row.append(QString());
            row[k] = position;
            group.rows.push_back(std::move(row));
            group.index.insert(key, std::prev(group.rows.end()));
        } else {
            // An existing row takes this engine's position, so a later line for the same keyword
            // in the same file overwrites an earlier one. The row is then spliced to the front,
            // directly below the header once take adds it.
            const auto row = *found;
            (*row)[k] = position;
            group.rows.splice(group.rows.begin(), group.rows, row);
        }
    }
}

} // namespace

EngineSummaryReport::EngineSummaryReport(const ReportSignature& signature, const MarketMap& markets,
                                         ReportHost& host)
    : m_signature(signature), m_markets(markets), m_host(host)
{
}

int EngineSummaryReport::enginesCount(const MarketMap& markets, const QStringList& engines,
                                      const QString& market)
{
    int count = 0;
    for (const QString& engine : engines) {
        // Markets are compared without regard to letter case.
        if (markets.market(engine).compare(market, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

QString EngineSummaryReport::trimBracketString(const QString& engine)
{
    // Uses the first "(" and the first ")" in the name.
    const qsizetype open = engine.indexOf(u'(');
    const qsizetype close = engine.indexOf(u')');
    if (open < 0 || close < 0 || close < open)
        return engine;
    const QString inner = engine.mid(open + 1, close - open - 1).trimmed();
    if (inner.compare(QLatin1String("AU"), Qt::CaseInsensitive) == 0 ||
        inner.compare(QLatin1String("uk"), Qt::CaseInsensitive) == 0)
        return engine;
    QString out = engine;
    // Example: "Bing (US)" has the inner text "US", and removing "(US)" gives "Bing ". Every
    // occurrence of that bracketed text is removed, ignoring letter case.
    out.remove(u'(' + inner + u')', Qt::CaseInsensitive);
    return out;
}

std::optional<EngineSummaryData> EngineSummaryReport::collect(const Project& project) const
{
    // A project without an engine list is logged, progress is reset, and nullopt makes create
    // write nothing.
    if (!project.engines()) {
        ErrorLog::write(QStringLiteral("frmMain_GetEnginesummaryRepoet error: ") +
                        platform::errorDescription(platform::err::ObjectNotSet));
        m_host.setProgressValue(0);
        return std::nullopt;
    }
    const QStringList& engines = *project.engines();
    m_host.setProgressMaximum(int(engines.size()));

    // Runs of consecutive engines of one market; each is one table sized for its engines.
    QList<std::pair<QString, int>> runs;
    // Example: engines A(US), B(US), C(UK), D(US) give the runs US:2, UK:1, US:1, so the US market
    // gets two separate tables. Markets are compared ignoring letter case, and a run keeps its
    // first spelling.
    for (const QString& engine : engines) {
        const QString market = m_markets.market(engine);
        if (runs.isEmpty() || runs.last().first.compare(market, Qt::CaseInsensitive) != 0)
            runs.append({market, 0});
        ++runs.last().second;
    }

    EngineSummaryData data;
    // An empty engine list yields a single empty group rather than no data, so create still writes
    // a page.
    if (runs.isEmpty()) {
        data.append(EngineSummaryGroup());
        m_host.setProgressValue(0);
        return data;
    }
    // i runs across all runs in engine-list order, so engines.at(i) and the progress value track
    // the overall count of engines read.
    int i = 0;
    for (const auto& [market, width] : runs) {
        GroupBuilder group;
        group.market = market;
        group.header.append(kHeaderKey);
        for (int k = 1; k <= width; ++k) {
            const QString& engine = engines.at(i);
            ++i;
            m_host.setProgressValue(i);
            group.header.append(engine);
            readResults(ReportFiles::resultsFile(project.name(), engine), k, width, group);
        }
        data.append(group.take());
    }
    m_host.setProgressValue(0);
    return data;
}

QString EngineSummaryReport::page(const Project& project, const EngineSummaryData& data) const
{
    const ReportFrame frame(m_signature, project);
    QString page = frame.openHead();
    for (const EngineSummaryGroup& group : data) {
        // Progress restarts for each table, with one step per row.
        m_host.setProgressMaximum(int(group.rows.size()) + 1);
        m_host.setProgressValue(0);
        QString rows;
        QString background;
        for (qsizetype r = 0; r < group.rows.size(); ++r) {
            m_host.setProgressValue(int(r) + 1);
            const QStringList& row = group.rows.at(r);
            QString font;
            // The header row is drawn blue with white text, and the market name in red goes ahead
            // of its table.
            if (r == 0) {
                background = QStringLiteral("#0080C0");
                font = QStringLiteral("#FFFFFF");
                page += QStringLiteral("<font color=#FF0000><b>") + HtmlReferences::escape(group.market) +
                        QStringLiteral("</b></font><br>");
            } else {
                // The first data row comes after the blue header, so the alternation always starts
                // on white.
                font = QStringLiteral("#000000");
                background = background != QLatin1String("#FFFFFF") ? QStringLiteral("#FFFFFF")
                                                                    : QStringLiteral("#E8E8E8");
            }
            rows += QStringLiteral("<tr bgcolor=") + background + u'>' + kCrLf;
            rows += QStringLiteral("<td align=left widht=30%><font color=") + font + u'>' +
                    HtmlReferences::escape(row.at(0)) + QStringLiteral("</td>");
            // trimBracketString is applied to every cell after the first: the engine names in the
            // header and the positions in the data rows alike.
            for (qsizetype k = 1; k < row.size(); ++k) {
                rows += QStringLiteral("<td align=center><font color=") + font + u'>' +
                        HtmlReferences::escape(trimBracketString(row.at(k))) + QStringLiteral("</td>");
            }
            rows += QStringLiteral("</tr>") + kCrLf;
        }
        page += QStringLiteral("<table width=100% bgcolor=#CCD8EA border=0 cellpadding=0 cellspacing=1>") +
                rows + QStringLiteral("</table><br>");
    }
    return page + frame.openFoot();
}

bool EngineSummaryReport::write(const Project& project, const EngineSummaryData& data) const
{
    platform::setBusyCursor(true);
    const QString text = page(project, data);
    const QString path = ReportFiles::engineSummaryFile(project.name());
    // The page is saved only once the project folder exists.
    const bool ok = !ReportFiles::makeProjectFolder(project.name()).isEmpty() &&
                    ReportFiles::savePage(path, text, m_host.isUnattended());
    if (!ok) {
        ErrorLog::write(
            QStringLiteral("frmMain_WriteEngineSummaryReport error: ") +
            platform::fileErrorText(path, platform::errorDescription(platform::err::PathFileAccess)));
    }
    platform::setBusyCursor(false);
    m_host.setProgressValue(0);
    return ok;
}

void EngineSummaryReport::create(const Project& project) const
{
    const std::optional<EngineSummaryData> data = collect(project);
    // write runs only when collect returned at least one group.
    if (data && !data->isEmpty())
        write(project, *data);
}
