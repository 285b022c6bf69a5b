// Two starts of the built program with one program folder: the second ends and leaves the
// first's files alone, whatever session it was started from; a copy killed while it held the
// folder leaves a lock that the next start takes over; a start while a copy closes waits for
// its end and then runs.
#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "platform/AppPaths.h"
#include "support/CopySocket.h"
#include "support/ProcessSignals.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using testsupport::copyAnswers;
using testsupport::TestEnv;

class TestSingleCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartEnds();
    void startWhileClosingRunsOnceItHasEnded();
};

namespace {

// A copy of the program on the test's folders, started as the desktop starts it, or with
// the environment given.
class ProgramCopy
{
public:
    explicit ProgramCopy(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(ZO_PROGRAM), {});
    }
    ~ProgramCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess& process() { return m_process; }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Ends it as a crash or a kill does: nothing of its own runs.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

int runHeaders(const QByteArray& log)
{
    return int(log.count("Zenthal Orvanta - Version: "));
}

// The project "Shop" in the project list of a program that has run before.
void writeShop()
{
    testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
    Project shop;
    shop.setName(QStringLiteral("Shop"));
    shop.setEngines(QStringList{QStringLiteral("Bing (US)")});
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.shop.example"));
    shop.setAddresses(Project::AddressList{own});
    QVERIFY(shop.save());
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("1"), QStringLiteral("Shop"));
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QStringLiteral("1"));
}

} // namespace

void TestSingleCopy::secondStartEnds()
{
    TestEnv env;
    writeShop();
    const QString list = platform::dataFile(QStringLiteral("project.dat"));

    auto first = std::make_unique<ProgramCopy>();
    QTRY_VERIFY_WITH_TIMEOUT(copyAnswers(env.dataRoot()), 60000);
    QVERIFY(first->running());
    QTRY_COMPARE_WITH_TIMEOUT(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 1, 60000);
    const QByteArray listBefore = TestEnv::readFile(list);
    const QByteArray logBefore = TestEnv::readFile(platform::dataFile("Error.log"));

    // Started from another session: a runtime folder of its own.
    QTemporaryDir runtime;
    QProcessEnvironment elsewhere = QProcessEnvironment::systemEnvironment();
    elsewhere.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    ProgramCopy second(elsewhere);
    QVERIFY(second.process().waitForFinished(120000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(first->running());
    // The second copy began no run of its own: no run header, no file touched.
    QCOMPARE(TestEnv::readFile(platform::dataFile("Error.log")), logBefore);
    QCOMPARE(TestEnv::readFile(list), listBefore);

    // A killed copy leaves its lock: the next start takes the folder over and answers.
    first->kill();
    QVERIFY(QFileInfo::exists(env.path(QStringLiteral(".zenthal-orvanta.lock"))));
    ProgramCopy third;
    QTRY_VERIFY_WITH_TIMEOUT(copyAnswers(env.dataRoot()), 60000);
    QVERIFY(third.running());
    QTRY_COMPARE_WITH_TIMEOUT(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 2, 60000);
    // Started where no runtime folder is set (a shell over ssh).
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    bare.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    ProgramCopy fourth(bare);
    QVERIFY(fourth.process().waitForFinished(120000));
    QCOMPARE(fourth.process().exitCode(), 0);
    QVERIFY(third.running());
    QCOMPARE(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 2);
}

// The first copy ends on its session's end while its disk is slow: its unload waits on a
// write the test holds. A start meanwhile is not brought forward by the copy that closes: it
// waits, and runs as the folder's copy once the first has ended.
void TestSingleCopy::startWhileClosingRunsOnceItHasEnded()
{
    TestEnv env;
    writeShop();
    QTemporaryDir gateFolder;
    const QString gate = gateFolder.filePath(QStringLiteral("gate"));
    QProcessEnvironment slowDisk = QProcessEnvironment::systemEnvironment();
    slowDisk.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZO_HELD_WRITES));
    slowDisk.insert(QStringLiteral("ZO_HELD_WRITES_GATE"), gate);
    // A sanitizer build's runtime would rather come first.
    slowDisk.insert(QStringLiteral("ASAN_OPTIONS"), slowDisk.value(QStringLiteral("ASAN_OPTIONS")) +
                                                        QStringLiteral(":verify_asan_link_order=0"));
    ProgramCopy first(slowDisk);
    QTRY_VERIFY_WITH_TIMEOUT(copyAnswers(env.dataRoot()), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::catchesSignal(first.process().processId(), SIGTERM), 60000);

    TestEnv::writeFile(gate, QByteArray());
    ::kill(pid_t(first.process().processId()), SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(gate + QStringLiteral(".held")), 60000);

    ProgramCopy second;
    // The second start waits on its connection to the copy that closes.
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::connectionsToCopy(env.dataRoot()), 1, 60000);
    QVERIFY(second.running());
    QVERIFY(first.running());
    QCOMPARE(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 1);

    QVERIFY(QFile::remove(gate));
    QVERIFY(first.process().waitForFinished(120000));
    QCOMPARE(first.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.process().exitCode(), 0);
    // The second runs as the folder's copy: its own run in the log, and it answers.
    QTRY_COMPARE_WITH_TIMEOUT(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 2, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(copyAnswers(env.dataRoot()), 60000);
    QVERIFY(second.running());
}

QTEST_MAIN(TestSingleCopy)
#include "tst_singlecopy.moc"
