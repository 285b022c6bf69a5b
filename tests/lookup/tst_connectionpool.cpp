#include "lookup/ConnectionPool.h"
#include "lookup/ConnectionSettings.h"
#include "support/FakeSearchEngine.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::RecordedRequest;
using testsupport::TestEnv;

namespace {

// Drives a pool as a lookup run does: one request per connection, the next one started
// from the completed handler, none after cancel().
class PoolDriver : public QObject
{
public:
    PoolDriver(ConnectionPool& pool, FakeSearchEngine& engine, int total)
        : m_pool(pool), m_engine(engine), m_total(total)
    {
        connect(&pool, &ConnectionPool::completed, this, &PoolDriver::onCompleted);
        connect(&pool, &ConnectionPool::cancelled, this, [this] { ++cancelled; });
    }

    void start()
    {
        for (int i = 1; i <= m_pool.connectionCount() && m_next < m_total; ++i)
            connectNext(i);
    }

    void cancel()
    {
        m_cancelling = true;
        completedBeforeCancel = int(results.size());
        m_pool.cancel();
    }

    struct Result
    {
        int index;
        qint32 status;
        QString data;
    };
    QList<Result> results;
    int cancelled = 0;
    int completedBeforeCancel = -1;
    int cancelAfter = -1; // cancel() once this many have completed

private:
    void connectNext(int index)
    {
        m_pool.start(index, m_engine.url(QStringLiteral("/search?q=k%1").arg(m_next++)),
                     QStringLiteral("GET"));
    }

    void onCompleted(int index, qint32 status, const QString& data)
    {
        results.append({index, status, data});
        if (int(results.size()) == cancelAfter)
            cancel();
        if (!m_cancelling && m_next < m_total)
            connectNext(index);
    }

    ConnectionPool& m_pool;
    FakeSearchEngine& m_engine;
    int m_total;
    int m_next = 0;
    bool m_cancelling = false;
};

FakeReply resultPage(const RecordedRequest& request)
{
    return FakeReply::page("results for " + request.query().queryItemValue(QStringLiteral("q")).toUtf8());
}

} // namespace

class TestConnectionPool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void manyRequestsShareTenConnections();
    void requestEnds_data();
    void requestEnds();
    void connectOnBusyConnectionIsIgnored();
    void submitMethod_data();
    void submitMethod();
    void disconnectMidRunCancelsWithoutCompletions();
    void disconnectWhenIdleStillCancels();
    void reconnectAfterCancel();
    void destroyingBusyPoolRaisesNothing();
    void releaseFromCompletedHandler();
    void invalidConnections_data();
    void invalidConnections();
    void startFailuresAreReported_data();
    void startFailuresAreReported();
    void timeOutSetting_data();
    void timeOutSetting();
    void loadErrorLeavesNoConnection();
};

void TestConnectionPool::manyRequestsShareTenConnections()
{
    TestEnv env;
    FakeSearchEngine engine;
    engine.route("/search", resultPage);
    engine.setLatency(30);
    ConnectionPool pool;
    pool.setConnectionCount(10);
    pool.open();
    PoolDriver driver(pool, engine, 25);
    driver.start();
    QTRY_COMPARE_WITH_TIMEOUT(driver.results.size(), 25, 10000);

    QCOMPARE(engine.requestCount(), 25);
    // The pool's promise is the bound; the peak reached is a figure for bench_lookup.
    QVERIFY2(engine.maxHeld() <= 10, qPrintable(QString::number(engine.maxHeld())));
    QStringList pages;
    for (const auto& r : driver.results) {
        QCOMPARE(r.status, ConnectionPool::StatusOk);
        QVERIFY(r.index >= 1 && r.index <= 10);
        pages.append(r.data);
    }
    pages.removeDuplicates();
    QCOMPARE(pages.size(), 25); // every request completed once
    QVERIFY(pages.contains(QStringLiteral("results for k0")));
    QVERIFY(pages.contains(QStringLiteral("results for k24")));
}

