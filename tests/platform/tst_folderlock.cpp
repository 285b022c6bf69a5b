#include "platform/FolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <latch>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::FolderLock;

// The folder's lock file taken over by starts at once: of several starts that find the lock
// of a copy that has gone, one takes the folder and every other finds it running, with
// native locks or without.
class TestFolderLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAtOnceTakeOverOnce_data();
    void startsAtOnceTakeOverOnce();
};

namespace {

int refuseNativeLocks(int, int)
{
    errno = ENOLCK;
    return -1;
}

// The lock of a copy that has gone: this process's number on this machine in this boot, with
// a start time no process of this boot has.
QByteArray goneCopysLock()
{
    return QByteArray::number(::getpid()) + "\nzenthal-orvanta\n" + QSysInfo::machineHostName().toUtf8() +
           '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + "\n0\n";
}

} // namespace

void TestFolderLock::startsAtOnceTakeOverOnce_data()
{
    QTest::addColumn<bool>("nativeLocks");
    QTest::newRow("native locks") << true;
    QTest::newRow("native locks refused") << false;
}

void TestFolderLock::startsAtOnceTakeOverOnce()
{
    QFETCH(bool, nativeLocks);
    FolderLock::setNativeLockForTest(nativeLocks ? nullptr : refuseNativeLocks);
    QTemporaryDir folder;
    const QString name = QDir(folder.path()).filePath(QStringLiteral(".zenthal-orvanta.lock"));
    constexpr int starts = 8;
    for (int round = 0; round < 30; ++round) {
        QFile left(name);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.write(goneCopysLock());
        left.close();

        std::vector<std::unique_ptr<FolderLock>> locks;
        for (int i = 0; i < starts; ++i)
            locks.push_back(std::make_unique<FolderLock>(name));
        std::vector<FolderLock::State> states(starts);
        std::latch ready(starts);
        std::vector<std::thread> threads;
        for (int i = 0; i < starts; ++i)
            threads.emplace_back([&, i] {
                ready.arrive_and_wait();
                states[size_t(i)] = locks[size_t(i)]->tryLock();
            });
        for (std::thread& thread : threads)
            thread.join();

        QCOMPARE(std::count(states.begin(), states.end(), FolderLock::State::Held), 1);
        QCOMPARE(std::count(states.begin(), states.end(), FolderLock::State::Running), starts - 1);
        // The lock there is the new holder's, and nothing of the old one is left beside it.
        QFile taken(name);
        QVERIFY(taken.open(QIODevice::ReadOnly));
        const QByteArray text = taken.readAll();
        QVERIFY(text.startsWith(QByteArray::number(::getpid()) + '\n'));
        QVERIFY(!text.endsWith("\n0\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{".zenthal-orvanta.lock"});
        locks.clear();
        QVERIFY(!QFileInfo::exists(name));
    }
    FolderLock::setNativeLockForTest(nullptr);
}

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"
