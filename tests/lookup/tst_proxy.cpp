/*
 * Runs page requests through a local tinyproxy, once through ConnectionPool and once through
 * PageFetcher. The checks are that the access type, proxy host, port and proxy user settings
 * decide whether a request goes through the proxy, whether it reaches the FakeSearchEngine server,
 * and what text comes back. Two proxies start once for all tests, one open and one asking for
 * basic authentication. Each row writes its settings into a fresh TestEnv before the request.
 */
#include "lookup/ConnectionPool.h"
#include "lookup/PageFetcher.h"
#include "support/FakeSearchEngine.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"
#include "support/TinyProxy.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;
using testsupport::TinyProxy;

namespace {

// Keeps each page the fetcher hands back, with its status, so the test can wait on their count.
class RecordingOwner : public PageFetcher::Owner
{
public:
    void pageFetched(int status, const QString& page) override { results.append({status, page}); }
    void setDisconnected(bool) override {}
    QList<std::pair<int, QString>> results;
};

// The name and password the closed proxy accepts; the password must never show in the log.
const QString kUser = QStringLiteral("zo-user");
const QString kPassword = QStringLiteral("pr0xy-s3cret");

} // namespace

// Requests through a real proxy (tinyproxy on loopback), as the settings ask for.
class TestProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Skips every test when tinyproxy is missing; otherwise both proxies must run before any row
    // starts.
    void initTestCase();
    void cleanupTestCase();
    void accessType_data();
    void accessType();
    void fetcherFollowsChangedSettings();

private:
    std::unique_ptr<TinyProxy> m_open;   // no authentication
    std::unique_ptr<TinyProxy> m_closed; // basic authentication
};

void TestProxy::initTestCase()
{
    if (!TinyProxy::available())
        QSKIP("tinyproxy is not installed (scripts/deps.sh installs it)");
    m_open = std::make_unique<TinyProxy>();
    QVERIFY2(m_open->isRunning(), qPrintable(m_open->error()));
    m_closed = std::make_unique<TinyProxy>(kUser, kPassword);
    QVERIFY2(m_closed->isRunning(), qPrintable(m_closed->error()));
}

// Releases both proxies once all tests have run.
void TestProxy::cleanupTestCase()
{
    m_open.reset();
    m_closed.reset();
}

// Every row runs twice, through the pool and through the fetcher; throughProxy expects a Via
// header from the proxy, and reachesServer expects the fake engine to get the request.
void TestProxy::accessType_data()
{
    QTest::addColumn<bool>("pool");
    QTest::addColumn<QString>("accessType");
    QTest::addColumn<bool>("authProxy");
    QTest::addColumn<QString>("proxyHost");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("throughProxy");
    QTest::addColumn<bool>("reachesServer");

    for (const bool pool : {true, false}) {
        const char* who = pool ? "pool" : "fetcher";
        QTest::addRow("%s: type 2 through the proxy", who) << pool << "2" << false << "127.0.0.1"
                                                           << ""
                                                           << "" << true << true;
        // The host is written with blanks around it and must still be used.
        QTest::addRow("%s: type 2 with user and password", who)
            << pool << "2" << true << " 127.0.0.1 " << kUser << kPassword << true << true;
        QTest::addRow("%s: type 2 with a wrong password", who)
            << pool << "2" << true << "127.0.0.1" << kUser << "wrong" << true << false;
        // A user name without a password gets no further than the proxy, just like a wrong
        // password.
        QTest::addRow("%s: type 2 with a user name only", who)
            << pool << "2" << true << "127.0.0.1" << kUser << "" << true << false;
        // Access type 2 with no host falls back to a direct request.
        QTest::addRow("%s: type 2 without a proxy host", who) << pool << "2" << false << ""
                                                              << ""
                                                              << "" << false << true;
        // Access type 1 goes direct even though a proxy host is set.
        QTest::addRow("%s: type 1 with a proxy host", who) << pool << "1" << false << "127.0.0.1"
                                                           << ""
                                                           << "" << false << true;
    }
}

