// How long the window's thread stops answering during a lookup of every keyword of a large
// project: a 10 ms timer runs on it from before the lookup's start to after its end, and the
// longest gaps between its ticks are printed for the start (up to the first keyword's
// progress), the run and the end (from the last progress on: results save, grid refill and
// the engine's HTML report), at 1,000 and 10,000 keywords. The fake engine answers from a
// thread of its own, so that its serving never counts. Goal: no gap above 100 ms at 10,000.
//
// Then the same timer over a lookup that an engine never answers, stopped 0.3 s after its
// start, three times at each of 10,000, 20,000 and 50,000 keywords (the best of the three
// judged, the first lookup's figure beside it): the longest gap of the start (goal at 50,000:
// at most 100 ms) and of the stop, the stopped keywords' results put back and the grid
// refilled (goal at 10,000: at most 100 ms); and the stop's growth from 10,000 to 20,000
// against its floor, taken in turn with each stop: the project's two keyword files read and
// their lines hashed by keyword, linear work over the same data whose own growth shows what
// the machine adds in that run (goal: at most 1.15 times the floor's, 2.3 where the floor
// grows as a linear cost does).
// Each line prints one figure, its goal (against its floor where there is one) and a verdict.
// "bench_lookupgap run" or "bench_lookupgap stop" measures only the one part.
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "keywordwindow/EngineReports.h"
#include "keywordwindow/KeywordWindow.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "lookup/EngineTable.h"
#include "support/EngineThread.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include "LinearFloor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

using testsupport::EngineThread;
using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;

namespace {

const char* verdict(bool met)
{
    return met ? "PASS" : "FAIL";
}

// A status bar and progress bar that paint as the main window's do.
class BarHost : public KeywordWindowHost
{
public:
    BarHost()
    {
        m_bar.addPermanentWidget(&m_progress);
        m_bar.resize(1000, 24);
        m_bar.show();
    }
    QString projectBoxText() const override { return QStringLiteral("Bench"); }
    void setProjectBoxEnabled(bool) override {}
    void setCommandEnabled(Command, bool) override {}
    void setCommandChecked(Command, bool) override {}
    void setStatusText(const QString&, const QString& text) override { m_bar.showMessage(text); }
    void setStatusVisible(const QString&, bool) override {}
    void setProgressRange(int minimum, int maximum) override { m_progress.setRange(minimum, maximum); }
    int progressMinimum() const override { return m_progress.minimum(); }
    int progressMaximum() const override { return m_progress.maximum(); }
    int progressValue() const override { return m_progress.value(); }
    void setProgressValue(int value) override { m_progress.setValue(value); }
    void setProgressVisible(bool visible) override { m_progress.setVisible(visible); }
    void popUpKeywordsMenu(const QPoint&) override {}

private:
    QStatusBar m_bar;
    QProgressBar m_progress;
};

// n keywords, each with a stored result, every fifth with an extra-hit row.
void writeProject(const QString& name, const QString& engine, int n)
{
    QByteArray list;
    QByteArray results;
    for (int i = 0; i < n; ++i) {
        const QByteArray kw = "keyword number " + QByteArray::number(i);
        list += kw + ";-1\r\n";
        results += kw + ";12345;" + QByteArray::number(i % 50 + 1) + ";1;7;+3;http://www.myshop.com/" +
                   QByteArray::number(i) + ";01/02/2024\r\n";
        if (i % 5 == 0)
            results += kw + "(2);;61;7;;;http://www.myshop.com/x;01/02/2024\r\n";
    }
    TestEnv::writeFile(ProjectFiles::keywordListFile(name), list);
    TestEnv::writeFile(ProjectFiles::resultsFile(name, engine), results);
}

struct Gaps
{
    double start = 0;
    double run = 0;
    double end = 0;
    double total = 0;
    double seconds = 0; // the lookup, start to end
};

// A shown keyword window over a project of n keywords (writeProject) on the test engine at port.
struct BenchWindow
{
    BenchWindow(const QString& name, int n, quint16 port)
    {
        const QString engine = testsupport::engines::Get;
        writeProject(name, engine, n);
        testsupport::writeTestEngineFile(port);
        auto engines = std::make_shared<EngineTable>();
        engines->load();
        auto project = std::make_shared<Project>();
        project->setName(name);
        TrackedAddress own;
        own.setUrl(QStringLiteral("www.myshop.com"));
        project->setAddresses(QList<TrackedAddress>{own});
        project->setLinksLimit(10);
        window.setHost(&host);
        window.setReports(&reports);
        window.setEngineTable(engines);
        window.setProject(project);
        window.setEngineName(engine);
        window.resize(1000, 700);
        window.load();
        window.show();
        QTest::qWait(50);
    }

