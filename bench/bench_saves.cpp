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
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Best of a few runs, in milliseconds.
double timeIt(const std::function<void()>& work)
{
    double best = 1e300;
    for (int r = 0; r < 7; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Save
{
    double ms = 0;
    double floorWriteMs = 0; // the saved file's bytes written atomically beside it
    qint64 bytes = 0;
};

// A project of n addresses saved in a data folder of its own under the temporary folder.
Save projectSave(int n)
{
    testsupport::TestEnv env;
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
    Save s;
    s.ms = timeIt([&] { p.save(); });
    QFile saved(ProjectFiles::settingsFile(p.name()));
    const QByteArray bytes = saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    s.bytes = bytes.size();
    const QString floorPath = saved.fileName() + QStringLiteral(".floor");
    s.floorWriteMs = timeIt([&] { platform::writeFileAtomically(floorPath, bytes); });
    return s;
}

// The same on a tmpfs, when the machine has one.
std::optional<Save> projectSaveOnTmpfs(int n)
{
    if (!QDir(QStringLiteral("/dev/shm")).exists())
        return std::nullopt;
    const QByteArray was = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/dev/shm");
    const Save s = projectSave(n);
    if (was.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", was);
    return s;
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
    // Untimed: the first saves of a process also pay for its heap's growth.
    (void)projectSaveOnTmpfs(5000);
    const std::optional<Save> small = projectSaveOnTmpfs(500);
    const std::optional<Save> large = projectSaveOnTmpfs(5000);
    if (small && large) {
        const double r = large->ms / small->ms;
        std::printf(
            "project save on a tmpfs, 500 / 5,000 addresses: %.2f / %.2f ms, ratio %.1f; goal <= 11: %s\n",
            small->ms, large->ms, r, verdict(r <= 11));
    } else {
        std::printf("project save on a tmpfs: no tmpfs (/dev/shm) on this machine\n");
    }
    const Save disk = projectSave(5000);
    if (large) {
        const double floor = large->ms + disk.floorWriteMs;
        std::printf(
            "project save on the disk, 5,000 addresses: %.2f ms; floor: the save on a tmpfs %.2f ms + its "
            "%.0f KB written atomically on the disk %.2f ms = %.2f ms; goal <= 1.3 x floor: %s\n",
            disk.ms, large->ms, disk.bytes / 1024.0, disk.floorWriteMs, floor,
            verdict(disk.ms <= 1.3 * floor));
    }
    const double a = longName(10000);
    const double b = longName(100000);
    std::printf(
        "path component of a 10,000 / 100,000 CJK character name: %.2f / %.2f ms, ratio %.1f; goal <= 11: "
        "%s\n",
        a, b, b / a, verdict(b / a <= 11));
    return 0;
}
