#include "platform/AtomicFile.h"
#include "platform/PlainFile.h"
#include "platform/WriteHook.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::TestEnv;

// A whole-file write and the sweep of the leftovers of killed writers, side by side: in two
// threads, and in two processes (a second running copy of the program sweeps at its start).
// And a write through links replaces the file at the end of the chain; every step that
// changes the disk passes the seam under the writes.
class TestAtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesDuringSweeps();
    void leftoverOfAnotherProcess_data();
    void leftoverOfAnotherProcess();
    void linkChains_data();
    void linkChains();
    void everyWriteStepPassesTheHook();
};

namespace {

const char kHeldWriteVariable[] = "ZO_HELD_WRITE";
// The size at which the child's write stops: the file size limit it sets itself.
constexpr int kHeldBytes = 4096;

QStringList leftoversIn(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (platform::isAtomicWriteLeftover(name))
            found.append(name);
    }
    return found;
}

// Stops the child's write where its file reaches the size limit: the signal that the limit
// raises says so on stdout and then waits for stdin to close, which the test never does.
void holdWrite(int)
{
    static const char kSaid[] = "writing\n";
    [[maybe_unused]] const ssize_t said = ::write(STDOUT_FILENO, kSaid, sizeof kSaid - 1);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
}

// The child of leftoverOfAnotherProcess: a second copy of the program saving a file.
int writeHeld(const QString& path)
{
    struct sigaction action = {};
    action.sa_handler = holdWrite;
    ::sigaction(SIGXFSZ, &action, nullptr);
    struct rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kHeldBytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return platform::writeFileAtomically(path, QByteArray(4 * kHeldBytes, 'n')) ? 0 : 1;
}

QString linkTarget(const QString& path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(target, length));
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

} // namespace

// One thread saves a big file again and again while another sweeps its folder: no save
// fails, and the sweeps leave nothing behind.
void TestAtomicFile::savesDuringSweeps()
{
    TestEnv env;
    // Memory-backed where there is such a folder, so that many saves are written quickly.
    QTemporaryDir shm(QStringLiteral("/dev/shm/zo-atomicfile-XXXXXX"));
    const QString folder = shm.isValid() ? shm.path() : env.dataRoot();
    const QString path = folder + QStringLiteral("/results.dat");
    constexpr int kSaves = 20;
    constexpr int kLeastSweeps = 200;

    QStringList failures;
    std::atomic<bool> saving{true};
    std::thread saver([&] {
        for (int i = 0; i < kSaves; ++i) {
            QString error;
            if (!platform::writeFileAtomically(path, QByteArray(8 << 20, char('a' + i)), &error))
                failures.append(QStringLiteral("save %1: %2").arg(i).arg(error));
        }
        saving = false;
    });
    // A sweep may still remove a file in the instant between its creation and its writer's
    // lock; the writer then makes another, so only the saves' outcome tells.
    int sweeps = 0;
    while (saving || sweeps < kLeastSweeps) {
        platform::removeAtomicWriteLeftovers(folder);
        ++sweeps;
    }
    saver.join();

    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 saves failed, first: %3")
                                                .arg(failures.size())
                                                .arg(kSaves)
                                                .arg(failures.value(0))));
    QCOMPARE(TestEnv::readFile(path), QByteArray(8 << 20, char('a' + kSaves - 1)));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"results.dat"});
}

void TestAtomicFile::leftoverOfAnotherProcess_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("short name") << "Keywords.dat";
    // Names as long as the system takes (255 bytes): the temporary name must fit too.
    QTest::newRow("255 letters") << QString(251, u'a') + ".dat";
    QTest::newRow("two-byte characters") << QString(125, QChar(0xE9)) + ".dat";
    QTest::newRow("three-byte characters") << "x" + QString(83, QChar(0x65E5)) + ".dat";
    // A four-byte character spans the place where the temporary name cuts the name.
    QTest::newRow("four-byte character at the cut")
        << QString(234, u'a') + QString::fromUtf8("\xF0\x9F\x8C\xB1") + QString(13, u'b') + ".dat";
}