void TestConnectionPool::requestEnds_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<qint32>("status");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QByteArray>("bytes"); // the page as received

    QTest::newRow("page") << FakeReply::page("caf\xe9", "text/html; charset=iso-8859-1")
                          << ConnectionPool::StatusOk << QStringLiteral("caf\u00e9") << QByteArray("caf\xe9");
    QTest::newRow("empty 200") << FakeReply::empty() << ConnectionPool::StatusOk << "" << QByteArray();
    QTest::newRow("redirected page") << FakeReply::redirect("/target") << ConnectionPool::StatusOk << "target"
                                     << QByteArray("target");
    QTest::newRow("500") << FakeReply::error(500) << ConnectionPool::StatusHttpError << "HTTP 500"
                         << QByteArray();
    QTest::newRow("404") << FakeReply::error(404) << ConnectionPool::StatusHttpError << "HTTP 404"
                         << QByteArray();
    QTest::newRow("connection closed") << FakeReply::closeConnection() << ConnectionPool::StatusConnectError
                                       << "Connection failed" << QByteArray();
    QTest::newRow("hang past the time-out")
        << FakeReply::hang() << ConnectionPool::StatusTimeOut << "Time out" << QByteArray();
    // Part of the page has arrived when the time runs out; it must not pass for a page.
    QTest::newRow("drip past the time-out") << FakeReply::drip("<html>partial results", 100)
                                            << ConnectionPool::StatusTimeOut << "Time out" << QByteArray();
}

void TestConnectionPool::requestEnds()
{
    QFETCH(FakeReply, reply);
    QFETCH(qint32, status);
    QFETCH(QString, data);
    QFETCH(QByteArray, bytes);

    TestEnv env;
    testsupport::setPreference(QStringLiteral("TimeOut"), QStringLiteral("1"));
    FakeSearchEngine engine;
    engine.route("/page", reply);
    engine.route("/target", FakeReply::page("target"));
    ConnectionPool pool;
    pool.setConnectionCount(2);
    pool.open();
    QSignalSpy completed(&pool, &ConnectionPool::completed);
    // The bytes are there while the completion is handled, and gone afterwards.
    QByteArray received;
    connect(&pool, &ConnectionPool::completed, this,
            [&](int index, qint32, const QString&) { received = pool.replyBytes(index); });
    pool.start(2, engine.url("/page"), QStringLiteral("GET"));
    QVERIFY(completed.wait(5000));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(0).toInt(), 2);
    QCOMPARE(completed.at(0).at(1).toInt(), status);
    QCOMPARE(completed.at(0).at(2).toString(), data);
    QCOMPARE(received, bytes);
    QCOMPARE(pool.replyBytes(2), QByteArray());
    QCOMPARE(pool.connectionState(2), 0);
    // One end, one event: an aborted transfer's own end raises nothing more.
    if (status == ConnectionPool::StatusTimeOut)
        QVERIFY(!completed.wait(200));
    QTRY_COMPARE(engine.held(), 0);
}

void TestConnectionPool::connectOnBusyConnectionIsIgnored()
{
    TestEnv env;
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    engine.route("/other", FakeReply::page("other"));
    ConnectionPool pool;
    pool.setConnectionCount(1);
    pool.open();
    QSignalSpy completed(&pool, &ConnectionPool::completed);
    pool.start(1, engine.url("/hang"), QStringLiteral("GET"));
    pool.start(1, engine.url("/other"), QStringLiteral("GET"));
    QTRY_COMPARE(engine.hangingCount(), 1);
    engine.release(FakeReply::page("first"));
    QVERIFY(completed.wait(5000));
    QVERIFY(!completed.wait(100));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(2).toString(), QStringLiteral("first"));
    QCOMPARE(engine.requestCount(), 1);
}

void TestConnectionPool::submitMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("POST") << "POST" << QByteArray("POST") << QByteArray("q=seo+tools");
    QTest::newRow("post") << "post" << QByteArray("POST") << QByteArray("q=seo+tools");
    QTest::newRow("pOsT") << "pOsT" << QByteArray("POST") << QByteArray("q=seo+tools");
    QTest::newRow("GET") << "GET" << QByteArray("GET") << QByteArray();
    QTest::newRow("empty") << "" << QByteArray("GET") << QByteArray();
}

void TestConnectionPool::submitMethod()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, body);
    TestEnv env;
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("ok"));
    ConnectionPool pool;
    pool.setConnectionCount(1);
    pool.open();
    QSignalSpy completed(&pool, &ConnectionPool::completed);
    pool.start(1, engine.url("/find"), method, QStringLiteral("q=seo+tools"));
    QVERIFY(completed.wait(5000));
    QCOMPARE(engine.lastRequest().method, sent);
    QCOMPARE(engine.lastRequest().body, body);
    QCOMPARE(completed.at(0).at(2).toString(), QStringLiteral("ok"));
}

void TestConnectionPool::disconnectMidRunCancelsWithoutCompletions()
{
    TestEnv env;
    FakeSearchEngine engine;
    engine.route("/search", resultPage);
    engine.setLatency(40);
    ConnectionPool pool;
    pool.setConnectionCount(10);
    pool.open();
    PoolDriver driver(pool, engine, 25);
    driver.cancelAfter = 5;
    driver.start();
    QTRY_COMPARE_WITH_TIMEOUT(driver.cancelled, 1, 5000);

    // Every request still running when cancel() came was dropped without an event.
    QCOMPARE(driver.completedBeforeCancel, 5);
    QCOMPARE(driver.results.size(), 5);
    QTRY_COMPARE(engine.held(), 0);
    QVERIFY(engine.requestCount() > 5);
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(pool.connectionState(i), 0);
}

