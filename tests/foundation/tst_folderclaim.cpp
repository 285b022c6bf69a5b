// The program folder claimed at start where a lock file is there already, on a file system
// that refuses native locks: the lock of a copy that has gone is taken over and the program
// runs; otherwise the start ends, and the user is told what holds the folder.
#include "foundation/DataFolderStart.h"
#include "foundation/Startup.h"
#include "platform/AppPaths.h"
#include "platform/FolderLock.h"
#include "platform/SingleInstance.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using platform::SingleInstance;
using testsupport::TestEnv;

namespace {

// The child run of this executable reads these variables in main(): the folder to hold, and
// whether it should mark itself as closing.
const char kHoldVariable[] = "ZO_HOLD_FOLDER";
const char kClosingVariable[] = "ZO_HOLD_CLOSING";

// A native lock hook that fails every call with ENOLCK, so FolderLock has to rely on the lock file
// alone.
int refuseNativeLocks(int, int)
{
    errno = ENOLCK;
    return -1;
}

// The child process: a copy that holds the folder where native locks are refused. Says
// "held", then "forward" whenever a later start brings it forward; a closing one never ends.
int holdFolder(const QString& folder, bool closing)
{
    // Installed again here because the child is a separate process, and the hook set by the test
    // does not reach it.
    platform::FolderLock::setNativeLockForTest(refuseNativeLocks);
    SingleInstance instance(folder);
    // The child exits with code 2 if it is not the first copy, and then it never prints "held".
    if (instance.start() != SingleInstance::Outcome::First)
        return 2;
    if (closing)
        instance.setClosing();
    // Each activation request from a later start prints "forward" and flushes at once, so that
    // cameForward() in the parent can read it.
    QObject::connect(&instance, &SingleInstance::activationRequested, [] {
        std::puts("forward");
        std::fflush(stdout);
    });
    std::puts("held");
    std::fflush(stdout);
    // Runs the event loop until the parent kills the process; nothing in this function quits it.
    return QCoreApplication::exec();
}

class HoldingCopy
{
public:
    // Starts this same executable with kHoldVariable set, so its main() runs holdFolder() instead
    // of the tests.
    HoldingCopy(const QString& folder, bool closing)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kHoldVariable), folder);
        if (closing)
            environment.insert(QString::fromLatin1(kClosingVariable), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~HoldingCopy() { kill(); }
    // Waits up to 60 s for each chunk of output until a whole line is there, and is true only when
    // that line is "held". A child that exits without printing makes the wait fail and returns
    // false.
    bool held()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return false;
        return m_process.readLine() == "held\n";
    }
    // Gives the child up to one second to print, then searches all the output read so far.
    bool cameForward()
    {
        m_process.waitForReadyRead(1000);
        return m_process.readAll().contains("forward\n");
    }
    // Ends it as a crash does: its lock stays.
    void kill()
    {
        // Nothing to do if the process already ended, so the destructor is harmless after an
        // explicit kill().
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// The start time of this process, as its lock names it.
QByteArray ownStartTime()
{
    // Reads the process's own stat line from /proc, which exists on Linux; if it cannot be opened,
    // the result is empty.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name in parentheses may contain spaces, so the fields are counted from after the
    // last ')'. Index 19 from there is field 22 of the whole line, the start time.
    return text.mid(text.lastIndexOf(')') + 1).simplified().split(' ').value(19);
}

QByteArray lockText(const QList<QByteArray>& lines)
{
    // One field per line, with a final newline, the layout used for the lock files written by
    // hand.
    return lines.join('\n') + '\n';
}

// Runs as another user (nobody) while it lives; the folder is that user's own, and the
// test's folders above it are open to it.
class AsOtherUser
{
public:
    explicit AsOtherUser(const QString& folder)
    {
        // Opens each folder above the data folder, up to but not including the temp folder, with
        // mode 0755 so that the other user can reach the data folder.
        for (QDir dir(folder); dir.cdUp() && dir.path() != QDir::tempPath();)
            ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        ::chown(QFile::encodeName(folder).constData(), kUser, kUser);
        // Hands the data folder to the other user, then changes only the effective uid. The real
        // uid stays root, which is what lets the destructor switch back with seteuid(0).
        m_switched = ::seteuid(kUser) == 0;
    }
    ~AsOtherUser()
    {
        if (m_switched)
            (void)::seteuid(0);
    }
    bool switched() const { return m_switched; }
    static constexpr uid_t kUser = 65534;

private:
    bool m_switched = false;
};

// What is left in the folder before the claim. The first three values come from a real holding
// child; the others from a lock file written by hand in some shape.
enum Left {
    KilledCopy,
    LiveCopy,
    ClosingCopy,
    ReusedNumber,
    EarlierBoot,
    EarlierVersion,
    CutShort,
    OtherUsersGone,
    OtherUsersUnreadable,
    OtherMachine,
};

} // namespace

