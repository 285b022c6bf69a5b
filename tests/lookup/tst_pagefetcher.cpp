#include "foundation/AddressChecks.h"
#include "foundation/UrlParts.h"
#include "lookup/PageFetcher.h"
#include "support/FakeSearchEngine.h"
#include "support/StoredSettings.h"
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
class RecordingOwner : public PageFetcher::Owner
{
public:
    void pageFetched(int status, const QString& page) override
    {
        results.append({status, page});
        if (onData)
            onData(page);
    }
    void setDisconnected(bool value) override { disconnected.append(value); }

    QList<std::pair<int, QString>> results;
    QList<bool> disconnected;
    std::function<void(const QString&)> onData;
};

} // namespace

class TestPageFetcher : public QObject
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
    void releaseFromPageFetched();
    void startFailureIsLoggedAndReported();
    void addressHelpers_data();
    void addressHelpers();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestPageFetcher::pagesReachTheOwner()
{
    FakeSearchEngine engine;
    engine.route("/page",
                 [](const RecordedRequest& r) { return FakeReply::page("page " + r.target.mid(5)); });
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    // The owner reuses the fetcher from its callback, as the keyword builder does.
    owner.onData = [&](const QString& text) {
        if (text == QStringLiteral("page 1"))
            fetcher.fetch(engine.url("/page2"));
    };
    fetcher.fetch(engine.url("/page1"));
    QCOMPARE(owner.results.size(), 0); // never called back from inside fetch()
    QCOMPARE(fetcher.url(), engine.url("/page1"));
    QTRY_COMPARE(owner.results.size(), 2);
    QCOMPARE(owner.results.at(0), std::make_pair(200, QStringLiteral("page 1")));
    QCOMPARE(owner.results.at(1), std::make_pair(200, QStringLiteral("page 2")));
    QCOMPARE(engine.lastRequest().header("User-Agent"), QByteArray("Dart Communications PowerTCP"));
    QVERIFY(owner.disconnected.isEmpty());
}

void TestPageFetcher::emptyRepliesAreTriedFourTimes_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("status");
    QTest::newRow("empty body") << FakeReply::empty() << 200;
    QTest::newRow("server error") << FakeReply::error(500, "error page") << 500;
}

void TestPageFetcher::emptyRepliesAreTriedFourTimes()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, status);
    FakeSearchEngine engine;
    engine.route("/", reply);
    QList<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    connect(&engine, &FakeSearchEngine::requestArrived, this, [&] { arrivals.append(clock.elapsed()); });
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.fetch(engine.url("/x"));
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0), std::make_pair(status, QString()));
    QCOMPARE(engine.requestCount(), 4);
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals[i] - arrivals[i - 1] >= 95, "a retry came sooner than 100 ms");
    QVERIFY(!fetcher.busy());

    // The count starts afresh for the next address.
    fetcher.fetch(engine.url("/y"));
    QTRY_COMPARE(owner.results.size(), 2);
    QCOMPARE(engine.requestCount(), 8);
}

void TestPageFetcher::timeOutCountsAsEmptyReply()
{
    testsupport::setPreference(QStringLiteral("TimeOut"), QStringLiteral("1"));
    FakeSearchEngine engine;
    int calls = 0;
    engine.route("/", [&calls](const RecordedRequest&) {
        return ++calls == 1 ? FakeReply::drip("partial page that never ends", 300)
                            : FakeReply::page("second try");
    });
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.fetch(engine.url("/slow"));
    QTRY_COMPARE_WITH_TIMEOUT(owner.results.size(), 1, 5000);
    QCOMPARE(owner.results.at(0), std::make_pair(200, QStringLiteral("second try")));
    QCOMPARE(engine.requestCount(), 2);
}

void TestPageFetcher::connectWhileBusyIsIgnored()
{
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.fetch(engine.url("/hang"));
    QTRY_COMPARE(engine.hangingCount(), 1);
    fetcher.fetch(engine.url("/other"));
    QCOMPARE(fetcher.url(), engine.url("/hang"));
    engine.release(FakeReply::page("first"));
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0).second, QStringLiteral("first"));
    QCOMPARE(engine.requestCount(), 1);
}

void TestPageFetcher::submitMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("Post") << "Post" << QByteArray("POST");
    QTest::newRow("POST") << "POST" << QByteArray("POST");
    QTest::newRow("none") << "" << QByteArray("GET");
}

void TestPageFetcher::submitMethod()
{
    QFETCH(QString, method);
    QFETCH(QByteArray, sent);
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("ok"));
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.setSubmitMethod(method);
    fetcher.setPostData(QStringLiteral("keyword=seo"));
    fetcher.fetch(engine.url("/suggest"));
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(engine.lastRequest().method, sent);
    QCOMPARE(engine.lastRequest().body, sent == "POST" ? QByteArray("keyword=seo") : QByteArray());
}

