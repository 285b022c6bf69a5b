// Two starts of the built program with one program folder: the second ends and leaves the
// first's files alone; a copy killed while it held the folder leaves a lock that the next
// start takes over.
#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "platform/AppPaths.h"
#include "platform/SingleInstance.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QLocalSocket>
#include <QProcess>
#include <QTest>

using testsupport::TestEnv;

class TestSingleCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondStartEnds();
};

namespace {

// A copy of the program on the test's folders, started as the desktop starts it.
class ProgramCopy
{
public:
    ProgramCopy()
    {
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

// Whether a copy answers on the folder's socket (a bare connection asks it nothing).
bool answering(const QString& folder)
{
    QLocalSocket socket;
    socket.connectToServer(platform::SingleInstance::serverName(folder));
    return socket.waitForConnected(1000);
}

int runHeaders(const QByteArray& log)
{
    return int(log.count("Zenthal Orvanta - Version: "));
}

} // namespace

void TestSingleCopy::secondStartEnds()
{
    TestEnv env;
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

    auto first = std::make_unique<ProgramCopy>();
    QTRY_VERIFY_WITH_TIMEOUT(answering(env.dataRoot()), 60000);
    QVERIFY(first->running());
    QTRY_COMPARE_WITH_TIMEOUT(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 1, 60000);
    const QByteArray listBefore = TestEnv::readFile(list);
    const QByteArray logBefore = TestEnv::readFile(platform::dataFile("Error.log"));

    ProgramCopy second;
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
    QTRY_VERIFY_WITH_TIMEOUT(answering(env.dataRoot()), 60000);
    QVERIFY(third.running());
    QTRY_COMPARE_WITH_TIMEOUT(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 2, 60000);
    ProgramCopy fourth;
    QVERIFY(fourth.process().waitForFinished(120000));
    QCOMPARE(fourth.process().exitCode(), 0);
    QVERIFY(third.running());
    QCOMPARE(runHeaders(TestEnv::readFile(platform::dataFile("Error.log"))), 2);
}

QTEST_MAIN(TestSingleCopy)
#include "tst_singlecopy.moc"