class TestFolderClaim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leftLock_data();
    void leftLock();
};

void TestFolderClaim::leftLock_data()
{
    // message holds {folder} and {lock} placeholders for the paths; it is empty when no message
    // may be shown.
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("message");
    const QString none;
    QTest::newRow("a killed copy's") << int(KilledCopy) << true << none;
    QTest::newRow("a running copy's: it comes forward") << int(LiveCopy) << false << none;
    QTest::newRow("a closing copy's that does not end")
        << int(ClosingCopy) << false
        << "Zenthal Orvanta is closing with the program folder {folder} and has not ended yet. Start the "
           "program again once it has ended.";
    QTest::newRow("its process number now another process's") << int(ReusedNumber) << true << none;
    QTest::newRow("written in an earlier boot") << int(EarlierBoot) << true << none;
    QTest::newRow("an earlier version's, its copy gone") << int(EarlierVersion) << true << none;
    QTest::newRow("cut short by a power cut") << int(CutShort) << true << none;
    QTest::newRow("another user's, its copy gone") << int(OtherUsersGone) << true << none;
    QTest::newRow("another user's that cannot be read")
        << int(OtherUsersUnreadable) << false
        << "The program folder {folder} is locked by the file {lock}, which cannot be taken over: "
           "Permission denied. If Zenthal Orvanta is not running with this folder, delete {lock} and start "
           "the program again.";
    QTest::newRow("another machine's")
        << int(OtherMachine) << false
        << "Zenthal Orvanta is running on the computer build-07 with the program folder {folder}, or it "
           "ended there without removing its lock file {lock}. Close it there, or delete {lock} if it no "
           "longer runs there, and start the program again.";
}

