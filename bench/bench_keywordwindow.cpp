// Scale of the keyword window with the size of its keyword list: reloading the window,
// both Show switches, selecting every row and starting a lookup of all keywords (batch and
// snapshot), a stop (the stopped keywords' results taken back and the grid refilled),
// selecting every row and deleting them, and pasting a copy of every keyword into a new
// project, at 1,000, 10,000 and 20,000 keywords with stored results. Each line is one
// operation with its ratios and a verdict; linear cost gives ratios of 10 and 2.
// The reload is judged against its floor, taken in turn with it at each size: both keyword
// files read and their lines hashed by keyword, linear work over the same data whose own
// growth shows what the machine (caches, allocator, load) adds in that run (goal: each ratio
// at most 1.3 times the floor's). The other operations' goal allows 30% more than linear (at
// most 13 and 2.6). Freed memory is kept for reuse as the program keeps it.
//
// A stop waits for the connection pool's cancel poll, a fixed time in which the window's
// thread is idle: the stop line times the one event in which the run's end is taken (the
// stopped keywords' results put back and the grid refilled), from the start of that event to
// the run's cancelled signal having reached the window; beside it the same for a list of 10
// keywords (the stop's fixed cost).
// A stop after 200 keywords have finished also saves the list as a keyword command does
// (results file, keyword list file) and queues the engine's page: that event is timed at
// 10,000 and 50,000 keywords in turn with the same stop that finished nothing and with the
// same saves of the same list and files made just before the lookup starts, the floor. What
// the event takes beyond the stop that finished nothing is judged against that floor (goal:
// at most 1.3 times it): a save costs the same while a lookup is under way as before it. Both
// are timed on the window thread's CPU clock, so that neither the writer thread's work nor
// the window thread's waits for a core of a busy machine count.
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "keywordwindow/EngineReports.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "lookup/LookupRun.h"
#include "platform/PageMemory.h"
#include "platform/UiServices.h"
#include "platform/WriteQueue.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include "LinearFloor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

using testsupport::FakeReply;
using testsupport::TestEnv;

// Best of a few runs, in milliseconds; prepare runs untimed before each.
double timeIt(const std::function<void()>& prepare, const std::function<void()>& work, int runs = 3)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        prepare();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// The application, with the start of the event being delivered at the outermost level, so that
// a handler can tell how long its event has run.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        // The worker threads' events come here too: only the window's thread is timed.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth++ == 0) {
            m_eventStart = m_clock.nsecsElapsed();
            m_eventCpuStart = threadCpuMs();
        }
        const bool done = QApplication::notify(receiver, event);
        --m_depth;
        return done;
    }
    // Milliseconds since the start of the outermost event being delivered.
    double eventMs() const { return (m_clock.nsecsElapsed() - m_eventStart) / 1e6; }
    // The same on the window thread's CPU clock (call it on that thread).
    double eventCpuMs() const { return threadCpuMs() - m_eventCpuStart; }

    // The calling thread's CPU time in milliseconds.
    static double threadCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }

private:
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    qint64 m_eventStart = 0;
    double m_eventCpuStart = 0;
    int m_depth = 0;
};

struct Times
{
    double reset = 0;
    double resetFloor = 0;
    double showAll = 0;
    double showOptimized = 0;
    double startAll = 0;
    double restore = 0;
    double deleteAll = 0;
    double pasteAll = 0;
};

// How many keywords of a lookup the engine answers, in list order ("keyword number 0" first);
// every other request hangs.
int g_answered = 0;

QByteArray answer(const testsupport::RecordedRequest& request)
{
    static const QString stem = QStringLiteral("keyword number ");
    const QString keyword = testsupport::requestedKeyword(request.target, request.body);
    if (!keyword.startsWith(stem) || keyword.mid(stem.size()).toInt() >= g_answered)
        return {};
    QStringList urls;
    for (int position = 1; position <= 10; ++position)
        urls.append(position == 3 ? QStringLiteral("http://www.myshop.com/found")
                                  : QStringLiteral("http://www.site%1.org/").arg(position));
    return testsupport::resultPage(QStringLiteral("get"), urls, 1, 4321);
}

