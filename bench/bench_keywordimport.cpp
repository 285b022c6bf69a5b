// Import of a large keyword file through the keyword window, as a user does it: Add Keywords,
// the Import tab's button, the file chosen, until the list files are saved. For 100,000 and
// 1,000,000 distinct lines (about 30 bytes each, CR LF) it prints, one figure a line with its
// goal and a verdict:
// - the time per line, and its ratio between the sizes (goal: at most 1.3);
// - the longest gap of a 10 ms timer on the window's thread while the import runs, read and
//   slices (goal: under 100 ms);
// - the gap at the import's end, where the window waits for the save of the list files,
//   against that save timed by itself in the same process (goal: at most 100 ms beyond it);
// - at 100,000 lines, the longest gap of all (goal: under 100 ms);
// - the memory the import holds at its end, per keyword: the process's resident memory after
//   it less before it, against its floor, the same for the same list opened from its file by
//   the same window (a reload), in a process of its own (goal: at most 1.3 times the floor).
// Each size runs in processes of its own, so that one import's memory does not count in the
// next one's; each figure is the best of the runs. Freed memory is kept for reuse as the
// program keeps it, so that what the import leaves to the allocator counts as it does there.
//
//   bench_keywordimport [runs]      both sizes, runs (3) each
//   bench_keywordimport --lines N   one import of N lines, one line of figures
//   bench_keywordimport --open N    the same N keywords opened from the list file: kB held
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "keywordwindow/AddKeywordsDialog.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "platform/PageMemory.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <limits>

using testsupport::TestEnv;

namespace {

// kB of a field of /proc/self/status.
qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

struct Figures
{
    int lines = 0;
    double ms = 0;
    double runningGapMs = 0; // the longest while the import runs
    double endGapMs = 0;     // the one across its end
    double saveMs = 0;       // the end's save of the list files, timed by itself
    double allGapMs = 0;     // the longest of all (in best(): the best run's)
    qint64 fileBytes = 0;
    qint64 before = 0; // kB
    qint64 after = 0;
};

// The import file's lines and the list file the import saves them to.
QByteArray keywordLine(int i)
{
    return "distinct keyword phrase " + QByteArray::number(i);
}

Figures importOnce(int lines)
{
    TestEnv env;
    Figures f;
    f.lines = lines;
    const QString name = QStringLiteral("Bench");
    QByteArray file;
    file.reserve(qsizetype(lines) * 32);
    qint64 listBytes = 2; // the final CR LF
    for (int i = 0; i < lines; ++i) {
        const QByteArray line = keywordLine(i);
        file += line + "\r\n";
        listBytes += line.size() + 5; // ";-1" CR LF
    }
    const QString importFile = env.path(QStringLiteral("import.txt"));
    TestEnv::writeFile(importFile, file);
    f.fileBytes = file.size();
    file = QByteArray();
    const QString listFile = ProjectFiles::keywordListFile(name);
    TestEnv::writeFile(listFile, QByteArray());

    auto project = std::make_shared<Project>();
    project->setName(name);
    KeywordWindow window;
    window.setProject(project);
    window.setEngineName(QStringLiteral("Bench Engine"));
    window.resize(1000, 700);
    window.load();
    window.show();
    QTest::qWait(100);

    window.addKeywordsCommand();
    auto* dialog = window.findChild<AddKeywordsDialog*>();
    auto* import = dialog ? dialog->findChild<QPushButton*>(QStringLiteral("importButton")) : nullptr;
    if (!import) {
        std::fprintf(stderr, "no Import button\n");
        return f;
    }
    env.fileDialog().answers.enqueue(importFile);

    // The window's own event loop runs the import, as in the program: a wait that sleeps between
    // rounds of events would hold up every slice.
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer gapClock;
    bool ended = false;
    bool done = false;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = gapClock.nsecsElapsed() / 1e6;
        gapClock.restart();
        if (window.isImporting()) {
            f.runningGapMs = std::max(f.runningGapMs, gap);
        } else if (!ended) {
            // The first tick after the end: its gap holds the last slice and the save.
            ended = true;
            f.endGapMs = gap;
            f.ms = clock.nsecsElapsed() / 1e6;
            // The keyword list file is written whole (it is replaced in one step).
            done = QFileInfo(listFile).size() == listBytes && window.grid()->rows() == lines + 1;
            loop.quit();
        }
    });
    QTimer::singleShot(3600 * 1000, &loop, &QEventLoop::quit);
    f.before = statusKb("VmRSS:");
    clock.start();
    gapClock.start();
    ticker.start();
    import->click();
    if (!ended)
        loop.exec();
    ticker.stop();
    QTest::qWait(200);
    f.after = statusKb("VmRSS:");
    if (!done)
        std::fprintf(stderr, "import of %d lines did not end\n", lines);
    // The floor of the end's gap: the same saves as at the end of the import, of the same list.
    QElapsedTimer save;
    save.start();
    window.keywordList()->saveResults();
    window.keywordList()->save();
    f.saveMs = save.nsecsElapsed() / 1e6;
    window.unload();
    return f;
}

