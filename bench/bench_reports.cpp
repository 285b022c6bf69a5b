// Scale of the project reports with the keyword count: the engine summary (collecting the
// stored positions of 8 engines and writing the page) and the ranking details (8 detail
// pages inlining every keyword's fragment), at 1,000 and 10,000 keywords. Linear cost
// shows as a ratio of about 10; a row move that scanned the table would show ~100. Beside the
// ranking details stands its floor: the same fragments read and each engine's page written
// once, as bytes, by the same atomic write.
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "platform/AtomicFile.h"
#include "reports/EngineSummaryReport.h"
#include "reports/RankingDetailsReport.h"
#include "reports/ReportFiles.h"
#include "reports/ReportHost.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kEngines = 8;

QString engineName(int e)
{
    return QStringLiteral("Engine %1 (US)").arg(e);
}

QString keywordText(int i)
{
    return QStringLiteral("keyword number %1 with words").arg(i);
}

// Each engine lists the keywords in its own order, so that most lines move a row.
void writeData(const QString& projectName, int n)
{
    KeywordList list;
    list.setProjectName(projectName);
    for (int i = 0; i < n; ++i)
        list.add(keywordText(i));
    list.save();
    for (int e = 1; e <= kEngines; ++e) {
        QByteArray results;
        for (int j = 0; j < n; ++j) {
            const int i = (j * 7 + e * 13) % n;
            results += keywordText(i).toUtf8() + ";12345;" + QByteArray::number(i % 50 + 1) +
                       ";1;;;http://www.example.com/;Failed\r\n";
            // A listing of ten results, as a lookup leaves it.
            QByteArray fragment = "<table><tr><td>" + keywordText(i).toUtf8() + "</td></tr></table><ol>";
            for (int r = 1; r <= 10; ++r)
                fragment += "<li><a href=\"http://www.example" + QByteArray::number(r) +
                            ".com/some/path/page.html\">Example result title number " +
                            QByteArray::number(r) +
                            "</a><br><font size=1>http://www.example.com/some/path/page.html</font></li>\r\n";
            fragment += "</ol><br>\r\n";
            testsupport::TestEnv::writeFile(
                ReportFiles::keywordFragmentFile(projectName, engineName(e), keywordText(i)), fragment);
        }
        testsupport::TestEnv::writeFile(ReportFiles::resultsFile(projectName, engineName(e)), results);
    }
}

double timeIt(const std::function<void()>& work)
{
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Times
{
    double summary;
    double details;
    double floor;
};

// Reads every fragment of every engine and writes each engine's page in one write.
void detailsFloor(const Project& project, const QStringList& keywords)
{
    for (const QString& engine : *project.engines()) {
        QByteArray page;
        for (const QString& keyword : keywords) {
            const QString path = ReportFiles::keywordFragmentFile(project.name(), engine, keyword);
            if (!ReportFiles::isPlainFile(path))
                continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                page += file.readAll();
            page += "\r\n";
        }
        platform::writeFileAtomically(ReportFiles::engineDetailsFile(project.name(), engine), page);
    }
}

Times measure(int n)
{
    Project project;
    project.setName(QStringLiteral("Bench %1").arg(n));
    project.setAddresses(Project::AddressList());
    QStringList engines;
    QStringList mapText;
    for (int e = 1; e <= kEngines; ++e) {
        engines.append(engineName(e));
        mapText.append(QStringLiteral("Market %1|%2").arg(e <= 4 ? 1 : 2).arg(engineName(e)));
    }
    project.setEngines(engines);
    writeData(project.name(), n);
    const MarketMap markets = MarketMap::fromEntries(mapText);
    ReportSignature signature;
    Times t{};
    t.summary = timeIt([&] { EngineSummaryReport(signature, markets, ReportHost::none()).create(project); });
    const QStringList keywords = RankingDetailsReport::projectKeywords(project.name());
    t.details = timeIt(
        [&] { RankingDetailsReport(signature, markets, ReportHost::none()).create(project, keywords); });
    t.floor = timeIt([&] { detailsFloor(project, keywords); });
    if (!QFile::exists(ReportFiles::engineSummaryFile(project.name())) ||
        !QFile::exists(ReportFiles::rankingDetailFile(project.name())))
        std::printf("warning: a report was not written\n");
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TestEnv env;
    const Times small = measure(1000);
    const Times large = measure(10000);
    std::printf("%-40s %12s %12s %8s\n", "report (8 engines)", "1,000 (ms)", "10,000 (ms)", "ratio");
    const auto row = [](const char* name, double a, double b) {
        std::printf("%-40s %12.2f %12.2f %8.1f\n", name, a, b, a > 0 ? b / a : 0.0);
    };
    row("engine summary (collect + write)", small.summary, large.summary);
    row("ranking details (8 pages + link page)", small.details, large.details);
    row("floor: read the fragments, write 8 pages", small.floor, large.floor);
    std::printf("linear cost gives a ratio of about 10\n");
    std::printf("ranking details / floor: %.2f at 1,000, %.2f at 10,000 (goal: at most 2)\n",
                small.details / small.floor, large.details / large.floor);
    return 0;
}