void TestFolderClaim::leftLock()
{
    QFETCH(int, left);
    QFETCH(bool, runs);
    QFETCH(QString, message);
    const bool otherUser = left == OtherUsersGone || left == OtherUsersUnreadable;
    // Changing a file's owner and switching the effective uid both need root, so these rows run
    // only as root.
    if (otherUser && ::geteuid() != 0)
        QSKIP("a file of another user is made as root");
    TestEnv env;
    const QString folder = platform::dataRoot();
    const QString lock = QDir(folder).filePath(QStringLiteral(".zenthal-orvanta.lock"));
    // Native locks are refused in this process too, so the claim goes through the lock-file path
    // just as the child did.
    platform::FolderLock::setNativeLockForTest(refuseNativeLocks);

    // Values of this process and machine; the rows below mix them with foreign ones so that only
    // one detail marks the lock as stale or foreign.
    const QByteArray pid = QByteArray::number(::getpid());
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray machine = QSysInfo::machineUniqueId();
    const QByteArray boot = QSysInfo::bootUniqueId();
    std::unique_ptr<HoldingCopy> copy;
    switch (Left(left)) {
    case KilledCopy:
    case LiveCopy:
    case ClosingCopy:
        copy = std::make_unique<HoldingCopy>(folder, left == ClosingCopy);
        QVERIFY(copy->held());
        if (left == KilledCopy)
            copy->kill();
        break;
    // With this process's own pid, a live process, but a start time of "0" that is not its own,
    // the lock must still count as left behind.
    case ReusedNumber:
    case OtherUsersGone:
    case OtherUsersUnreadable:
        TestEnv::writeFile(lock, lockText({pid, "zenthal-orvanta", host, machine, boot, "0"}));
        break;
    // The pid and start time match this process, but the boot id does not, so the match alone does
    // not make the lock live.
    case EarlierBoot:
        TestEnv::writeFile(lock, lockText({pid, "zenthal-orvanta", host, machine,
                                           "5b0c6a2e-71d4-4f0e-9a55-0c2a3e9d1f60", ownStartTime()}));
        break;
    // Five fields, with no start time at all.
    case EarlierVersion:
        TestEnv::writeFile(lock, lockText({pid, "zenthal-orvanta", host, machine, boot}));
        break;
    case CutShort:
        TestEnv::writeFile(lock, QByteArray());
        break;
    // Host, machine and boot ids that all differ from this machine's; the expected message names
    // the host from the file.
    case OtherMachine:
        TestEnv::writeFile(
            lock, lockText({"4242", "zenthal-orvanta", "build-07", "0123456789abcdef0123456789abcdef",
                            "d9c1f0aa-3b7e-4c55-8e0f-6a1b2c3d4e5f", "81234"}));
        break;
    }
    // The lock is given to a uid that is neither root nor the switched user. Mode 0644 lets the
    // switched user read it; 0600 does not, which gives the "Permission denied" in that row's
    // message.
    if (otherUser) {
        QCOMPARE(::chown(QFile::encodeName(lock).constData(), 12345, 12345), 0);
        QCOMPARE(::chmod(QFile::encodeName(lock).constData(), left == OtherUsersGone ? 0644 : 0600), 0);
    }
    // Kept so that a refused claim can be checked to leave the lock unchanged byte for byte.
    const QByteArray leftText = TestEnv::readFile(lock);

    std::unique_ptr<SingleInstance> claim;
    int status = -1;
    {
        // AsOtherUser lives only inside this block, so the uid switches back before the checks.
        std::unique_ptr<AsOtherUser> user;
        if (otherUser) {
            user = std::make_unique<AsOtherUser>(folder);
            QVERIFY(user->switched());
        }
        SingleInstance::Waits waits;
        // Limits to 300 ms the wait for a closing copy to end, so the closing row fails quickly.
        waits.closingMs = 300;
        claim = startup::claimDataFolder(status, waits);
    }
    platform::FolderLock::setNativeLockForTest(nullptr);

    QCOMPARE(bool(claim), runs);
    // A successful claim leaves status at its initial -1 and shows no message.
    if (runs) {
        QCOMPARE(status, -1);
        QVERIFY(env.messages().shown.isEmpty());
        // The lock is this copy's now, and nothing of the old one is left beside it.
        const QByteArray text = TestEnv::readFile(lock);
        // The lock was rewritten for this process: it starts with this pid and ends with this
        // process's start time.
        QVERIFY2(text.startsWith(pid + '\n') && text.endsWith('\n' + ownStartTime() + '\n'),
                 text.constData());
        // Exactly one lock file is left, with nothing beside it under a longer name.
        QCOMPARE(
            QDir(folder).entryList({QStringLiteral(".zenthal-orvanta.lock*")}, QDir::Files | QDir::Hidden),
            QStringList{".zenthal-orvanta.lock"});
        // Releasing the claimed instance removes its lock file.
        claim.reset();
        QVERIFY(!QFileInfo::exists(lock));
        return;
    }
    QCOMPARE(TestEnv::readFile(lock), leftText);
    // With no message, only the live-copy row is left: status 0, and the running copy must have
    // been brought forward.
    if (message.isEmpty()) {
        QCOMPARE(status, 0);
        QVERIFY(env.messages().shown.isEmpty());
        QVERIFY(copy->cameForward());
        return;
    }
    // Status 1, and exactly one exclamation-style message whose placeholders are filled with the
    // real folder and lock paths.
    QCOMPARE(status, 1);
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Zenthal Orvanta"));
    QCOMPARE(env.messages().shown[0].style, platform::mb::Exclamation);
    QCOMPARE(
        env.messages().shown[0].text,
        QString(message).replace(QStringLiteral("{folder}"), folder).replace(QStringLiteral("{lock}"), lock));
}

// One executable serves both as the test runner and, when kHoldVariable is set, as the child that
// holds the folder.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kHoldVariable))
        return holdFolder(qEnvironmentVariable(kHoldVariable), qEnvironmentVariableIsSet(kClosingVariable));
    TestFolderClaim test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderclaim.moc"