// Answers every question Yes, as a user confirming the delete.
class YesBox : public platform::MessageBoxService
{
public:
    int show(const QString&, int, const QString&) override { return platform::mb::AnswerYes; }
};

// A project with n keywords (every fourth unticked), each with a stored result and every
// fifth with an extra-hit row.
void writeProject(const QString& name, const QString& engine, int n)
{
    QByteArray list;
    QByteArray results;
    for (int i = 0; i < n; ++i) {
        const QByteArray kw = "keyword number " + QByteArray::number(i);
        list += kw + (i % 4 == 3 ? ";0\r\n" : ";-1\r\n");
        results += kw + ";12345;" + QByteArray::number(i % 50 + 1) + ";1;7;+3;http://www.myshop.com/" +
                   QByteArray::number(i) + ";01/02/2024\r\n";
        if (i % 5 == 0)
            results += kw + "(2);;61;7;;;http://www.myshop.com/x;01/02/2024\r\n";
    }
    TestEnv::writeFile(ProjectFiles::keywordListFile(name), list);
    TestEnv::writeFile(ProjectFiles::resultsFile(name, engine), results);
}

Times measure(int n, testsupport::FakeSearchEngine& server, const std::shared_ptr<EngineTable>& engines)
{
    const QString name = QStringLiteral("Bench%1").arg(n);
    const QString engine = testsupport::engines::Get;
    writeProject(name, engine, n);
    auto project = std::make_shared<Project>();
    project->setName(name);
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.myshop.com"));
    project->setAddresses(QList<TrackedAddress>{own});
    project->setLinksLimit(10);

    KeywordWindow window;
    window.setEngineTable(engines);
    window.setProject(project);
    window.setEngineName(engine);
    window.resize(1000, 700);
    window.load();
    window.show();

    Times t;
    // The reload and its floor in turn, the best of each kept, so that a change in the machine's
    // load meets both alike.
    const QString listFile = ProjectFiles::keywordListFile(name);
    const QString resultsFile = ProjectFiles::resultsFile(name, engine);
    t.reset = t.resetFloor = 1e300;
    for (int round = 0; round < 9; ++round) {
        t.reset = std::min(t.reset, timeIt([] {}, [&] { window.reloadKeywords(); }, 1));
        t.resetFloor = std::min(t.resetFloor,
                                timeIt([] {},
                                       [&] {
                                           benchfloor::linesHashed(benchfloor::readFile(listFile), u';');
                                           benchfloor::linesHashed(benchfloor::readFile(resultsFile), u';');
                                       },
                                       1));
    }
    t.showAll = timeIt([&] { window.setShowAll(false); }, [&] { window.setShowAll(true); });
    t.showOptimized = timeIt([&] { window.setShowAll(true); }, [&] { window.setShowAll(false); });
    // Every request hangs, so the run stays open until it is stopped.
    const auto stop = [&] {
        if (window.isOnline()) {
            window.stopLookup();
            (void)QTest::qWaitFor([&] { return !window.isOnline(); }, 30000);
        }
    };
    t.startAll = timeIt(stop, [&] {
        window.grid()->selectAll();
        window.lookUpAll();
    });
    // The event that takes the run's end: the run's own part, the restore and the refill,
    // timed up to the cancelled signal's arrival after the window's own handler.
    double cancelledEventMs = -1;
    t.restore = 1e300;
    for (int r = 0; r < 3; ++r) {
        stop();
        window.lookUpAll();
        (void)QTest::qWaitFor([&] { return server.hangingCount() >= 10; }, 30000);
        const QList<LookupRun*> runs = window.findChildren<LookupRun*>();
        if (runs.isEmpty())
            break;
        cancelledEventMs = -1;
        QObject::connect(runs.last(), &LookupRun::cancelled, &window,
                         [&] { cancelledEventMs = static_cast<BenchApplication*>(qApp)->eventMs(); });
        window.stopLookup();
        (void)QTest::qWaitFor([&] { return !window.isOnline() && cancelledEventMs >= 0; }, 30000);
        t.restore = std::min(t.restore, cancelledEventMs);
    }
    stop();
    // Every keyword row selected and deleted, with the save that follows.
    window.setShowAll(true);
    t.deleteAll = timeIt(
        [&] {
            writeProject(name, engine, n);
            window.reloadKeywords();
        },
        [&] {
            window.grid()->selectAll();
            window.deleteKeywordsCommand();
        });
    // A copy of every keyword pasted into a new, empty project, with the save that follows.
    auto empty = std::make_shared<Project>();
    empty->setName(name + QStringLiteral("Copy"));
    t.pasteAll = timeIt(
        [&] {
            window.setProject(project);
            writeProject(name, engine, n);
            window.reloadKeywords();
            window.grid()->selectAll();
            window.copyKeywordsCommand();
            QFile::remove(ProjectFiles::keywordListFile(empty->name()));
            QFile::remove(ProjectFiles::resultsFile(empty->name(), engine));
            window.setProject(empty);
            window.reloadKeywords();
        },
        [&] { window.pasteKeywordsCommand(); });
    window.unload();
    return t;
}