// A second process stopped in the middle of its save: the sweep leaves the file it writes;
// once that process is killed, the sweep removes it, and the file it was saving is whole.
void TestAtomicFile::leftoverOfAnotherProcess()
{
    QFETCH(QString, fileName);
    TestEnv env;
    const QString folder = env.path("shop");
    const QString path = folder + u'/' + fileName;
    QVERIFY(QFile::encodeName(fileName).size() <= 255);
    TestEnv::writeFile(path, "old");

    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kHeldWriteVariable, path);
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(writer.waitForStarted());
    while (!writer.canReadLine())
        QVERIFY2(writer.waitForReadyRead(30000), "the writer never reached its size limit");
    QCOMPARE(writer.readLine(), QByteArray("writing\n"));
    const QStringList held = leftoversIn(folder);
    QCOMPARE(held.size(), 1);
    QCOMPARE(QFileInfo(folder + u'/' + held[0]).size(), kHeldBytes);

    QCOMPARE(platform::removeAtomicWriteLeftovers(folder), 0);
    QCOMPARE(leftoversIn(folder), held);

    writer.kill();
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    QCOMPARE(platform::removeAtomicWriteLeftovers(folder), 1);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
    QCOMPARE(TestEnv::readFile(path), QByteArray("old"));

    QString error;
    QVERIFY2(platform::writeFileAtomically(path, "new", &error), qPrintable(error));
    QCOMPARE(TestEnv::readFile(path), QByteArray("new"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{fileName});
}

void TestAtomicFile::linkChains_data()
{
    // Links as "name>target", made in order inside a folder of their own; "@" in a target
    // stands for that folder's absolute path. The save goes to a.txt.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("end");   // the file that must get the new bytes
    QTest::addColumn<bool>("existing"); // whether it is there before the save
    QTest::addColumn<bool>("loops");    // whether the save must fail as a loop

    QTest::newRow("one link") << QStringList{"a.txt>c.txt"} << "c.txt" << true << false;
    QTest::newRow("two links, relative")
        << QStringList{"a.txt>b.txt", "b.txt>sub/c.txt"} << "sub/c.txt" << true << false;
    QTest::newRow("two links, absolute")
        << QStringList{"a.txt>@/b.txt", "b.txt>@/sub/c.txt"} << "sub/c.txt" << true << false;
    QTest::newRow("relative to the link's own folder")
        << QStringList{"a.txt>sub/b.txt", "sub/b.txt>c.txt"} << "sub/c.txt" << true << false;
    QTest::newRow("back up a folder")
        << QStringList{"a.txt>sub/b.txt", "sub/b.txt>../other/c.txt"} << "other/c.txt" << true << false;
    QTest::newRow("to a missing file")
        << QStringList{"a.txt>b.txt", "b.txt>new/c.txt"} << "new/c.txt" << false << false;
    QStringList forty;
    for (int i = 0; i < 40; ++i)
        forty.append(QStringLiteral("%1.txt>%2.txt")
                         .arg(i == 0 ? QStringLiteral("a") : QString::number(i))
                         .arg(i + 1));
    QTest::newRow("forty links") << forty << "40.txt" << true << false;
    QStringList fortyOne = forty;
    fortyOne.append(QStringLiteral("40.txt>41.txt"));
    QTest::newRow("forty-one links") << fortyOne << "41.txt" << true << true;
    QTest::newRow("loop") << QStringList{"a.txt>b.txt", "b.txt>sub/c.txt", "sub/c.txt>../a.txt"} << QString()
                          << false << true;
}