void TestConnectionPool::disconnectWhenIdleStillCancels()
{
    TestEnv env;
    ConnectionPool pool;
    pool.setConnectionCount(3);
    pool.open();
    QSignalSpy cancelled(&pool, &ConnectionPool::cancelled);
    QSignalSpy completed(&pool, &ConnectionPool::completed);
    pool.cancel();
    QCOMPARE(cancelled.count(), 0); // the cancel poll reports it
    QVERIFY(cancelled.wait(20000));
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(completed.count(), 0);
}

void TestConnectionPool::reconnectAfterCancel()
{
    TestEnv env;
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    engine.route("/page", FakeReply::page("fresh"));
    ConnectionPool pool;
    pool.setConnectionCount(1);
    pool.open();
    QSignalSpy cancelled(&pool, &ConnectionPool::cancelled);
    QSignalSpy completed(&pool, &ConnectionPool::completed);
    pool.start(1, engine.url("/hang"), QStringLiteral("GET"));
    QTRY_COMPARE(engine.hangingCount(), 1);
    pool.cancel();
    QVERIFY(cancelled.wait(20000));
    pool.start(1, engine.url("/page"), QStringLiteral("GET"));
    QVERIFY(completed.wait(5000));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(1).toInt(), ConnectionPool::StatusOk);
    QCOMPARE(completed.at(0).at(2).toString(), QStringLiteral("fresh"));
}

void TestConnectionPool::destroyingBusyPoolRaisesNothing()
{
    TestEnv env;
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    int events = 0;
    {
        ConnectionPool pool;
        pool.setConnectionCount(3);
        pool.open();
        connect(&pool, &ConnectionPool::completed, this, [&events] { ++events; });
        connect(&pool, &ConnectionPool::cancelled, this, [&events] { ++events; });
        for (int i = 1; i <= 3; ++i)
            pool.start(i, engine.url("/hang"), QStringLiteral("GET"));
        QTRY_COMPARE(engine.hangingCount(), 3);
        pool.cancel(); // the cancel poll dies with the pool
    }
    QTRY_COMPARE(engine.held(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(events, 0);
}

void TestConnectionPool::releaseFromCompletedHandler()
{
    TestEnv env;
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    engine.route("/page", FakeReply::page("p"));
    QPointer<ConnectionPool> pool = new ConnectionPool;
    pool->setConnectionCount(2);
    pool->open();
    int events = 0;
    connect(pool, &ConnectionPool::completed, this, [&events, &pool] {
        ++events;
        pool->release();
    });
    pool->start(1, engine.url("/hang"), QStringLiteral("GET"));
    QTRY_COMPARE(engine.hangingCount(), 1);
    pool->start(2, engine.url("/page"), QStringLiteral("GET"));
    QTRY_VERIFY(pool.isNull());
    QCOMPARE(events, 1);
    QTRY_COMPARE(engine.held(), 0);
}

void TestConnectionPool::invalidConnections_data()
{
    QTest::addColumn<int>("connections");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -1;
}

void TestConnectionPool::invalidConnections()
{
    QFETCH(int, connections);
    TestEnv env;
    ConnectionPool pool;
    pool.setConnectionCount(connections);
    QSignalSpy completed(&pool, &ConnectionPool::completed);
    pool.open();
    QCOMPARE(completed.count(), 0); // raised from the event loop
    QVERIFY(completed.wait(1000));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(0).toInt(), 0);
    QCOMPARE(completed.at(0).at(1).toInt(), ConnectionPool::StatusInvalidConnections);
    QCOMPARE(completed.at(0).at(2).toString(), QStringLiteral("Invalid Connection Value"));
    QCOMPARE(pool.connectionState(1), -1);
}

void TestConnectionPool::startFailuresAreReported_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");
    QTest::newRow("not a web address")
        << 1 << "ftp://joe:secret@files.example/x"
        << "frmRanking_Connect_Error: 5 - Invalid procedure call or argument\r\nURL: ftp://files.example/x";
    QTest::newRow("log-in without scheme")
        << 1 << "joe:secret@files.example/x"
        << "frmRanking_Connect_Error: 5 - Invalid procedure call or argument\r\nURL: files.example/x";
    QTest::newRow("log-in after one slash")
        << 1 << "ftp:/joe:secret@files.example/x"
        << "frmRanking_Connect_Error: 5 - Invalid procedure call or argument\r\nURL: ftp:/files.example/x";
    QTest::newRow("slash in the password")
        << 1 << "http://joe:sec/ret@files.example/x"
        << "frmRanking_Connect_Error: 5 - Invalid procedure call or argument\r\nURL: http://files.example/x";
    QTest::newRow("no such connection") << 3 << "http://127.0.0.1:1/"
                                        << "frmRanking_Connect_Error: 9 - Subscript out of range\r\nURL: "
                                           "http://127.0.0.1:1/";
}