void TestPageFetcher::cancelThenReconnect()
{
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    engine.route("/page", FakeReply::page("fresh"));
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.fetch(engine.url("/hang"));
    QTRY_COMPARE(engine.hangingCount(), 1);
    fetcher.cancel();
    QTRY_COMPARE(owner.disconnected.size(), 1);
    QCOMPARE(owner.disconnected.at(0), true);
    QCOMPARE(owner.results.size(), 0); // a cancelled fetch is not retried

    fetcher.fetch(engine.url("/page"));
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0), std::make_pair(200, QStringLiteral("fresh")));
    QCOMPARE(owner.disconnected.size(), 1);
    QCOMPARE(engine.requestCount(), 2);
}

void TestPageFetcher::disconnectWhenIdleCallsNobody()
{
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.cancel();
    QCoreApplication::processEvents();
    QVERIFY(owner.disconnected.isEmpty());
    QVERIFY(owner.results.isEmpty());
}

void TestPageFetcher::disconnectBetweenTries()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::empty());
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.fetch(engine.url("/x"));
    QTRY_COMPARE(engine.requestCount(), 1);
    QTRY_COMPARE(engine.held(), 0);
    QTest::qWait(30); // inside the 100 ms pause before the next try
    fetcher.cancel();
    QTRY_COMPARE(owner.disconnected.size(), 1);
    QVERIFY(!fetcher.busy());
    QTest::qWait(150);
    QCOMPARE(engine.requestCount(), 1);
    QVERIFY(owner.results.isEmpty());
}

// The failed start is reported from the event loop; a cancel() before that still ends
// the fetch with one callback.
void TestPageFetcher::disconnectBeforeStartFailureIsReported()
{
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.fetch(QStringLiteral("ftp://files.example/list"));
    fetcher.cancel();
    QTRY_COMPARE(owner.disconnected.size() + owner.results.size(), 1);
    QTest::qWait(150);
    QCOMPARE(owner.disconnected, QList<bool>{true});
    QVERIFY(owner.results.isEmpty());
}

void TestPageFetcher::endingBusyFetcherCallsNobody_data()
{
    QTest::addColumn<bool>("release");
    QTest::addColumn<QString>("path");
    QTest::newRow("deleted while a transfer runs") << false << "/hang";
    QTest::newRow("released while a transfer runs") << true << "/hang";
    QTest::newRow("released between tries") << true << "/empty";
}

void TestPageFetcher::endingBusyFetcherCallsNobody()
{
    QFETCH(bool, release);
    QFETCH(QString, path);
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    engine.route("/empty", FakeReply::empty());
    RecordingOwner owner;
    QPointer<PageFetcher> fetcher = new PageFetcher;
    fetcher->setOwner(&owner);
    fetcher->fetch(engine.url(path));
    QTRY_COMPARE(engine.requestCount(), 1);
    if (path == QStringLiteral("/empty"))
        QTRY_VERIFY(engine.held() == 0);
    QVERIFY(fetcher->busy());
    if (release)
        fetcher->release();
    else
        delete fetcher.data();
    QTRY_VERIFY(fetcher.isNull());
    QTRY_COMPARE(engine.held(), 0);
    QTest::qWait(150);
    QCOMPARE(engine.requestCount(), 1);
    QVERIFY(owner.results.isEmpty());
    QVERIFY(owner.disconnected.isEmpty());
}

void TestPageFetcher::releaseFromPageFetched()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("done"));
    RecordingOwner owner;
    QPointer<PageFetcher> fetcher = new PageFetcher;
    fetcher->setOwner(&owner);
    owner.onData = [&fetcher](const QString&) { fetcher->release(); };
    fetcher->fetch(engine.url("/"));
    QTRY_VERIFY(fetcher.isNull());
    QCOMPARE(owner.results.size(), 1);
}

void TestPageFetcher::startFailureIsLoggedAndReported()
{
    PageFetcher fetcher;
    RecordingOwner owner;
    fetcher.setOwner(&owner);
    fetcher.fetch(QStringLiteral("ftp://joe:secret@files.example/list"));
    QCOMPARE(owner.results.size(), 0);
    QTRY_COMPARE(owner.results.size(), 1);
    QCOMPARE(owner.results.at(0), std::make_pair(0, QString()));
    QCOMPARE(m_env->log(), QStringLiteral("frmHTTP_Connect1_Error: 5 - Invalid procedure call or argument\r\n"
                                          "URL: ftp://files.example/list\r\n"));
    QTest::qWait(150);
    QCOMPARE(owner.results.size(), 1); // not retried
}

void TestPageFetcher::addressHelpers_data()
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

void TestPageFetcher::addressHelpers()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(QString, host);
    QFETCH(bool, dotAddress);
    QCOMPARE(UrlParts::path(text), file);
    QCOMPARE(UrlParts::host(text), host);
    QCOMPARE(AddressChecks::isDottedAddress(text), dotAddress);
}

QTEST_GUILESS_MAIN(TestPageFetcher)
#include "tst_pagefetcher.moc"
