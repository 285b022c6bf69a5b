#include "platform/AtomicFile.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using testsupport::TestEnv;

// A whole-file write and the sweep of the leftovers of killed writers, side by side: in two
// threads, and in two processes (a second running copy of the program sweeps at its start).
class TestAtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesDuringSweeps();
    void leftoverOfAnotherProcess();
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
    int sweeps = 0;
    int removed = 0;
    while (saving || sweeps < kLeastSweeps) {
        removed += platform::removeAtomicWriteLeftovers(folder);
        ++sweeps;
    }
    saver.join();

    QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 of %2 saves failed, first: %3")
                                                .arg(failures.size())
                                                .arg(kSaves)
                                                .arg(failures.value(0))));
    QCOMPARE(removed, 0);
    QCOMPARE(TestEnv::readFile(path), QByteArray(8 << 20, char('a' + kSaves - 1)));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"results.dat"});
}

// A second process stopped in the middle of its save: the sweep leaves the file it writes;
// once that process is killed, the sweep removes it, and the file it was saving is whole.
void TestAtomicFile::leftoverOfAnotherProcess()
{
    TestEnv env;
    const QString folder = env.path("shop");
    const QString path = folder + QStringLiteral("/Keywords.dat");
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
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Keywords.dat"});
    QCOMPARE(TestEnv::readFile(path), QByteArray("old"));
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