void TestConnectionPool::startFailuresAreReported()
{
    QFETCH(int, index);
    QFETCH(QString, url);
    QFETCH(QString, logged);
    TestEnv env;
    ConnectionPool pool;
    pool.setConnectionCount(2);
    pool.open();
    QSignalSpy completed(&pool, &ConnectionPool::completed);
    pool.start(index, url, QStringLiteral("GET"));
    QCOMPARE(completed.count(), 0);
    QVERIFY(completed.wait(1000));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(0).toInt(), index);
    QCOMPARE(completed.at(0).at(1).toInt(), ConnectionPool::StatusConnectError);
    QCOMPARE(completed.at(0).at(2).toString(), QString());
    QVERIFY2(env.log().contains(logged), qPrintable(env.log()));
    QVERIFY(!env.log().contains(QStringLiteral("secret")));
    QVERIFY(!env.log().contains(QStringLiteral("ret@")));
}

void TestConnectionPool::timeOutSetting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("logged");
    QTest::newRow("default") << "" << 30000 << "";
    QTest::newRow("1 s") << "1" << 1000 << "";
    QTest::newRow("62 s") << "62" << 62000 << "";
    QTest::newRow("63 s") << "63" << 60000 << "";
    QTest::newRow("0 means the default") << "0" << 30000 << "";
    QTest::newRow("negative means the default") << "-5" << 30000 << "";
    QTest::newRow("not a number") << "soon" << 30000 << "frmRanking_GetsocketSetting error :  Type mismatch";
    QTest::newRow("too large a number")
        << "70000" << 30000 << "frmRanking_GetsocketSetting error :  Overflow";
}

void TestConnectionPool::timeOutSetting()
{
    QFETCH(QString, stored);
    QFETCH(int, interval);
    QFETCH(QString, logged);
    TestEnv env;
    testsupport::setPreference(QStringLiteral("TimeOut"), stored);
    testsupport::setPreference(QStringLiteral("Auth_Username"), QStringLiteral("joe"));
    const ConnectionSettings s =
        ConnectionSettings::read(QStringLiteral("frmRanking_GetsocketSetting error :  "));
    QCOMPARE(s.timeOutInterval(), interval);
    QCOMPARE(s.userName, QStringLiteral("joe")); // a bad value does not stop the reading
    QCOMPARE(env.log().trimmed(), logged);
}

// A proxy port that is not a port number fails the load. No connection may then go out
// directly behind the user's back, and every request still ends with one event.
void TestConnectionPool::loadErrorLeavesNoConnection()
{
    TestEnv env;
    testsupport::setPreference(QStringLiteral("AccessType"), QStringLiteral("2"));
    testsupport::setPreference(QStringLiteral("Proxy"), QStringLiteral("127.0.0.1"));
    testsupport::setPreference(QStringLiteral("Port"), QStringLiteral("80a"));
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("direct"));
    ConnectionPool pool;
    pool.setConnectionCount(3);
    QSignalSpy completed(&pool, &ConnectionPool::completed);
    pool.open();
    for (int i = 1; i <= 3; ++i)
        pool.start(i, engine.url("/search"), QStringLiteral("GET"));
    QTRY_COMPARE(completed.count(), 4);
    QVERIFY(!completed.wait(100));
    QCOMPARE(completed.at(0).at(0).toInt(), 0);
    QCOMPARE(completed.at(0).at(1).toInt(), ConnectionPool::StatusLoadError);
    QCOMPARE(completed.at(0).at(2).toString(),
             QStringLiteral("frmRanking_Load_Error: Invalid property value"));
    for (int i = 1; i <= 3; ++i) {
        QCOMPARE(completed.at(i).at(0).toInt(), i);
        QCOMPARE(completed.at(i).at(1).toInt(), ConnectionPool::StatusConnectError);
    }
    QCOMPARE(engine.requestCount(), 0);
    QVERIFY(env.log().contains(QStringLiteral("frmRanking_Load_Error: Invalid property value")));
}

QTEST_GUILESS_MAIN(TestConnectionPool)
#include "tst_connectionpool.moc"
