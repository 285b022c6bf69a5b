// Import of a large keyword file through the keyword window, as a user does it: Add Keywords,
// the Import tab's button, the file chosen, until the list files are saved. For 100,000 and
// 1,000,000 distinct lines (about 30 bytes each, CR LF) it prints the time per line and their
// ratio (goal: at most 1.3), the longest gap of a 10 ms timer on the window's thread, and the
// process's resident memory before, at the peak (VmHWM, reset before the import) and after
// (goal: the peak above the after figure by at most twice the file's size). Each size runs in
// a process of its own, so that one import's memory does not count in the next one's.
//
//   bench_keywordimport [runs]      both sizes, best time of runs (3) each
//   bench_keywordimport --lines N   one import of N lines, one line of figures
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "keywordwindow/AddKeywordsDialog.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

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

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Figures
{
    int lines = 0;
    double ms = 0;
    double gapMs = 0;
    qint64 fileBytes = 0;
    qint64 before = 0; // kB
    qint64 peak = 0;
    qint64 after = 0;
};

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
        const QByteArray line = "distinct keyword phrase " + QByteArray::number(i);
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

    QElapsedTimer gapClock;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, gapClock.nsecsElapsed() / 1e6);
        gapClock.restart();
    });
    f.before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    gapClock.start();
    ticker.start();
    import->click();
    // Done once the keyword list file is written whole (it is replaced in one step).
    const bool done = QTest::qWaitFor(
        [&] { return QFileInfo(listFile).size() == listBytes && window.grid()->rows() == lines + 1; },
        3600 * 1000);
    f.ms = clock.nsecsElapsed() / 1e6;
    longest = std::max(longest, gapClock.nsecsElapsed() / 1e6);
    ticker.stop();
    f.gapMs = longest;
    f.peak = statusKb("VmHWM:");
    QTest::qWait(200);
    f.after = statusKb("VmRSS:");
    if (!done)
        std::fprintf(stderr, "import of %d lines did not end\n", lines);
    window.unload();
    return f;
}

bool runChild(const QString& program, int lines, Figures& out)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--lines"), QString::number(lines)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 7)
        return false;
    out.lines = v[0].toInt();
    out.ms = v[1].toDouble();
    out.gapMs = v[2].toDouble();
    out.fileBytes = v[3].toLongLong();
    out.before = v[4].toLongLong();
    out.peak = v[5].toLongLong();
    out.after = v[6].toLongLong();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == u"--lines") {
        const Figures f = importOnce(args[2].toInt());
        std::printf("%d %.2f %.2f %lld %lld %lld %lld\n", f.lines, f.ms, f.gapMs, qint64(f.fileBytes),
                    qint64(f.before), qint64(f.peak), qint64(f.after));
        return 0;
    }
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
    std::printf("%-10s %10s %12s %12s %10s %10s %10s %10s %12s\n", "lines", "best ms", "us/line",
                "longest gap", "file MB", "RSS before", "RSS peak", "RSS after", "(peak-after)");
    std::printf("%-10s %10s %12s %12s %10s %10s %10s %10s %12s\n", "", "", "", "ms", "", "MB", "MB", "MB",
                "/file");
    double perLine[2] = {0, 0};
    int k = 0;
    for (int lines : {100000, 1000000}) {
        Figures best;
        best.ms = 1e300;
        for (int r = 0; r < runs; ++r) {
            Figures f;
            if (!runChild(app.applicationFilePath(), lines, f)) {
                std::fprintf(stderr, "the run of %d lines failed\n", lines);
                return 1;
            }
            if (f.ms < best.ms)
                best = f;
        }
        perLine[k++] = best.ms * 1000 / lines;
        std::printf("%-10d %10.1f %12.3f %12.1f %10.1f %10.1f %10.1f %10.1f %12.2f\n", lines, best.ms,
                    best.ms * 1000 / lines, best.gapMs, best.fileBytes / 1048576.0, best.before / 1024.0,
                    best.peak / 1024.0, best.after / 1024.0,
                    double(best.peak - best.after) * 1024 / double(best.fileBytes));
    }
    std::printf("time per line, 1M / 100k: %.2f (goal <= 1.3)\n", perLine[1] / perLine[0]);
    std::printf("(peak-after)/file: goal <= 2\n");
    return 0;
}
