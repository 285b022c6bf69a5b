// Scale of the keyword list with its size, at 1,000 and 10,000 keywords: a lookup's result
// updates, the results file's text built for a save, and loading both keyword files. Each
// growth is judged against a floor taken beside it at both sizes in the same run, linear work
// over the same data: the same updates in a plain hash, the file's lines encoded into one text,
// both files read and their lines hashed. A linear cost grows 10 times; past the caches the
// machine adds to that, and the floor's own growth shows by how much (goal: a growth of at most
// 1.3 times the floor's). The whole save of the results file is set by the disk's sync: it is
// compared with its floor from the same run, its text built plus the same bytes written the
// same way (atomically, synced) to the same folder (goal: at most 1.3 times the floor). Each
// line prints a verdict.
#include "foundation/KeywordList.h"
#include "foundation/ProjectFiles.h"
#include "platform/AtomicFile.h"
#include "platform/PageMemory.h"
#include "platform/WriteQueue.h"
#include "support/TestEnv.h"

#include "LinearFloor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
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

// The floor of a lookup run: the same keyword texts made, each found in a plain hash of as many
// rows by its case fold, and its fields replaced by the same values.
void plainRun(QHash<QString, QStringList>& rows, int n, int run)
{
    for (int i = 0; i < n; ++i) {
        const QString kw = keywordText(i);
        const int pos = (i + run) % 50 + 1;
        rows[kw.toCaseFolded()] = {QStringLiteral("12345"), QString::number(pos), QStringLiteral("1"),
                                   QStringLiteral("http://www.example.com/page") + QString::number(pos),
                                   QStringLiteral("Failed")};
        if (i % 3 == 0)
            rows[(kw + QStringLiteral("(1)")).toCaseFolded()] = {
                QStringLiteral("60"), QStringLiteral("2"), QStringLiteral("http://www.example.com/other")};
    }
}

// The floor of the results file's text: its lines, held apart, encoded into one text.
QByteArray plainText(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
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
    double updateFloor;
    double text; // the results file's text built (what a save does before the write)
    double textFloor;
    double save;      // saveResults whole
    double floor;     // the results file's bytes written atomically to the same folder
    double fileBytes; // the results file's size
    double load;
    double loadFloor;
};

Times measure(int n)
{
    KeywordList list;
    list.setProjectName(QStringLiteral("Bench"));
    list.setEngine(QStringLiteral("Engine (UK)"));
    Times t{};
    // In rounds, each figure and its floor taken in turn and the best of each kept, so that a
    // change in the machine's load meets them alike.
    QHash<QString, QStringList> plainRows;
    t.update = t.updateFloor = 1e300;
    for (int round = 0; round < 11; ++round) {
        t.update = std::min(t.update, timeIt(
                                          [&] {
                                              fill(list, n);
                                              // The second run also drops the first run's extra rows.
                                              lookupRun(list, n, 0);
                                          },
                                          [&] { lookupRun(list, n, 1); }, 1));
        t.updateFloor = std::min(
            t.updateFloor, timeIt([&] { plainRun(plainRows, n, 0); }, [&] { plainRun(plainRows, n, 1); }, 1));
    }
    // In rounds too: queueResultsSave builds the text on this thread and hands the write to
    // the queue (timed up to the hand-over, the write waited for untimed), and its floor; saveResults
    // whole; the file's bytes written the same way beside it.
    QString resultsPath;
    (void)list.queueResultsSave(&resultsPath);
    platform::writequeue::waitForDone();
    QFile written(resultsPath);
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    t.fileBytes = double(bytes.size());
    const QString floorPath = resultsPath + QStringLiteral(".floor");
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    t.text = t.textFloor = t.save = t.floor = 1e300;
    for (int round = 0; round < 11; ++round) {
        t.text = std::min(t.text, timeIt([] {}, [&] { (void)list.queueResultsSave(); }, 1));
        platform::writequeue::waitForDone();
        t.textFloor = std::min(t.textFloor, timeIt([] {}, [&] { (void)plainText(lines); }, 5));
        t.save = std::min(t.save, timeIt([] {}, [&] { list.saveResults(); }, 1));
        t.floor =
            std::min(t.floor, timeIt([] {}, [&] { platform::writeFileAtomically(floorPath, bytes); }, 1));
    }
    QFile::remove(floorPath);
    list.save();
    KeywordList loaded;
    loaded.setProjectName(QStringLiteral("Bench"));
    loaded.setEngine(QStringLiteral("Engine (UK)"));
    const QString listPath = ProjectFiles::keywordListFile(list.projectName());
    t.load = t.loadFloor = 1e300;
    for (int round = 0; round < 11; ++round) {
        t.load = std::min(t.load, timeIt([] {},
                                         [&] {
                                             loaded.load();
                                             loaded.loadResults();
                                         },
                                         1));
        t.loadFloor =
            std::min(t.loadFloor, timeIt([] {},
                                         [&] {
                                             benchfloor::linesHashed(benchfloor::readFile(listPath), u';');
                                             benchfloor::linesHashed(benchfloor::readFile(resultsPath), u';');
                                         },
                                         1));
    }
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
    const auto growth = [](const char* name, double a, double b, const char* floorName, double fa,
                           double fb) {
        const double r = b / a;
        const double f = fb / fa;
        std::printf(
            "%s, 1,000 / 10,000 keywords: %.2f / %.2f ms, ratio %.1f; floor: %s %.2f / %.2f ms, ratio "
            "%.1f; goal <= 1.3 x the floor's: %s\n",
            name, a, b, r, floorName, fa, fb, f, r <= 1.3 * f ? "PASS" : "FAIL");
    };
    growth("typed results (one lookup run)", small.update, large.update,
           "the same updates in a plain hash of the same rows", small.updateFloor, large.updateFloor);
    growth("results file's text for a save", small.text, large.text, "its lines encoded into one text",
           small.textFloor, large.textFloor);
    growth("load + loadResults", small.load, large.load, "both files read, their lines hashed by keyword",
           small.loadFloor, large.loadFloor);
    for (const Times* t : {&small, &large}) {
        const double floor = t->text + t->floor;
        std::printf("saveResults of %s keywords: %.2f ms; floor: its text %.2f ms + its %.0f KB written "
                    "atomically %.2f ms = %.2f ms; goal <= 1.3 x floor: %s\n",
                    t == &small ? "1,000" : "10,000", t->save, t->text, t->fileBytes / 1024, t->floor, floor,
                    t->save <= 1.3 * floor ? "PASS" : "FAIL");
    }
    return 0;
}
