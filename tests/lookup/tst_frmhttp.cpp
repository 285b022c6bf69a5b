#include "lookup/frmHTTP.h"
#include "lookup/frmHTTPOwner.h"
#include "support/FakeSearchEngine.h"
#include "support/Preferences.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <functional>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::RecordedRequest;
using testsupport::TestEnv;


namespace {

// An owner that records its callbacks and may act on them.
class RecordingOwner : public frmHTTPOwner
{
public:
    void ProcessData(int sStatusCode, const QString& sResult) override
    {
        results.append({sStatusCode, sResult});
        if (onData)
            onData(sResult);
    }
    void setDisconnected(bool value) override { disconnected.append(value); }

    QList<std::pair<int, QString>> results;
    QList<bool> disconnected;
    std::function<void(const QString&)> onData;
};

} // namespace

class TestFrmHTTP : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void pagesReachTheOwner();
    void emptyRepliesAreTriedFourTimes_data();
    void emptyRepliesAreTriedFourTimes();
    void timeOutCountsAsEmptyReply();
    void connectWhileBusyIsIgnored();
    void submitMethod_data();
    void submitMethod();
    void cancelThenReconnect();
    void disconnectWhenIdleCallsNobody();
    void disconnectBetweenTries();
    void disconnectBeforeStartFailureIsReported();
    void endingBusyFetcherCallsNobody_data();
    void endingBusyFetcherCallsNobody();
    void unloadFromProcessData();
    void startFailureIsLoggedAndReported();
    void addressHelpers_data();
    void addressHelpers();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestFrmHTTP::pagesReachTheOwner()
{
    FakeSearchEngine engine;
    engine.route("/page",
                 [](const RecordedRequest& r) { return FakeReply::page("page " + r.target.mid(5)); });
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    // The owner reuses the fetcher from its callback, as the keyword builder does.
    owner.onData = [&](const QString& text) {
        if (text == QStringLiteral("page 1"))
            fetcher.Connect1(engine.url("/page2"));
    };
    fetcher.Connect1(engine.url("/page1"));
    QCOMPARE(owner.results.size(), 0); // never called back from inside Connect1
    QCOMPARE(fetcher.URL(), engine.url("/page1"));
    QTRY_COMPARE(owner.results.size(), 2);
    QCOMPARE(owner.results.at(0), std::make_pair(200, QStringLiteral("page 1")));
    QCOMPARE(owner.results.at(1), std::make_pair(200, QStringLiteral("page 2")));
    QCOMPARE(engine.lastRequest().header("User-Agent"), QByteArray("Dart Communications PowerTCP"));
    QVERIFY(owner.disconnected.isEmpty());
}

void TestFrmHTTP::emptyRepliesAreTriedFourTimes_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("status");
    QTest::newRow("empty body") << FakeReply::empty() << 200;
    QTest::newRow("server error") << FakeReply::error(500, "error page") << 500;
}

void TestFrmHTTP::emptyRepliesAreTriedFourTimes()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, status);
    FakeSearchEngine engine;
    engine.route("/", reply);
    QList<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    connect(&engine, &FakeSearchEngine::requestArrived, this, [&] { arrivals.append(clock.elapsed()); });
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.Connect1(engine.url("/x"));
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0), std::make_pair(status, QString()));
    QCOMPARE(engine.requestCount(), 4);
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals[i] - arrivals[i - 1] >= 95, "a retry came sooner than 100 ms");
    QVERIFY(!fetcher.busy());

    // The count starts afresh for the next address.
    fetcher.Connect1(engine.url("/y"));
    QTRY_COMPARE(owner.results.size(), 2);
    QCOMPARE(engine.requestCount(), 8);
}

void TestFrmHTTP::timeOutCountsAsEmptyReply()
{
    testsupport::setPreference(QStringLiteral("TimeOut"), QStringLiteral("1"));
    FakeSearchEngine engine;
    int calls = 0;
    engine.route("/", [&calls](const RecordedRequest&) {
        return ++calls == 1 ? FakeReply::drip("partial page that never ends", 300)
                            : FakeReply::page("second try");
    });
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.Connect1(engine.url("/slow"));
    QTRY_COMPARE_WITH_TIMEOUT(owner.results.size(), 1, 5000);
    QCOMPARE(owner.results.at(0), std::make_pair(200, QStringLiteral("second try")));
    QCOMPARE(engine.requestCount(), 2);
}

void TestFrmHTTP::connectWhileBusyIsIgnored()
{
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.Connect1(engine.url("/hang"));
    QTRY_COMPARE(engine.hangingCount(), 1);
    fetcher.Connect1(engine.url("/other"));
    QCOMPARE(fetcher.URL(), engine.url("/hang"));
    engine.release(FakeReply::page("first"));
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0).second, QStringLiteral("first"));
    QCOMPARE(engine.requestCount(), 1);
}

void TestFrmHTTP::submitMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("Post") << "Post" << QByteArray("POST");
    QTest::newRow("POST") << "POST" << QByteArray("POST");
    QTest::newRow("none") << "" << QByteArray("GET");
}

void TestFrmHTTP::submitMethod()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, sent);
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("ok"));
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.setSubmitMethod(method);
    fetcher.setPostData(QStringLiteral("keyword=seo"));
    fetcher.Connect1(engine.url("/suggest"));
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(engine.lastRequest().method, sent);
    QCOMPARE(engine.lastRequest().body, sent == "POST" ? QByteArray("keyword=seo") : QByteArray());
}

