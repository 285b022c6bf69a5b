// Scale of the keyword list with its size: a lookup's result updates, the results file's
// text built for a save, and loading both keyword files, at 1,000 and 10,000 keywords; linear
// cost gives a ratio of about 10 (goal: at most 11). The whole save of the results file is
// set by the disk's sync: it is compared with its floor from the same run, its text built
// plus the same bytes written the same way (atomically, synced) to the same folder (goal: at
// most 1.3 times the floor). Each line prints a verdict.
#include "foundation/KeywordList.h"
#include "platform/AtomicFile.h"
#include "platform/PageMemory.h"
#include "platform/WriteQueue.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
double timeIt(const std::function<void()>& prepare, const std::function<void()>& work, int runs = 11)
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

struct Times
{
    double update;
    double text;      // the results file's text built (what a save does before the write)
    double save;      // saveResults whole
    double floor;     // the results file's bytes written atomically to the same folder
    double fileBytes; // the results file's size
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
    // In rounds, so that a change in the machine's load meets the three figures alike:
    // queueResultsSave builds the text on this thread and hands the write to the queue (timed
    // up to the hand-over, the write waited for untimed); saveResults whole; the file's bytes
    // written the same way beside it.
    QString resultsPath;
    (void)list.queueResultsSave(&resultsPath);
    platform::writequeue::waitForDone();
    QFile written(resultsPath);
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    t.fileBytes = double(bytes.size());
    const QString floorPath = resultsPath + QStringLiteral(".floor");
    t.text = t.save = t.floor = 1e300;
    for (int round = 0; round < 11; ++round) {
        t.text = std::min(t.text, timeIt([] {}, [&] { (void)list.queueResultsSave(); }, 1));
        platform::writequeue::waitForDone();
        t.save = std::min(t.save, timeIt([] {}, [&] { list.saveResults(); }, 1));
        t.floor =
            std::min(t.floor, timeIt([] {}, [&] { platform::writeFileAtomically(floorPath, bytes); }, 1));
    }
    QFile::remove(floorPath);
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
        const double r = a > 0 ? b / a : 0.0;
        std::printf("%-36s %12.2f %12.2f %8.1f  goal <= 11: %s\n", name, a, b, r, r <= 11 ? "PASS" : "FAIL");
    };
    row("typed results (one lookup run)", small.update, large.update);
    row("results file's text for a save", small.text, large.text);
    row("load + loadResults", small.load, large.load);
    for (const Times* t : {&small, &large}) {
        const double floor = t->text + t->floor;
        std::printf("saveResults of %s keywords: %.2f ms; floor: its text %.2f ms + its %.0f KB written "
                    "atomically %.2f ms = %.2f ms; goal <= 1.3 x floor: %s\n",
                    t == &small ? "1,000" : "10,000", t->save, t->text, t->fileBytes / 1024, t->floor, floor,
                    t->save <= 1.3 * floor ? "PASS" : "FAIL");
    }
    return 0;
}
