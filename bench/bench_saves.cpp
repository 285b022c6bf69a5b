// Scale of whole-file saves and of long path names with their size, each line with its goal
// and a verdict:
// - a project save at 500 and 5,000 tracked addresses with the data folder on a tmpfs, where
//   the disk's sync is out of it and the work that should scale is left (goal: a ratio of at
//   most 11; linear gives 10);
// - the same save of 5,000 addresses on the disk, against its floor from the same run: the
//   save on the tmpfs plus its file's bytes written the same way (atomically, synced) in the
//   same folder on the disk (goal: at most 1.3 times the floor);
// - the path component of a 10,000 and a 100,000 character name (goal: a ratio of at most 11).
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "platform/AtomicFile.h"
#include "platform/PathName.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double timeOnce(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1e6;
}

// Best of a few runs, in milliseconds.
double timeIt(const std::function<void()>& work)
{
    double best = 1e300;
    for (int r = 0; r < 7; ++r)
        best = std::min(best, timeOnce(work));
    return best;
}

Project projectOf(int n)
{
    Project p;
    p.setName(QStringLiteral("Bench %1").arg(n));
    Project::AddressList urls;
    for (int i = 0; i < n; ++i) {
        TrackedAddress u;
        u.setUrl(QStringLiteral("http://www.example.com/page/%1").arg(i));
        urls.append(u);
    }
    p.setAddresses(urls);
    p.setEngines(QStringList{QStringLiteral("Google"), QStringLiteral("Bing")});
    return p;
}

// A save of p over its own file, the best of three, in a data folder of its own under the temporary
// folder (the tmpfs when tmpfs is set and there is one).
double timedSave(Project& p, bool tmpfs, double* floorWrite = nullptr)
{
    const QByteArray was = qgetenv("TMPDIR");
    if (tmpfs)
        qputenv("TMPDIR", "/dev/shm");
    double ms = 0;
    {
        testsupport::TestEnv env;
        p.save();
        ms =
            std::min({timeOnce([&] { p.save(); }), timeOnce([&] { p.save(); }), timeOnce([&] { p.save(); })});
        if (floorWrite) {
            QFile saved(ProjectFiles::settingsFile(p.name()));
            const QByteArray bytes = saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
            const QString floorPath = saved.fileName() + QStringLiteral(".floor");
            platform::writeFileAtomically(floorPath, bytes);
            const auto write = [&] { platform::writeFileAtomically(floorPath, bytes); };
            *floorWrite = std::min({timeOnce(write), timeOnce(write), timeOnce(write)});
        }
    }
    if (tmpfs && was.isNull())
        qunsetenv("TMPDIR");
    else if (tmpfs)
        qputenv("TMPDIR", was);
    return ms;
}

double longName(int n)
{
    const QString name(n, QChar(0x4E2D));
    return timeIt([&] { platform::safeName(name); });
}

const char* verdict(bool met)
{
    return met ? "PASS" : "FAIL";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool tmpfs = QDir(QStringLiteral("/dev/shm")).exists();
    Project small = projectOf(500);
    Project large = projectOf(5000);
    // In rounds, each figure taken once a round and the best kept, so that a change in the
    // machine's load meets every figure alike.
    double smallMs = 1e300, largeMs = 1e300, diskMs = 1e300, floorMs = 1e300;
    double bytes = 0;
    for (int round = 0; round < 9; ++round) {
        if (tmpfs) {
            smallMs = std::min(smallMs, timedSave(small, true));
            largeMs = std::min(largeMs, timedSave(large, true));
        }
        double floorWrite = 0;
        diskMs = std::min(diskMs, timedSave(large, false, &floorWrite));
        floorMs = std::min(floorMs, floorWrite);
    }
    {
        testsupport::TestEnv env;
        large.save();
        bytes = double(QFileInfo(ProjectFiles::settingsFile(large.name())).size());
    }
    if (tmpfs) {
        const double r = largeMs / smallMs;
        std::printf(
            "project save on a tmpfs, 500 / 5,000 addresses: %.2f / %.2f ms, ratio %.1f; goal <= 11: %s\n",
            smallMs, largeMs, r, verdict(r <= 11));
        const double floor = largeMs + floorMs;
        std::printf(
            "project save on the disk, 5,000 addresses: %.2f ms; floor: the save on a tmpfs %.2f ms + its "
            "%.0f KB written atomically on the disk %.2f ms = %.2f ms; goal <= 1.3 x floor: %s\n",
            diskMs, largeMs, bytes / 1024.0, floorMs, floor, verdict(diskMs <= 1.3 * floor));
    } else {
        std::printf(
            "project save: no tmpfs (/dev/shm) on this machine; on the disk, 5,000 addresses: %.2f ms, "
            "its %.0f KB written atomically %.2f ms (no verdict)\n",
            diskMs, bytes / 1024.0, floorMs);
    }
    const double a = longName(10000);
    const double b = longName(100000);
    std::printf(
        "path component of a 10,000 / 100,000 CJK character name: %.2f / %.2f ms, ratio %.1f; goal <= 11: "
        "%s\n",
        a, b, b / a, verdict(b / a <= 11));
    return 0;
}
