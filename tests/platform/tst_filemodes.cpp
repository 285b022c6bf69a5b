#include "platform/AtomicFile.h"
#include "platform/PlainFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <thread>

using testsupport::TestEnv;

// New files get what the user's file creation mask allows, also while the write queue's
// thread and the window's thread create files at the same moment.
class TestFileModes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newFilesFromTwoThreads();
    void keptAndGivenModes();
};

namespace {

// Files per thread: enough for two writers to meet many times over.
constexpr int kFilesPerThread = 4000;

mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

// Writes count new files into folder, named after tag; every tenth through PlainFile,
// the rest through the atomic writer. Returns the paths written.
QStringList writeNewFiles(const QString& folder, const QString& tag, int count)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/%2-%3.txt").arg(folder, tag).arg(i);
        bool written = false;
        if (i % 10 == 0) {
            platform::PlainFile file;
            written =
                file.open(path, platform::PlainFile::Mode::Replace) && file.write({"x\r\n"}) && file.close();
        } else {
            written = platform::writeFileAtomically(path, QByteArray("x\r\n"));
        }
        if (written)
            paths.append(path);
    }
    return paths;
}

} // namespace

void TestFileModes::newFilesFromTwoThreads()
{
    TestEnv env;
    // Memory-backed where there is such a folder, so that many files are written quickly.
    QTemporaryDir shm(QStringLiteral("/dev/shm/zo-filemodes-XXXXXX"));
    const QString folder = shm.isValid() ? shm.path() : env.dataRoot();
    const testsupport::ScopedUmask mask(027);

    QStringList first, second;
    std::thread a([&] { first = writeNewFiles(folder, QStringLiteral("queue"), kFilesPerThread); });
    std::thread b([&] { second = writeNewFiles(folder, QStringLiteral("window"), kFilesPerThread); });
    a.join();
    b.join();

    QCOMPARE(int(testsupport::processUmask()), 027);
    QCOMPARE(first.size(), kFilesPerThread);
    QCOMPARE(second.size(), kFilesPerThread);
    QStringList wrong;
    for (const QString& path : first + second) {
        if (modeOf(path) != 0640)
            wrong.append(QStringLiteral("%1 %2").arg(QFileInfo(path).fileName()).arg(modeOf(path), 0, 8));
    }
    QVERIFY2(
        wrong.isEmpty(),
        qPrintable(
            QStringLiteral("%1 files with another mode, first: %2").arg(wrong.size()).arg(wrong.value(0))));
    // Nothing of the writes is left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2 * kFilesPerThread);
}

// A replaced file keeps its own mode, and a mode given is the mode written, whatever the mask.
void TestFileModes::keptAndGivenModes()
{
    TestEnv env;
    const testsupport::ScopedUmask mask(022);
    const QString kept = env.path("kept.txt");
    QVERIFY(platform::writeFileAtomically(kept, QByteArray("one")));
    QCOMPARE(int(modeOf(kept)), 0644);
    QVERIFY(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::WriteGroup));
    QVERIFY(platform::writeFileAtomically(kept, QByteArray("two")));
    QCOMPARE(int(modeOf(kept)), 0660);
    QCOMPARE(TestEnv::readFile(kept), QByteArray("two"));

    const QString secret = env.path("secret.json");
    QVERIFY(platform::writeFileAtomically(secret, QByteArray("{}"), nullptr,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(int(modeOf(secret)), 0600);
    const QString open = env.path("open.txt");
    QVERIFY(platform::writeFileAtomically(open, QByteArray("{}"), nullptr,
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther));
    QCOMPARE(int(modeOf(open)), 0666);
    QCOMPARE(int(testsupport::processUmask()), 022);
}

QTEST_GUILESS_MAIN(TestFileModes)
#include "tst_filemodes.moc"