    BarHost host;
    EngineReports reports{&host};
    KeywordWindow window;
};

Gaps measure(int n, quint16 port)
{
    BenchWindow bench(QStringLiteral("Bench"), n, port);
    KeywordWindow& window = bench.window;

    QElapsedTimer clock;
    clock.start();
    // Tick times in ms; the lookup's start, first and last progress and its end.
    QList<double> ticks;
    double started = -1;
    double firstProgress = -1;
    double lastProgress = -1;
    double ended = -1;
    const auto now = [&] { return clock.nsecsElapsed() / 1e6; };
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.append(now()); });
    QObject::connect(&window, &KeywordWindow::lookupProgressed, [&] {
        if (firstProgress < 0)
            firstProgress = now();
        lastProgress = now();
    });
    QObject::connect(&window, &KeywordWindow::completed, [&] { ended = now(); });
    timer.start();
    QTest::qWait(100);
    QTimer::singleShot(0, &window, [&] {
        started = now();
        window.lookUpAll();
    });
    (void)QTest::qWaitFor([&] { return ended >= 0 && !window.isOnline(); }, 600000);
    // The end's work may go on after the signal.
    QTest::qWait(1000);
    timer.stop();
    window.unload();

    Gaps g;
    for (int i = 1; i < ticks.size(); ++i) {
        const double from = ticks[i - 1];
        const double gap = ticks[i] - from;
        if (ticks[i] < started)
            continue;
        g.total = std::max(g.total, gap);
        if (from <= firstProgress)
            g.start = std::max(g.start, gap);
        else if (ticks[i] > lastProgress)
            g.end = std::max(g.end, gap);
        else
            g.run = std::max(g.run, gap);
    }
    g.seconds = (ended - started) / 1000.0;
    return g;
}

struct StopGaps
{
    double start = 0;    // from the lookup's start to the stop
    double stop = 0;     // from the stop to 0.3 s after the run's end
    double stopTime = 0; // from the stop to the run's end
    double floor = 0;    // the project's files read and hashed, taken after the stop
};

// Milliseconds of linear work over the project's data: both keyword files read and their lines
// hashed by keyword; the best of three.
double stopFloor(const QString& name)
{
    const QString engine = testsupport::engines::Get;
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        QElapsedTimer t;
        t.start();
        benchfloor::linesHashed(benchfloor::readFile(ProjectFiles::keywordListFile(name)), u';');
        benchfloor::linesHashed(benchfloor::readFile(ProjectFiles::resultsFile(name, engine)), u';');
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Lookups of a window over n keywords, each stopped 0.3 s after its start, one after another.
QList<StopGaps> measureStops(int n, int runs, EngineThread& server)
{
    BenchWindow bench(QStringLiteral("BenchStop"), n, server.port());
    KeywordWindow& window = bench.window;

    QList<StopGaps> out;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        QList<double> ticks;
        double started = -1;
        double stopped = -1;
        const auto now = [&] { return clock.nsecsElapsed() / 1e6; };
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] { ticks.append(now()); });
        timer.start();
        QTest::qWait(100);
        QTimer::singleShot(0, &window, [&] {
            started = now();
            window.lookUpAll();
        });
        (void)QTest::qWaitFor([&] { return started >= 0 && server.hanging() >= 10; }, 60000);
        QTest::qWait(300);
        QTimer::singleShot(0, &window, [&] {
            stopped = now();
            window.stopLookup();
        });
        (void)QTest::qWaitFor([&] { return stopped >= 0 && !window.isOnline(); }, 600000);
        const double ended = now();
        QTest::qWait(300);
        timer.stop();

        StopGaps g;
        g.stopTime = ended - stopped;
        for (int i = 1; i < ticks.size(); ++i) {
            const double gap = ticks[i] - ticks[i - 1];
            if (ticks[i] < started)
                continue;
            if (ticks[i - 1] < stopped)
                g.start = std::max(g.start, gap);
            else
                g.stop = std::max(g.stop, gap);
        }
        g.floor = stopFloor(QStringLiteral("BenchStop"));
        out.append(g);
    }
    window.unload();
    return out;
}