void TestProxy::accessType()
{
    QFETCH(bool, pool);
    QFETCH(QString, accessType);
    QFETCH(bool, authProxy);
    QFETCH(QString, proxyHost);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, throughProxy);
    QFETCH(bool, reachesServer);

    TestEnv env;
    TinyProxy& proxy = authProxy ? *m_closed : *m_open;
    testsupport::setPreference(QStringLiteral("AccessType"), accessType);
    testsupport::setPreference(QStringLiteral("Proxy"), proxyHost);
    // The port is always the chosen proxy's, so only the access type and host decide whether it is
    // used.
    testsupport::setPreference(QStringLiteral("Port"), QString::number(proxy.port()));
    testsupport::setPreference(QStringLiteral("Auth_Username"), user);
    testsupport::setProxyPassword(password);
    testsupport::setPreference(QStringLiteral("TimeOut"), QStringLiteral("5"));

    FakeSearchEngine engine;
    engine.route("/search", FakeReply::page("results"));
    const QString url = engine.url("/search?q=proxy+test");
    QString text;
    if (pool) {
        ConnectionPool pool;
        pool.setConnectionCount(1);
        pool.open();
        QSignalSpy completed(&pool, &ConnectionPool::completed);
        pool.start(1, url, QStringLiteral("GET"));
        QVERIFY(completed.wait(8000));
        // The completed signal carries the status at index 1 and the page at index 2.
        const int status = completed.at(0).at(1).toInt();
        // A refusal by the proxy is a failure, never a page.
        text = status == ConnectionPool::StatusOk ? completed.at(0).at(2).toString() : QString();
        if (reachesServer)
            QCOMPARE(status, ConnectionPool::StatusOk);
        else
            QVERIFY(status == ConnectionPool::StatusHttpError ||
                    status == ConnectionPool::StatusConnectError);
    } else {
        // The fetcher reports through its owner; on a refusal the text it hands back must be
        // empty.
        PageFetcher fetcher;
        RecordingOwner owner;
        fetcher.setOwner(&owner);
        fetcher.fetch(url);
        QTRY_COMPARE_WITH_TIMEOUT(owner.results.size(), 1, 8000);
        text = owner.results.at(0).second;
    }

    QCOMPARE(text, reachesServer ? QStringLiteral("results") : QString());
    if (reachesServer) {
        QVERIFY(engine.requestCount() >= 1);
        const QByteArray via = engine.lastRequest().header("Via");
        // tinyproxy adds a Via header naming itself, which tells a proxied request from a direct
        // one.
        QCOMPARE(via.contains("tinyproxy"), throughProxy);
        // The credentials stay at the proxy and never reach the server.
        QCOMPARE(engine.lastRequest().header("Proxy-Authorization"), QByteArray()); // not passed on
    } else {
        QCOMPARE(engine.requestCount(), 0); // the proxy turned it away
    }
    // No row may write the proxy password into the log.
    QVERIFY(!env.log().contains(kPassword));
}

// One fetcher serves two requests, and the access type changes between them; the second request
// must follow the new setting.
void TestProxy::fetcherFollowsChangedSettings()
{
    TestEnv env;
    testsupport::setPreference(QStringLiteral("AccessType"), QStringLiteral("2"));
    testsupport::setPreference(QStringLiteral("Proxy"), QStringLiteral("127.0.0.1"));
    testsupport::setPreference(QStringLiteral("Port"), QString::number(m_open->port()));
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("ok"));
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);

    fetcher.fetch(engine.url("/first"));
    QTRY_COMPARE(owner.results.size(), 1);
    QVERIFY(engine.lastRequest().header("Via").contains("tinyproxy"));

    // Switched to a direct connection: the next request no longer uses the proxy.
    testsupport::setPreference(QStringLiteral("AccessType"), QStringLiteral("1"));
    fetcher.fetch(engine.url("/second"));
    QTRY_COMPARE(owner.results.size(), 2);
    QCOMPARE(engine.lastRequest().target, QByteArray("/second"));
    QCOMPARE(engine.lastRequest().header("Via"), QByteArray());
}

QTEST_GUILESS_MAIN(TestProxy)
#include "tst_proxy.moc"