// The floor of what the import holds: the same keywords opened from the list file the import
// saves, by a window set up as importOnce sets up its own; kB of resident memory after the
// reload less before it.
qint64 openOnce(int lines)
{
    TestEnv env;
    const QString name = QStringLiteral("Bench");
    const QString listFile = ProjectFiles::keywordListFile(name);
    const QString fullList = env.path(QStringLiteral("full.dat"));
    {
        QByteArray list;
        list.reserve(qsizetype(lines) * 32);
        for (int i = 0; i < lines; ++i)
            list += keywordLine(i) + ";-1\r\n";
        TestEnv::writeFile(fullList, list + "\r\n");
    }
    TestEnv::writeFile(listFile, QByteArray());
    auto project = std::make_shared<Project>();
    project->setName(name);
    KeywordWindow window;
    window.setProject(project);
    window.setEngineName(QStringLiteral("Bench Engine"));
    window.resize(1000, 700);
    window.load();
    window.show();
    QTest::qWait(100);
    const qint64 before = statusKb("VmRSS:");
    QFile::remove(listFile);
    if (!QFile::rename(fullList, listFile))
        return -1;
    window.reloadKeywords();
    QTest::qWait(200);
    const qint64 after = statusKb("VmRSS:");
    if (window.grid()->rows() != lines + 1)
        std::fprintf(stderr, "the list of %d lines opened with %d rows\n", lines, window.grid()->rows() - 1);
    window.unload();
    return after - before;
}

QList<QByteArray> childLine(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().trimmed().split(' ');
}

bool runChild(const QString& program, int lines, Figures& out)
{
    const QList<QByteArray> v = childLine(program, {QStringLiteral("--lines"), QString::number(lines)});
    if (v.size() != 8)
        return false;
    out.lines = v[0].toInt();
    out.ms = v[1].toDouble();
    out.runningGapMs = v[2].toDouble();
    out.endGapMs = v[3].toDouble();
    out.saveMs = v[4].toDouble();
    out.fileBytes = v[5].toLongLong();
    out.before = v[6].toLongLong();
    out.after = v[7].toLongLong();
    return true;
}

const char* verdict(bool met)
{
    return met ? "PASS" : "FAIL";
}

// The best of each figure over the runs.
Figures best(const QList<Figures>& runs)
{
    Figures b = runs.first();
    b.allGapMs = 1e300;
    for (const Figures& f : runs) {
        b.allGapMs = std::min(b.allGapMs, std::max(f.runningGapMs, f.endGapMs));
        b.ms = std::min(b.ms, f.ms);
        b.runningGapMs = std::min(b.runningGapMs, f.runningGapMs);
        b.endGapMs = std::min(b.endGapMs, f.endGapMs);
        b.saveMs = std::min(b.saveMs, f.saveMs);
        if (f.after - f.before < b.after - b.before) {
            b.before = f.before;
            b.after = f.after;
        }
    }
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepPageMemoryForReuse(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--lines") {
        const Figures f = importOnce(args[2].toInt());
        std::printf("%d %.2f %.2f %.2f %.2f %lld %lld %lld\n", f.lines, f.ms, f.runningGapMs, f.endGapMs,
                    f.saveMs, qint64(f.fileBytes), qint64(f.before), qint64(f.after));
        return 0;
    }
    if (args.size() == 3 && args[1] == u"--open") {
        std::printf("%lld\n", openOnce(args[2].toInt()));
        return 0;
    }
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
    constexpr double kGapGoalMs = 100;
    std::printf("keyword file import through the window; each figure the best of %d runs\n", runs);
    double perLine[2] = {0, 0};
    double importMs[2] = {0, 0};
    int k = 0;
    for (int lines : {100000, 1000000}) {
        QList<Figures> all;
        qint64 openKb = std::numeric_limits<qint64>::max();
        // The import and its floor in turn, so that a change in the machine's load meets both.
        for (int r = 0; r < runs; ++r) {
            Figures f;
            const QList<QByteArray> open =
                childLine(app.applicationFilePath(), {QStringLiteral("--open"), QString::number(lines)});
            if (!runChild(app.applicationFilePath(), lines, f) || open.size() != 1 ||
                open[0].toLongLong() < 0) {
                std::fprintf(stderr, "the run of %d lines failed\n", lines);
                return 1;
            }
            all.append(f);
            openKb = std::min(openKb, open[0].toLongLong());
        }
        const Figures b = best(all);
        importMs[k] = b.ms;
        perLine[k++] = b.ms * 1000 / lines;
        const QByteArray n = QLocale(QLocale::English).toString(lines).toLatin1();
        std::printf(
            "%s lines: longest gap of a 10 ms timer while the import runs: %.1f ms; goal < %.0f ms: %s\n",
            n.constData(), b.runningGapMs, kGapGoalMs, verdict(b.runningGapMs < kGapGoalMs));
        std::printf(
            "%s lines: gap at the import's end, the window waiting for the lists' save: %.1f ms; floor: "
            "that save timed by itself %.1f ms; goal <= floor + %.0f ms: %s\n",
            n.constData(), b.endGapMs, b.saveMs, kGapGoalMs, verdict(b.endGapMs <= b.saveMs + kGapGoalMs));
        if (lines == 100000) {
            const double longest = b.allGapMs;
            std::printf("%s lines: longest gap of all, the end's included: %.1f ms; goal < %.0f ms: %s\n",
                        n.constData(), longest, kGapGoalMs, verdict(longest < kGapGoalMs));
        }
        const double held = double(b.after - b.before) * 1024 / lines;
        const double floor = double(openKb) * 1024 / lines;
        std::printf(
            "%s lines: memory the import holds at its end (RSS %.1f MB before, %.1f MB after): %.0f bytes "
            "per keyword; floor: the same list opened from its file %.0f bytes per keyword; goal <= 1.3 x "
            "floor: %s\n",
            n.constData(), b.before / 1024.0, b.after / 1024.0, held, floor, verdict(held <= 1.3 * floor));
    }
    const double ratio = perLine[1] / perLine[0];
    std::printf(
        "time per line, 100,000 / 1,000,000 lines: %.3f / %.3f us (imports of %.1f / %.1f ms), ratio %.2f; "
        "goal <= 1.3: %s\n",
        perLine[0], perLine[1], importMs[0], importMs[1], ratio, verdict(ratio <= 1.3));
    return 0;
}
