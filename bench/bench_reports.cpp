// Scale of the project reports with the keyword count: the engine summary (collecting the
// stored positions of 8 engines and writing the page) and the ranking details (8 detail
// pages inlining every keyword's fragment), at 1,000 and 10,000 keywords, each taken in turn
// with its floor at both sizes, the best of three kept:
// - the engine summary against the 8 results files read and their lines hashed by keyword,
//   linear work over the same data whose own growth shows what the machine adds in that run
//   (goal: a growth of at most 1.3 times the floor's; a row move that scanned the table would
//   grow about 100 times);
// - the ranking details against the same fragments read and each engine's page written once,
//   as bytes, by the same atomic write: its growth (goal: at most 1.3 times the floor's) and
//   its time at each size (goal: at most 2 times the floor).
// Each line prints one figure, its goal against its floor and a verdict. Freed memory is kept
// for reuse as the program keeps it.
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "platform/AtomicFile.h"
#include "platform/PageMemory.h"
#include "reports/EngineSummaryReport.h"
#include "reports/RankingDetailsReport.h"
#include "reports/ReportFiles.h"
#include "reports/ReportHost.h"
#include "support/TestEnv.h"

#include "LinearFloor.h"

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

double timeOnce(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

struct Times
{
    double summary = 1e300;
    double summaryFloor = 1e300;
    double details = 1e300;
    double detailsFloor = 1e300;
};

// The 8 engines' results files read and their lines hashed by keyword.
void summaryFloor(const Project& project)
{
    for (const QString& engine : *project.engines())
        benchfloor::linesHashed(benchfloor::readFile(ReportFiles::resultsFile(project.name(), engine)), u';');
}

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
    const QStringList keywords = RankingDetailsReport::projectKeywords(project.name());
    // In rounds, each figure beside its floor, so that a change in the machine's load meets both.
    Times t;
    for (int round = 0; round < 3; ++round) {
        t.summary = std::min(t.summary, timeOnce([&] {
                                 EngineSummaryReport(signature, markets, ReportHost::none()).create(project);
                             }));
        t.summaryFloor = std::min(t.summaryFloor, timeOnce([&] { summaryFloor(project); }));
        t.details = std::min(
            t.details, timeOnce([&] {
                RankingDetailsReport(signature, markets, ReportHost::none()).create(project, keywords);
            }));
        t.detailsFloor = std::min(t.detailsFloor, timeOnce([&] { detailsFloor(project, keywords); }));
    }
    if (!QFile::exists(ReportFiles::engineSummaryFile(project.name())) ||
        !QFile::exists(ReportFiles::rankingDetailFile(project.name())))
        std::printf("warning: a report was not written\n");
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepPageMemoryForReuse(); // as the program does
    QCoreApplication app(argc, argv);
    testsupport::TestEnv env;
    const Times small = measure(1000);
    const Times large = measure(10000);
    const auto verdict = [](bool met) { return met ? "PASS" : "FAIL"; };
    const auto growth = [&](const char* name, double a, double b, const char* floorName, double fa,
                            double fb) {
        const double r = b / a;
        const double f = fb / fa;
        std::printf(
            "%s, 1,000 / 10,000 keywords: %.2f / %.2f ms, ratio %.1f; floor: %s %.2f / %.2f ms, ratio "
            "%.1f; goal <= 1.3 x the floor's: %s\n",
            name, a, b, r, floorName, fa, fb, f, verdict(r <= 1.3 * f));
    };
    growth("engine summary (8 engines, collect + write)", small.summary, large.summary,
           "the 8 results files read, their lines hashed by keyword", small.summaryFloor, large.summaryFloor);
    growth("ranking details (8 pages + link page)", small.details, large.details,
           "the fragments read, 8 pages written", small.detailsFloor, large.detailsFloor);
    for (const Times* t : {&small, &large}) {
        std::printf(
            "ranking details at %s keywords: %.2f ms; floor: the fragments read, 8 pages written %.2f ms; "
            "goal <= 2 x floor: %s\n",
            t == &small ? "1,000" : "10,000", t->details, t->detailsFloor,
            verdict(t->details <= 2 * t->detailsFloor));
    }
    return 0;
}