void TestFrmHTTP::cancelThenReconnect()
{
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    engine.route("/page", FakeReply::page("fresh"));
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.Connect1(engine.url("/hang"));
    QTRY_COMPARE(engine.hangingCount(), 1);
    fetcher.Disconnect();
    QTRY_COMPARE(owner.disconnected.size(), 1);
    QCOMPARE(owner.disconnected.at(0), true);
    QCOMPARE(owner.results.size(), 0); // a cancelled fetch is not retried

    fetcher.Connect1(engine.url("/page"));
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0), std::make_pair(200, QStringLiteral("fresh")));
    QCOMPARE(owner.disconnected.size(), 1);
    QCOMPARE(engine.requestCount(), 2);
}

void TestFrmHTTP::disconnectWhenIdleCallsNobody()
{
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.Disconnect();
    QCoreApplication::processEvents();
    QVERIFY(owner.disconnected.isEmpty());
    QVERIFY(owner.results.isEmpty());
}

void TestFrmHTTP::disconnectBetweenTries()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::empty());
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.Connect1(engine.url("/x"));
    QTRY_COMPARE(engine.requestCount(), 1);
    QTRY_COMPARE(engine.held(), 0);
    QTest::qWait(30); // inside the 100 ms pause before the next try
    fetcher.Disconnect();
    QTRY_COMPARE(owner.disconnected.size(), 1);
    QVERIFY(!fetcher.busy());
    QTest::qWait(150);
    QCOMPARE(engine.requestCount(), 1);
    QVERIFY(owner.results.isEmpty());
}

// The failed start is reported from the event loop; a Disconnect before that still ends
// the fetch with one callback.
void TestFrmHTTP::disconnectBeforeStartFailureIsReported()
{
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.Connect1(QStringLiteral("ftp://files.example/list"));
    fetcher.Disconnect();
    QTRY_COMPARE(owner.disconnected.size() + owner.results.size(), 1);
    QTest::qWait(150);
    QCOMPARE(owner.disconnected, QList<bool>{true});
    QVERIFY(owner.results.isEmpty());
}

void TestFrmHTTP::endingBusyFetcherCallsNobody_data()
{
    QTest::addColumn<bool>("unload");
    QTest::addColumn<QString>("path");
    QTest::newRow("deleted while a transfer runs") << false << "/hang";
    QTest::newRow("unloaded while a transfer runs") << true << "/hang";
    QTest::newRow("unloaded between tries") << true << "/empty";
}

void TestFrmHTTP::endingBusyFetcherCallsNobody()
{
    QFETCH(bool, unload);
    QFETCH(QString, path);
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    engine.route("/empty", FakeReply::empty());
    RecordingOwner owner;
    QPointer<frmHTTP> fetcher = new frmHTTP;
    fetcher->setObject(&owner);
    fetcher->Connect1(engine.url(path));
    QTRY_COMPARE(engine.requestCount(), 1);
    if (path == QStringLiteral("/empty"))
        QTRY_VERIFY(engine.held() == 0);
    QVERIFY(fetcher->busy());
    if (unload)
        fetcher->Unload();
    else
        delete fetcher.data();
    QTRY_VERIFY(fetcher.isNull());
    QTRY_COMPARE(engine.held(), 0);
    QTest::qWait(150);
    QCOMPARE(engine.requestCount(), 1);
    QVERIFY(owner.results.isEmpty());
    QVERIFY(owner.disconnected.isEmpty());
}

void TestFrmHTTP::unloadFromProcessData()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("done"));
    RecordingOwner owner;
    QPointer<frmHTTP> fetcher = new frmHTTP;
    fetcher->setObject(&owner);
    owner.onData = [&fetcher](const QString&) { fetcher->Unload(); };
    fetcher->Connect1(engine.url("/"));
    QTRY_VERIFY(fetcher.isNull());
    QCOMPARE(owner.results.size(), 1);
}

void TestFrmHTTP::startFailureIsLoggedAndReported()
{
    frmHTTP fetcher;
    RecordingOwner owner;
    fetcher.setObject(&owner);
    fetcher.Connect1(QStringLiteral("ftp://joe:secret@files.example/list"));
    QCOMPARE(owner.results.size(), 0);
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0), std::make_pair(0, QString()));
    QCOMPARE(m_env->log(), QStringLiteral("frmHTTP_Connect1_Error: 5 - Invalid procedure call or argument\r\n"
                                          "URL: ftp://files.example/list\r\n"));
    QTest::qWait(150);
    QCOMPARE(owner.results.size(), 1); // not retried
}

void TestFrmHTTP::addressHelpers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("dotAddress");
    QTest::newRow("address") << "http://www.example.com/a/b.html?q=1"
                             << "a/b.html?q=1"
                             << "www.example.com" << false;
    QTest::newRow("host only") << "http://www.example.com"
                               << ""
                               << "www.example.com" << false;
    QTest::newRow("no scheme") << "example.com/x"
                               << "x"
                               << "example.com" << false;
    QTest::newRow("dot address") << " 192.168.0.255 "
                                 << ""
                                 << " 192.168.0.255 " << true;
    QTest::newRow("number above 255") << "192.168.0.256"
                                      << ""
                                      << "192.168.0.256" << false;
    QTest::newRow("three numbers") << "10.0.1"
                                   << ""
                                   << "10.0.1" << false;
    QTest::newRow("letters") << "10.0.a.1"
                             << ""
                             << "10.0.a.1" << false;
}

void TestFrmHTTP::addressHelpers()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QString, host);
    QFETCH(bool, dotAddress);
    QCOMPARE(frmHTTP::GetFileFromURL(text), file);
    QCOMPARE(frmHTTP::GetHostFromURL(text), host);
    QCOMPARE(frmHTTP::IsDotAddress(text), dotAddress);
}

QTEST_GUILESS_MAIN(TestFrmHTTP)
#include "tst_frmhttp.moc"
