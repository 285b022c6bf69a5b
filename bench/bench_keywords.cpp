// Scale of the keyword list with its size: a lookup's result updates, saving the results
// file, and loading both keyword files, at 1,000 and 10,000 keywords. Linear cost shows
// as a ratio of about 10.
#include "foundation/KeywordList.h"
#include "platform/PageMemory.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString keywordText(int i)
{
    return QStringLiteral("keyword number %1 with words").arg(i);
}

void fill(KeywordList& list, int n)
{
    list.clear();
    for (int i = 0; i < n; ++i)
        list.add(keywordText(i));
}

// What the result parser sends for every keyword of one run; every third keyword has a
// second match, filed as an extra-hit row.
void lookupRun(KeywordList& list, int n, int run)
{
    for (int i = 0; i < n; ++i) {
        const QString kw = keywordText(i);
        list.setCount(kw, QStringLiteral("12345"));
        list.clearPositions(kw);
        const int pos = (i + run) % 50 + 1;
        list.setPosition(kw, pos, 1, QStringLiteral("http://www.example.com/page") + QString::number(pos));
        if (i % 3 == 0)
            list.setFurtherMatch(kw, 1, 60, 2, QStringLiteral("http://www.example.com/other"));
        list.setStatus(kw, QStringLiteral("Failed"));
    }
}

// Best of a few runs, in milliseconds; prepare runs untimed before each.
double timeIt(const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e300;
    for (int r = 0; r < 11; ++r) {
        prepare();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Times
{
    double update;
    double save;
    double load;
};

Times measure(int n)
{
    KeywordList list;
    list.setProjectName(QStringLiteral("Bench"));
    list.setEngine(QStringLiteral("Engine (UK)"));
    Times t{};
    t.update = timeIt(
        [&] {
            fill(list, n);
            lookupRun(list, n, 0); // the second run also drops the first run's extra rows
        },
        [&] { lookupRun(list, n, 1); });
    t.save = timeIt([] {}, [&] { list.saveResults(); });
    list.save();
    KeywordList loaded;
    loaded.setProjectName(QStringLiteral("Bench"));
    loaded.setEngine(QStringLiteral("Engine (UK)"));
    t.load = timeIt([] {},
                    [&] {
                        loaded.load();
                        loaded.loadResults();
                    });
    if (loaded.count() != list.count())
        std::printf("warning: loaded %d rows of %d\n", loaded.count(), list.count());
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
    std::printf("%-36s %12s %12s %8s\n", "operation", "1,000 (ms)", "10,000 (ms)", "ratio");
    const auto row = [](const char* name, double a, double b) {
        std::printf("%-36s %12.2f %12.2f %8.1f (goal <= 11)\n", name, a, b, a > 0 ? b / a : 0.0);
    };
    row("typed results (one lookup run)", small.update, large.update);
    row("saveResults", small.save, large.save);
    row("load + loadResults", small.load, large.load);
    std::printf("linear cost gives a ratio of about 10\n");
    return 0;
}
