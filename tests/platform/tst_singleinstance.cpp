#include "platform/FolderLock.h"
#include "platform/SingleInstance.h"
#include "support/CopySocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <thread>

#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SingleInstance;

// One running copy per folder: the copy holding a folder's lock answers a later start, which
// then ends; a holder that does not answer is told apart; the lock of a killed holder is
// taken over; a later start waits for a holder that is closing, and then holds the folder;
// another user neither asks nor answers.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterStartBringsHolderForward();
    void holderThatDoesNotAnswer();
    void killedHoldersLockTakenOver();
    void closingHolderIsWaitedFor();
    void closingHolderThatDoesNotEnd();
    void otherUserNeitherAsksNorAnswers();
};

namespace {

const char kHoldVariable[] = "ZO_HOLD_FOLDER";

// A later start, run on a thread of its own while the holder's thread answers. The start
// that holds the folder then is kept, handed over to this thread.
SingleInstance::Outcome startOnThread(const QString& folder, const SingleInstance::Waits& waits = {},
                                      std::unique_ptr<SingleInstance>* kept = nullptr)
{
    std::atomic<int> outcome{-1};
    QThread* const testThread = QThread::currentThread();
    std::thread later([&] {
        auto instance = std::make_unique<SingleInstance>(folder);
        instance->setWaits(waits);
        const SingleInstance::Outcome result = instance->start();
        if (kept && result == SingleInstance::Outcome::First) {
            instance->moveToThread(testThread);
            *kept = std::move(instance);
        }
        outcome = int(result);
    });
    // The holder's answer needs this thread's event loop.
    while (outcome == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    later.join();
    return SingleInstance::Outcome(outcome.load());
}

// In a child process of another user (nobody): does what the function says and returns its
// exit status. The child makes only system calls.
int asOtherUser(const std::function<int()>& what)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(100);
        ::_exit(what());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

sockaddr_un abstractAddress(const QString& name, socklen_t* size)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = name.toUtf8();
    memcpy(address.sun_path + 1, bytes.constData(), size_t(bytes.size()));
    *size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(bytes.size()));
    return address;
}

// Waits up to ms for fd to be readable; true when it is.
bool readable(int fd, int ms)
{
    pollfd wait{fd, POLLIN, 0};
    return ::poll(&wait, 1, ms) > 0;
}

// The child process: takes the folder, says so, then waits to be killed.
int holdFolder(const QString& folder)
{
    SingleInstance instance(folder);
    if (instance.start() != SingleInstance::Outcome::First)
        return 2;
    std::puts("held");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

} // namespace

void TestSingleInstance::laterStartBringsHolderForward()
{
    QTemporaryDir folder;
    auto first = std::make_unique<SingleInstance>(folder.path());
    QCOMPARE(first->start(), SingleInstance::Outcome::First);
    QVERIFY(QFileInfo::exists(first->lockFileName()));
    QSignalSpy asked(first.get(), &SingleInstance::activationRequested);

    QCOMPARE(startOnThread(folder.path()), SingleInstance::Outcome::Activated);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(startOnThread(folder.path()), SingleInstance::Outcome::Activated);
    QCOMPARE(asked.count(), 2);

    // The same folder by another spelling is the same folder.
    QCOMPARE(startOnThread(folder.path() + QStringLiteral("/./")), SingleInstance::Outcome::Activated);
    QCOMPARE(asked.count(), 3);

    // Once the holder ends, the next start holds the folder.
    first.reset();
    SingleInstance next(folder.path());
    QCOMPARE(next.start(), SingleInstance::Outcome::First);
}

void TestSingleInstance::holderThatDoesNotAnswer()
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    // The holder's thread is busy: the question waits unanswered.
    SingleInstance later(folder.path());
    later.setWaits({200, 200});
    QCOMPARE(later.start(), SingleInstance::Outcome::Unreachable);

    // A copy that holds the lock but whose socket is not there: nothing to ask.
    QTemporaryDir other;
    platform::FolderLock held(QDir(other.path()).filePath(QStringLiteral(".zenthal-orvanta.lock")));
    QCOMPARE(held.tryLock(), platform::FolderLock::State::Held);
    SingleInstance again(other.path());
    again.setWaits({200, 200});
    QCOMPARE(again.start(), SingleInstance::Outcome::Unreachable);
    QCOMPARE(asked.count(), 0);
}

void TestSingleInstance::killedHoldersLockTakenOver()
{
    QTemporaryDir folder;
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kHoldVariable), folder.path());
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(holder.waitForStarted());
    while (!holder.canReadLine())
        QVERIFY2(holder.waitForReadyRead(60000), "the holder never took the folder");
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    holder.kill();
    QVERIFY(holder.waitForFinished());
    QVERIFY(QFileInfo::exists(QDir(folder.path()).filePath(QStringLiteral(".zenthal-orvanta.lock"))));

    // Its lock and its socket are left; the next start takes both over and answers.
    SingleInstance next(folder.path());
    QCOMPARE(next.start(), SingleInstance::Outcome::First);
    QSignalSpy asked(&next, &SingleInstance::activationRequested);
    QCOMPARE(startOnThread(folder.path()), SingleInstance::Outcome::Activated);
    QCOMPARE(asked.count(), 1);
}