// The stop that saves, at n keywords: the event of its end after kFinished keywords have
// finished, the same event after none has, and the same saves of the same list and files just
// before that lookup starts, taken in turn, the best of fifteen of each; all on the window
// thread's CPU clock. A shared machine's speed drifts over seconds even on that clock: the
// best of rounds taken in turn meets the same fast moments for all three.
struct StopSaves
{
    static constexpr int kFinished = 200;
    double finished = 1e300;
    double nothing = 1e300;
    double saves = 1e300;
};

StopSaves measureStopSaves(int n, testsupport::FakeSearchEngine& server,
                           const std::shared_ptr<EngineTable>& engines)
{
    const QString name = QStringLiteral("Stops%1").arg(n);
    const QString engine = testsupport::engines::Get;
    writeProject(name, engine, n);
    auto project = std::make_shared<Project>();
    project->setName(name);
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.myshop.com"));
    project->setAddresses(QList<TrackedAddress>{own});
    project->setLinksLimit(10);
    EngineReports reports;
    KeywordWindow window;
    window.setEngineTable(engines);
    window.setProject(project);
    window.setEngineName(engine);
    window.setReports(&reports);
    window.resize(1000, 700);
    window.load();
    window.show();

    // The event that takes the end of a run stopped once `answered` keywords have finished.
    const auto stopAfter = [&](int answered) {
        g_answered = answered;
        int progressed = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&window, &KeywordWindow::lookupProgressed, [&] { ++progressed; });
        window.lookUpAll();
        (void)QTest::qWaitFor([&] { return progressed > answered && server.hangingCount() >= 10; }, 60000);
        QObject::disconnect(counting);
        const QList<LookupRun*> runs = window.findChildren<LookupRun*>();
        if (runs.isEmpty())
            return 1e300;
        double eventMs = -1;
        QObject::connect(runs.last(), &LookupRun::cancelled, &window,
                         [&] { eventMs = static_cast<BenchApplication*>(qApp)->eventCpuMs(); });
        window.stopLookup();
        (void)QTest::qWaitFor([&] { return !window.isOnline() && eventMs >= 0; }, 30000);
        g_answered = 0;
        // The page queued by the stop is written before anything else is timed.
        platform::writequeue::waitForDone();
        return eventMs < 0 ? 1e300 : eventMs;
    };
    // The saves of the stop, made by hand while no lookup runs: queued as the stop queues them,
    // so that the window's thread does the same work (the texts built, the writes handed on).
    const auto saves = [&] {
        const double start = BenchApplication::threadCpuMs();
        (void)window.keywordList()->queueResultsSave();
        (void)window.keywordList()->queueSave();
        reports.createHtmlReportAfterStop(window);
        const double ms = BenchApplication::threadCpuMs() - start;
        platform::writequeue::waitForDone();
        return ms;
    };
    StopSaves t;
    for (int r = 0; r < 15; ++r) {
        t.nothing = std::min(t.nothing, stopAfter(0));
        // The list as the next stop saves it, but for the keywords that stop finishes.
        t.saves = std::min(t.saves, saves());
        t.finished = std::min(t.finished, stopAfter(StopSaves::kFinished));
    }
    window.unload();
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepPageMemoryForReuse(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication app(argc, argv);
    TestEnv env;
    platform::ui::setMessageBox(std::make_shared<YesBox>());
    testsupport::FakeSearchEngine server;
    server.route(QStringLiteral("/get/search"), [](const testsupport::RecordedRequest& request) {
        const QByteArray page = answer(request);
        return page.isEmpty() ? FakeReply::hang() : FakeReply::page(page);
    });
    testsupport::writeTestEngineFile(server.port());
    auto engines = std::make_shared<EngineTable>();
    engines->load();
    const double stopFloor = measure(10, server, engines).restore;
    const Times small = measure(1000, server, engines);
    const Times large = measure(10000, server, engines);
    const Times huge = measure(20000, server, engines);
    const double r1 = large.reset / small.reset, r2 = huge.reset / large.reset;
    const double f1 = large.resetFloor / small.resetFloor, f2 = huge.resetFloor / large.resetFloor;
    std::printf(
        "reload (reloadKeywords), 1,000 / 10,000 / 20,000 keywords: %.2f / %.2f / %.2f ms, ratios %.1f "
        "and %.1f; floor: both files read, their lines hashed by keyword %.2f / %.2f / %.2f ms, ratios "
        "%.1f and %.1f; goal <= 1.3 x the floor's: %s\n",
        small.reset, large.reset, huge.reset, r1, r2, small.resetFloor, large.resetFloor, huge.resetFloor, f1,
        f2, r1 <= 1.3 * f1 && r2 <= 1.3 * f2 ? "PASS" : "FAIL");
    std::printf("%-46s %9s %9s %9s %7s %7s  %s\n", "operation (ms)", "1,000", "10,000", "20,000", "10k/1k",
                "20k/10k", "goal <= 13 and <= 2.6");
    const auto row = [](const char* label, double a, double b, double c) {
        const double r1 = a > 0 ? b / a : 0.0;
        const double r2 = b > 0 ? c / b : 0.0;
        std::printf("%-46s %9.2f %9.2f %9.2f %7.1f %7.1f  %s\n", label, a, b, c, r1, r2,
                    r1 <= 13 && r2 <= 2.6 ? "PASS" : "FAIL");
    };
    row("Show all keywords", small.showAll, large.showAll, huge.showAll);
    row("Show optimized keywords", small.showOptimized, large.showOptimized, huge.showOptimized);
    row("select all + start all-keywords lookup", small.startAll, large.startAll, huge.startAll);
    row("stop: the event of its end (restore, refill)", small.restore, large.restore, huge.restore);
    row("select all + delete", small.deleteAll, large.deleteAll, huge.deleteAll);
    row("paste of a full copy into a new project", small.pasteAll, large.pasteAll, huge.pasteAll);
    std::printf("(floor of the stop line: the same event for 10 keywords, %.2f ms)\n", stopFloor);
    for (const auto& [n, label] : {std::pair{10000, "10,000"}, std::pair{50000, "50,000"}}) {
        const StopSaves stops = measureStopSaves(n, server, engines);
        const double beyond = stops.finished - stops.nothing;
        std::printf(
            "stop after %d keywords finished, %s keywords (window thread CPU): the event %.2f ms, %.2f ms "
            "beyond the same stop with none finished (%.2f ms); floor: the same saves of the same list and "
            "files just before the lookup starts (results file, keyword list, the page queued) %.2f ms; "
            "goal <= 1.3 x the floor: %s\n",
            StopSaves::kFinished, label, stops.finished, beyond, stops.nothing, stops.saves,
            beyond <= 1.3 * stops.saves ? "PASS" : "FAIL");
    }
    return 0;
}
