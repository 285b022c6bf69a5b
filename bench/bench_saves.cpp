// Scale of whole-file saves and of long path names with their size, each line with its goal
// and a verdict:
// - a project save at 500 and 5,000 tracked addresses with the data folder on a tmpfs, where
//   the disk's sync is out of it and the work that should scale is left, against its floor at
//   both sizes in the same run: the saved file read, split into lines hashed by key, joined and
//   encoded again (goal: a growth of at most 1.3 times the floor's);
// - the same save of 5,000 addresses on the disk, against its floor from the same run: the
//   save on the tmpfs plus its file's bytes written the same way (atomically, synced) in the
//   same folder on the disk (goal: at most 1.3 times the floor);
// - the path component of a 10,000 and a 100,000 character name, against its floor at both
//   sizes: the name's UTF-8 form, its SHA-1 and its case fold (goal: a growth of at most 1.3
//   times the floor's).
// A linear cost grows 10 times; past the caches the machine adds to that, and the floor's own
// growth in the same run shows by how much. Freed memory is kept for reuse as the program keeps
// it: without that, every large block of the bigger save comes fresh from the system with its
// page faults, which the program never pays.
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "platform/AtomicFile.h"
#include "platform/PageMemory.h"
#include "platform/PathName.h"
#include "support/TestEnv.h"

#include "LinearFloor.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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

struct Timed
{
    double save = 1e300;
    double floor = 1e300;
};

// A save of p over its own file and the floor's work on the saved file (its path and bytes),
// taken in turn three times and the best of each kept, in a data folder of its own under the
// temporary folder (the tmpfs when tmpfs is set and there is one).
Timed timedSave(Project& p, bool tmpfs, const std::function<void(const QString&, const QByteArray&)>& floor)
{
    const QByteArray was = qgetenv("TMPDIR");
    if (tmpfs)
        qputenv("TMPDIR", "/dev/shm");
    Timed t;
    {
        testsupport::TestEnv env;
        p.save();
        const QString file = ProjectFiles::settingsFile(p.name());
        const QByteArray bytes = benchfloor::readFile(file);
        for (int r = 0; r < 3; ++r) {
            t.save = std::min(t.save, timeOnce([&] { p.save(); }));
            t.floor = std::min(t.floor, timeOnce([&] { floor(file, bytes); }));
        }
    }
    if (tmpfs && was.isNull())
        qunsetenv("TMPDIR");
    else if (tmpfs)
        qputenv("TMPDIR", was);
    return t;
}

// What a save does at least with its file: read it, hold its lines by key, encode them again.
// Its write is left out: a fixed cost of a few system calls that would flatten the floor's growth.
void linearFloor(const QString& file, const QByteArray&)
{
    const QStringList lines = benchfloor::linesHashed(benchfloor::readFile(file), u'=');
    if (lines.join(QStringLiteral("\r\n")).toUtf8().isEmpty())
        std::printf("warning: the save's floor read nothing\n");
}

void writeFloor(const QString& file, const QByteArray& bytes)
{
    platform::writeFileAtomically(file + QStringLiteral(".floor"), bytes);
}

// The linear work over a name: its UTF-8 form hashed, and its case fold.
void nameFloor(const QString& name)
{
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    const QString folded = name.toCaseFolded();
    if (hash.isEmpty() || folded.size() != name.size())
        std::printf("warning: the name's floor lost its text\n");
}

const char* verdict(bool met)
{
    return met ? "PASS" : "FAIL";
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepPageMemoryForReuse(); // as the program does
    QCoreApplication app(argc, argv);
    const bool tmpfs = QDir(QStringLiteral("/dev/shm")).exists();
    Project small = projectOf(500);
    Project large = projectOf(5000);
    // In rounds, each figure taken once a round and the best kept, so that a change in the
    // machine's load meets every figure alike.
    Timed smallSave, largeSave, disk;
    const auto keepBest = [](Timed& best, const Timed& t) {
        best.save = std::min(best.save, t.save);
        best.floor = std::min(best.floor, t.floor);
    };
    for (int round = 0; round < 9; ++round) {
        if (tmpfs) {
            keepBest(smallSave, timedSave(small, true, linearFloor));
            keepBest(largeSave, timedSave(large, true, linearFloor));
        }
        keepBest(disk, timedSave(large, false, writeFloor));
    }
    double bytes = 0;
    {
        testsupport::TestEnv env;
        large.save();
        bytes = double(QFileInfo(ProjectFiles::settingsFile(large.name())).size());
    }
    if (tmpfs) {
        const double r = largeSave.save / smallSave.save;
        const double f = largeSave.floor / smallSave.floor;
        std::printf("project save on a tmpfs, 500 / 5,000 addresses: %.2f / %.2f ms, ratio %.1f; floor: its "
                    "file read, split into lines hashed by key, joined and encoded %.2f / %.2f ms, "
                    "ratio %.1f; goal <= 1.3 x the floor's: %s\n",
                    smallSave.save, largeSave.save, r, smallSave.floor, largeSave.floor, f,
                    verdict(r <= 1.3 * f));
        const double floor = largeSave.save + disk.floor;
        std::printf(
            "project save on the disk, 5,000 addresses: %.2f ms; floor: the save on a tmpfs %.2f ms + its "
            "%.0f KB written atomically on the disk %.2f ms = %.2f ms; goal <= 1.3 x floor: %s\n",
            disk.save, largeSave.save, bytes / 1024.0, disk.floor, floor, verdict(disk.save <= 1.3 * floor));
    } else {
        std::printf(
            "project save: no tmpfs (/dev/shm) on this machine; on the disk, 5,000 addresses: %.2f ms, "
            "its %.0f KB written atomically %.2f ms (no verdict)\n",
            disk.save, bytes / 1024.0, disk.floor);
    }
    // The names' figures in rounds too, the floor beside each.
    const QString shortName(10000, QChar(0x4E2D));
    const QString longName(100000, QChar(0x4E2D));
    double a = 1e300, b = 1e300, fa = 1e300, fb = 1e300;
    for (int round = 0; round < 50; ++round) {
        a = std::min(a, timeOnce([&] { platform::safeName(shortName); }));
        fa = std::min(fa, timeOnce([&] { nameFloor(shortName); }));
        b = std::min(b, timeOnce([&] { platform::safeName(longName); }));
        fb = std::min(fb, timeOnce([&] { nameFloor(longName); }));
    }
    std::printf(
        "path component of a 10,000 / 100,000 CJK character name: %.2f / %.2f ms, ratio %.1f; floor: "
        "the name's UTF-8 form, its SHA-1 and its case fold %.2f / %.2f ms, ratio %.1f; goal <= 1.3 x "
        "the floor's: %s\n",
        a, b, b / a, fa, fb, fb / fa, verdict(b / a <= 1.3 * (fb / fa)));
    return 0;
}