// A holder that is closing (Exit confirmed) is not brought forward: the later start waits
// on its connection until the holder has let go of the folder, then holds it and answers.
void TestSingleInstance::closingHolderIsWaitedFor()
{
    QTemporaryDir folder;
    auto first = std::make_unique<SingleInstance>(folder.path());
    QCOMPARE(first->start(), SingleInstance::Outcome::First);
    QSignalSpy asked(first.get(), &SingleInstance::activationRequested);
    first->setClosing();

    std::atomic<int> outcome{-1};
    std::unique_ptr<SingleInstance> next;
    std::thread later([&] {
        auto instance = std::make_unique<SingleInstance>(folder.path());
        const SingleInstance::Outcome result = instance->start();
        instance->moveToThread(QCoreApplication::instance()->thread());
        next = std::move(instance);
        outcome = int(result);
    });
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::connectionsToCopy(folder.path()), 1, 60000);
    QCOMPARE(outcome.load(), -1);
    first.reset();
    QTRY_VERIFY_WITH_TIMEOUT(outcome != -1, 60000);
    later.join();
    QCOMPARE(SingleInstance::Outcome(outcome.load()), SingleInstance::Outcome::First);
    QCOMPARE(asked.count(), 0);

    // It answers the next start as the holder.
    QSignalSpy askedNext(next.get(), &SingleInstance::activationRequested);
    QCOMPARE(startOnThread(folder.path()), SingleInstance::Outcome::Activated);
    QCOMPARE(askedNext.count(), 1);
}

void TestSingleInstance::closingHolderThatDoesNotEnd()
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    first.setClosing();
    SingleInstance::Waits waits;
    waits.closingMs = 200;
    QCOMPARE(startOnThread(folder.path(), waits), SingleInstance::Outcome::StillClosing);
    QCOMPARE(asked.count(), 0);
    // The folder stays the closing holder's.
    QVERIFY(QFileInfo::exists(first.lockFileName()));
}

// The socket's name can be reached by anyone: another user's question is not answered, and
// another user's process that listens under the name is not taken for the holder.
void TestSingleInstance::otherUserNeitherAsksNorAnswers()
{
    if (::geteuid() != 0)
        QSKIP("another user's process is made as root");
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    QCOMPARE(first.start(), SingleInstance::Outcome::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    socklen_t size = 0;
    const sockaddr_un holder = abstractAddress(SingleInstance::serverName(folder.path()), &size);
    // 0: closed without an answer; 1: answered; 2: no answer, left open; 3: not reached.
    const int question = asOtherUser([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&holder), size) != 0)
            return 3;
        // Refused at once, the connection may be gone before the question is written.
        if (::send(fd, "show\n", 5, MSG_NOSIGNAL) != 5)
            return 0;
        if (!readable(fd, 10000))
            return 2;
        char answer;
        return ::read(fd, &answer, 1) > 0 ? 1 : 0;
    });
    QCOMPARE(question, 0);
    QCOMPARE(startOnThread(folder.path()), SingleInstance::Outcome::Activated);
    QCOMPARE(asked.count(), 1);

    // A folder whose holder has no socket, and another user listening under its name.
    QTemporaryDir other;
    platform::FolderLock held(QDir(other.path()).filePath(QStringLiteral(".zenthal-orvanta.lock")));
    QCOMPARE(held.tryLock(), platform::FolderLock::State::Held);
    const sockaddr_un squatted = abstractAddress(SingleInstance::serverName(other.path()), &size);
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        if (::setresuid(65534, 65534, 65534) != 0)
            ::_exit(100);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&squatted), size) != 0 || ::listen(fd, 4) != 0)
            ::_exit(101);
        (void)::write(ready[1], "r", 1);
        for (;;) {
            const int asker = ::accept(fd, nullptr, nullptr);
            char request[16];
            (void)::read(asker, request, sizeof request);
            (void)::send(asker, "shown\n", 6, MSG_NOSIGNAL);
        }
    }
    ::close(ready[1]);
    char signal = 0;
    QCOMPARE(::read(ready[0], &signal, 1), ssize_t(1));
    ::close(ready[0]);
    SingleInstance later(other.path());
    later.setWaits({2000, 2000});
    const SingleInstance::Outcome outcome = later.start();
    ::kill(squatter, SIGKILL);
    ::waitpid(squatter, nullptr, 0);
    QCOMPARE(outcome, SingleInstance::Outcome::Unreachable);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kHoldVariable))
        return holdFolder(qEnvironmentVariable(kHoldVariable));
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