void TestAtomicFile::linkChains()
{
    QFETCH(QStringList, links);
    QFETCH(QString, end);
    QFETCH(bool, existing);
    QFETCH(bool, loops);
    TestEnv env;
    const QString folder = env.path("links");
    QVERIFY(QDir().mkpath(folder + "/sub"));
    // Where a relative target taken from the wrong folder would land.
    const QString decoy = folder + (end == "c.txt" ? "/sub/c.txt" : "/c.txt");
    TestEnv::writeFile(decoy, "decoy");
    if (existing) {
        TestEnv::writeFile(folder + u'/' + end, "old");
        QVERIFY(QFile::setPermissions(folder + u'/' + end, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ReadOther));
    }
    QMap<QString, QString> made;
    for (const QString& link : links) {
        const QString name = link.section(u'>', 0, 0);
        const QString target = link.section(u'>', 1).replace(u'@', folder);
        made.insert(name, target);
        QVERIFY(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(folder + u'/' + name).constData()) == 0);
    }
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    QString error;
    const bool saved = platform::writeFileAtomically(folder + "/a.txt", "new", &error);

    if (loops) {
        QVERIFY(!saved);
        QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ELOOP)));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        if (existing)
            QCOMPARE(TestEnv::readFile(folder + u'/' + end), QByteArray("old"));
    } else {
        QVERIFY2(saved, qPrintable(error));
        QCOMPARE(TestEnv::readFile(folder + u'/' + end), QByteArray("new"));
        QVERIFY(!QFileInfo(folder + u'/' + end).isSymLink());
        if (existing)
            QCOMPARE(int(modeOf(folder + u'/' + end)), 0604);
    }
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        const QString path = folder + u'/' + it.key();
        QVERIFY2(QFileInfo(path).isSymLink(), qPrintable(it.key() + " is no longer a link"));
        QCOMPARE(linkTarget(path), it.value());
    }
    QCOMPARE(TestEnv::readFile(decoy), QByteArray("decoy"));
    QCOMPARE(leftoversIn(folder), QStringList());
    QCOMPARE(leftoversIn(folder + "/sub"), QStringList());
}

// The installed hook sees each step of a whole-file write and of PlainFile before it is made,
// with the file the write is for, on the thread that makes it.
void TestAtomicFile::everyWriteStepPassesTheHook()
{
    struct Recorder : platform::WriteHook
    {
        QStringList steps;
        QList<std::thread::id> threads;
        void beforeWrite(Step step, const QString& path) override
        {
            static const char* const names[] = {"folder", "create", "write", "sync",
                                                "mode",   "rename", "remove"};
            steps.append(QLatin1String(names[int(step)]) + u' ' + QFileInfo(path).fileName());
            threads.append(std::this_thread::get_id());
        }
    } recorder;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("new/a.dat"));
    const QString plain = dir.filePath(QStringLiteral("b.dat"));
    platform::WriteHook::install(&recorder);
    bool written = false;
    std::thread writer([&] {
        platform::PlainFile out;
        written = platform::writeFileAtomically(file, {"x"}, nullptr,
                                                QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                  platform::writeFileAtomically(file, {"y"}, nullptr, {}, platform::Sync::Unsynced) &&
                  out.open(plain, platform::PlainFile::Mode::Append) && out.write({"z"}) && out.close() &&
                  platform::removeFileIfPresent(plain);
    });
    const std::thread::id writerId = writer.get_id();
    writer.join();
    platform::WriteHook::install(nullptr);
    QVERIFY(written);
    QCOMPARE(recorder.steps,
             (QStringList{"folder a.dat", "create a.dat", "write a.dat", "sync a.dat", "mode a.dat",
                          "rename a.dat", "sync a.dat", "create a.dat", "write a.dat", "mode a.dat",
                          "rename a.dat", "create b.dat", "write b.dat", "remove b.dat"}));
    for (const std::thread::id id : recorder.threads)
        QVERIFY(id == writerId);
    // Removed, it sees nothing more.
    QVERIFY(platform::writeFileAtomically(file, {"w"}));
    QCOMPARE(recorder.steps.size(), 14);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kHeldWriteVariable)) {
        QCoreApplication app(argc, argv);
        return writeHeld(qEnvironmentVariable(kHeldWriteVariable));
    }
    QCoreApplication app(argc, argv);
    TestAtomicFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atomicfile.moc"