void benchStop()
{
    EngineThread server(
        [](FakeSearchEngine& e) { e.route(QStringLiteral("/get/search"), FakeReply::hang()); });
    // The first window of a process pays for fonts and styles.
    (void)measureStops(100, 1, server);
    // Each size's first lookup, and the best of three, which a busy machine disturbs less.
    constexpr int runs = 3;
    const QList<int> sizes{10000, 20000, 50000};
    QList<QList<StopGaps>> all;
    for (int n : sizes)
        all.append(measureStops(n, runs, server));
    const auto best = [](const QList<StopGaps>& gaps, double StopGaps::*field) {
        double b = 1e300;
        for (const StopGaps& g : gaps)
            b = std::min(b, g.*field);
        return b;
    };
    const auto at = [&](int i, double StopGaps::*field) { return best(all[i], field); };
    const auto first = [&](int i, double StopGaps::*field) { return all[i].first().*field; };
    constexpr double kGoalMs = 100;
    std::printf(
        "lookup of 50,000 keywords stopped after 0.3 s: longest gap of a 10 ms timer at its start, best "
        "of %d: %.1f ms (first lookup %.1f ms; 10,000 / 20,000 keywords %.1f / %.1f ms); goal <= %.0f "
        "ms: %s\n",
        runs, at(2, &StopGaps::start), first(2, &StopGaps::start), at(0, &StopGaps::start),
        at(1, &StopGaps::start), kGoalMs, verdict(at(2, &StopGaps::start) <= kGoalMs));
    std::printf(
        "lookup of 10,000 keywords stopped after 0.3 s: longest gap of its stop (results put back, grid "
        "refilled), best of %d: %.1f ms (first lookup %.1f ms; the run ended %.0f ms after the stop); "
        "goal <= %.0f ms: %s\n",
        runs, at(0, &StopGaps::stop), first(0, &StopGaps::stop), at(0, &StopGaps::stopTime), kGoalMs,
        verdict(at(0, &StopGaps::stop) <= kGoalMs));
    const double r = at(1, &StopGaps::stop) / at(0, &StopGaps::stop);
    const double f = at(1, &StopGaps::floor) / at(0, &StopGaps::floor);
    std::printf("longest gap of the stop, 10,000 / 20,000 keywords (50,000: %.1f ms): %.1f / %.1f ms, ratio "
                "%.2f; floor: the project's two files read, their lines hashed by keyword %.2f / %.2f ms, "
                "ratio %.2f; goal <= 1.15 x the floor's: %s\n",
                at(2, &StopGaps::stop), at(0, &StopGaps::stop), at(1, &StopGaps::stop), r,
                at(0, &StopGaps::floor), at(1, &StopGaps::floor), f, verdict(r <= 1.15 * f));
}

void benchRun()
{
    EngineThread server([](FakeSearchEngine& e) {
        testsupport::serveResults(e, QStringLiteral("get"), 10, 1, [](const QString& keyword, int position) {
            return position == 7 ? QStringLiteral("http://www.myshop.com/%1").arg(keyword)
                                 : QStringLiteral("http://www.site%1.org/").arg(position);
        });
    });
    const quint16 port = server.port();
    const Gaps small = measure(1000, port);
    const Gaps large = measure(10000, port);
    const auto line = [&](const char* part, double a, double b) {
        std::printf(
            "lookup of 1,000 / 10,000 keywords (%.1f / %.1f s), longest gap of a 10 ms timer %s: %.1f / "
            "%.1f ms; goal at 10,000 <= 100 ms: %s\n",
            small.seconds, large.seconds, part, a, b, verdict(b <= 100));
    };
    line("at its start (until the first keyword's progress)", small.start, large.start);
    line("while it runs", small.run, large.run);
    line("at its end (results save, refill, HTML report)", small.end, large.end);
    line("over the whole lookup", small.total, large.total);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnv env;
    const QString part = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (part.isEmpty() || part == QLatin1String("run"))
        benchRun();
    if (part.isEmpty() || part == QLatin1String("stop"))
        benchStop();
    return 0;
}
