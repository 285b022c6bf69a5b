#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <thread>

using platform::SingleInstance;

// One running copy per folder: the copy holding a folder's lock answers a later start, which
// then ends; a holder that does not answer is told apart; the lock of a killed holder is
// taken over.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void laterStartBringsHolderForward();
    void holderThatDoesNotAnswer();
    void killedHoldersLockTakenOver();
};

namespace {

const char kHoldVariable[] = "ZO_HOLD_FOLDER";

// A later start, run on a thread of its own while the holder's thread answers.
SingleInstance::Outcome startOnThread(const QString& folder)
{
    std::atomic<int> outcome{-1};
    std::thread later([&] {
        SingleInstance instance(folder);
        outcome = int(instance.start());
    });
    // The holder's answer needs this thread's event loop.
    while (outcome == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    later.join();
    return SingleInstance::Outcome(outcome.load());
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

    // The holder's socket is gone (removed by hand): nothing to ask.
    QLocalServer::removeServer(SingleInstance::serverName(folder.path()));
    SingleInstance again(folder.path());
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kHoldVariable))
        return holdFolder(qEnvironmentVariable(kHoldVariable));
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
