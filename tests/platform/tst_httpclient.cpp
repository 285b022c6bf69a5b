/*
 * Exercises HttpClient against a local FakeSearchEngine. Each test points a client at a routed
 * path, starts get or post, and waits on stateChanged. The client emits stateChanged once per
 * finished request, from the event loop rather than inside the starting call. The results are then
 * read back through outcome, replyStatus, replyText, replyBytes and errorText, and checked against
 * what the engine recorded: request counts, methods, targets, headers and bodies. EngineThread
 * runs the engine on a thread of its own, so replies can be released while this thread takes no
 * events. That lets tests abort or delete clients while replies are already on their way.
 */
#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/PageCodec.h"
#include "support/EngineThread.h"
#include "support/FakeSearchEngine.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

using platform::HttpClient;
using testsupport::EngineThread;
using testsupport::FakeReply;
using testsupport::FakeSearchEngine;

// Needed so Outcome can be a QTest data column and be read back with QFETCH; addColumn of an
// undeclared type does not compile.
Q_DECLARE_METATYPE(platform::HttpClient::Outcome)

class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void pageCharsets_data();
    void pageCharsets();
    void redirectedPost_data();
    void redirectedPost();
    void closedBeforeReplySentOnce_data();
    void closedBeforeReplySentOnce();
    void endIsNotifiedOnceFromTheEventLoop();
    void abortEndsTransferWithOneNotification();
    void abortWhenIdleDoesNothing();
    void ownTimeOut();
    void deletingBusyClientNotifiesNobody();
    void requestHeadersAndBody();
    void cookiesAreNotKept();
    void refusedStarts_data();
    void refusedStarts();
    void proxyPortMustBeNumber();
    void manyClientsEachGetTheirOwnReplies();
    void replyOnItsWayToDeletedClientIsDropped_data();
    void replyOnItsWayToDeletedClientIsDropped();
    void abortAfterReplyArrivedGivesAborted();
    void abortAfterHeadersKeepsTheirStatus();
    void bigRepliesWaitingAreAllDecoded();
};

namespace {

// Runs one GET of path on the engine and waits for its end.
bool fetch(HttpClient& client, FakeSearchEngine& engine, const QString& path, QSignalSpy& spy)
{
    client.setUrl(engine.url(path));
    client.get();
    // Returns false when no stateChanged arrives within five seconds. The spy keeps its earlier
    // entries, so callers that fetch twice with one spy see cumulative counts.
    return spy.wait(5000);
}

} // namespace

void TestHttpClient::outcomes_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<HttpClient::Outcome>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<int>("requests");

    using O = HttpClient::Outcome;
    // The default cap is large enough that rows not about size never reach it; only the last two
    // rows lower it.
    const qint64 big = HttpClient::DefaultMaxBodyBytes;
    QTest::newRow("page") << FakeReply::page("<b>results</b>") << big << O::Complete << 200
                          << "<b>results</b>" << true << 1;
    QTest::newRow("empty body") << FakeReply::empty() << big << O::Complete << 200 << "" << true << 1;
    QTest::newRow("server error") << FakeReply::error(500, "oops") << big << O::Complete << 500 << "oops"
                                  << false << 1;
    QTest::newRow("not found") << FakeReply::error(404, "gone") << big << O::Complete << 404 << "gone"
                               << false << 1;
    // Never sent again: the engine may have acted on it.
    QTest::newRow("connection closed")
        << FakeReply::closeConnection() << big << O::Failed << 0 << "" << false << 1;
    QTest::newRow("slow drip arrives whole")
        << FakeReply::drip("abcdef", 5, 2) << big << O::Complete << 200 << "abcdef" << true << 1;
    // Two requests: the first to /page, which answers with the redirect, and the followed one to
    // /target, whose page becomes the reply.
    QTest::newRow("redirect followed")
        << FakeReply::redirect("/target") << big << O::Complete << 200 << "target page" << true << 2;
    // A redirect to another scheme is not followed. The outcome is BadAddress, the 302 status of
    // the redirecting reply is kept, and the engine sees only the first request.
    QTest::newRow("redirect to ftp refused")
        << FakeReply::redirect("ftp://127.0.0.1/x") << big << O::BadAddress << 302 << "" << false << 1;
    QTest::newRow("redirect to file refused")
        << FakeReply::redirect("file:///etc/passwd") << big << O::BadAddress << 302 << "" << false << 1;
    // Every hop lands on /page again, so the engine sees the first request plus MaxRedirects
    // followed ones. If MaxRedirects were 5, it would count 6 before the client gives up as Failed
    // with the last 302.
    QTest::newRow("endless redirects") << FakeReply::redirect("/page?again") << big << O::Failed << 302 << ""
                                       << false << HttpClient::MaxRedirects + 1;
    // A 3000-byte page against a cap of 1000 ends TooLarge. The 200 status of the headers is still
    // reported, but no text is kept.
    QTest::newRow("body over the cap")
        << FakeReply::page(QByteArray(3000, 'x')) << qint64(1000) << O::TooLarge << 200 << "" << false << 1;
    // The cap must also stop a body that arrives in several pieces: 400 bytes in all, against a
    // cap of 250.
    QTest::newRow("dripped body over the cap") << FakeReply::drip(QByteArray(400, 'x'), 1, 100) << qint64(250)
                                               << O::TooLarge << 200 << "" << false << 1;
}

void TestHttpClient::outcomes()
{
    QFETCH(FakeReply, reply);
    QFETCH(qint64, maxBytes);
    QFETCH(HttpClient::Outcome, outcome);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(bool, succeeded);
    QFETCH(int, requests);

    FakeSearchEngine engine;
    engine.route("/page", reply);
    engine.route("/target", FakeReply::page("target page"));
    HttpClient client;
    // Set before the request starts, so the cap is in force for this transfer.
    client.setMaxBodyBytes(maxBytes);
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    QVERIFY(fetch(client, engine, "/page", spy));

    // Exactly one notification per request, even for rows where a redirect made the engine see
    // two.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(client.state(), HttpClient::StateIdle);
    QCOMPARE(client.outcome(), outcome);
    QCOMPARE(client.replyStatus(), status);
    QCOMPARE(client.replyText(), text);
    QCOMPARE(client.succeeded(), succeeded);
    // errorText is empty exactly when the outcome is Complete. So the 404 and 500 rows, though not
    // succeeded, carry no error text, and every other outcome must carry one.
    QCOMPARE(client.errorText().isEmpty(), outcome == HttpClient::Outcome::Complete);
    // Counts every request the engine received, redirect hops included.
    QCOMPARE(engine.requestCount(), requests);
}

void TestHttpClient::pageCharsets_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("text");

    // Every row expects this same string, built from a code point rather than from bytes, so only
    // the decoding differs between rows.
    const QString e = QStringLiteral("caf\u00e9");
    // The Content-Type charset decides: the single high byte is read as ISO-8859-1.
    QTest::newRow("reply charset") << QByteArray("caf\xe9") << QByteArray("text/html; charset=ISO-8859-1")
                                   << e;
    QTest::newRow("quoted reply charset")
        << QByteArray("caf\xc3\xa9") << QByteArray("text/html; charset=\"utf-8\"") << e;
    // With both present, the header's charset wins over the meta tag, and the tag itself passes
    // through verbatim as text.
    QTest::newRow("reply charset wins over meta")
        << QByteArray("<meta charset=\"iso-8859-1\">caf\xc3\xa9") << QByteArray("text/html; charset=utf-8")
        << QStringLiteral("<meta charset=\"iso-8859-1\">") + e;
    // The meta charset is found whatever its case, and the byte after it decodes by Windows-1252
    // into the euro sign.
    QTest::newRow("meta charset") << QByteArray("<META CHARSET=windows-1252>\x80") << QByteArray("text/html")
                                  << QStringLiteral("<META CHARSET=windows-1252>\u20ac");
    QTest::newRow("meta http-equiv")
        << QByteArray(
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\x93q\x94")
        << QByteArray("text/html")
        << QStringLiteral(
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\u201cq\u201d");
    // With no charset given anywhere, bytes that are valid UTF-8 are read as UTF-8.
    QTest::newRow("valid UTF-8 without charset") << QByteArray("caf\xc3\xa9") << QByteArray("text/html") << e;
    // Bytes that are not valid UTF-8 fall back to Windows-1252, here with no Content-Type at all.
    QTest::newRow("other bytes read as Windows-1252") << QByteArray("caf\xe9") << QByteArray() << e;
}

void TestHttpClient::pageCharsets()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, text);
    // The decoding rules are checked on decodePage alone first; the same inputs are then sent
    // through a real transfer.
    QCOMPARE(platform::decodePage(body, contentType), text);

    // The client decodes by the same rules and keeps the bytes as received.
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page(body, contentType));
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    QVERIFY(fetch(client, engine, "/", spy));
    QCOMPARE(client.replyText(), text);
    // replyBytes holds the body exactly as received, before any decoding.
    QCOMPARE(client.replyBytes(), body);
}

void TestHttpClient::redirectedPost_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    // A 302 or 303 after a POST is followed with a GET and no body.
    QTest::newRow("302 continues with GET") << 302 << QByteArray("GET") << QByteArray();
    QTest::newRow("303 continues with GET") << 303 << QByteArray("GET") << QByteArray();
    // A 307 resends the same method and body to the new address.
    QTest::newRow("307 repeats the POST") << 307 << QByteArray("POST") << QByteArray("q=1");
}

void TestHttpClient::redirectedPost()
{
    QFETCH(int, status);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    FakeSearchEngine engine;
    // The redirect target is an absolute URL on the same engine, with the status taken from the
    // data row.
    engine.route("/form", FakeReply::redirect(engine.url("/done").toLatin1(), status));
    engine.route("/done", FakeReply::page("done"));
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    client.setUrl(engine.url("/form"));
    client.post(QStringLiteral("q=1"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(client.replyText(), QStringLiteral("done"));
    QCOMPARE(engine.requestCount(), 2);
    // lastRequest is the followed request to /done, not the original POST.
    QCOMPARE(engine.lastRequest().method, method);
    QCOMPARE(engine.lastRequest().body, body);
}

void TestHttpClient::closedBeforeReplySentOnce_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("afterEarlierReply");
    QTest::newRow("GET") << false << false;
    QTest::newRow("POST") << true << false;
    // The engine kept the first connection open: it is not the one the next request takes.
    QTest::newRow("GET after a kept-alive reply") << false << true;
    QTest::newRow("POST after a kept-alive reply") << true << true;
}

void TestHttpClient::closedBeforeReplySentOnce()
{
    QFETCH(bool, post);
    QFETCH(bool, afterEarlierReply);
    FakeSearchEngine engine;
    engine.route("/ok", FakeReply::page("ok"));
    engine.route("/closed", FakeReply::closeConnection());
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    if (afterEarlierReply) {
        QVERIFY(fetch(client, engine, "/ok", spy));
        // This first fetch already emitted once on the shared spy, which is why the final count
        // expects 2 in these rows.
        QVERIFY(client.succeeded());
    }
    client.setUrl(engine.url("/closed"));
    if (post)
        client.post(QStringLiteral("q=1"));
    else
        client.get();
    QVERIFY(spy.wait(5000));
    QCOMPARE(client.outcome(), HttpClient::Outcome::Failed);
    QTest::qWait(100); // a resend would come within milliseconds
    // requestCount with a path counts only that route, so the earlier /ok request does not enter
    // this count.
    QCOMPARE(engine.requestCount("/closed"), 1);
    QCOMPARE(spy.count(), afterEarlierReply ? 2 : 1);
}

void TestHttpClient::endIsNotifiedOnceFromTheEventLoop()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("p"));
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    client.setUrl(engine.url("/"));
    client.get();
    // get returns with the client Busy and nothing emitted yet; the end is only reported once the
    // event loop runs.
    QCOMPARE(client.state(), HttpClient::StateBusy);
    QVERIFY(client.busy());
    QCOMPARE(spy.count(), 0);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QVERIFY(!client.busy());

    // The next request on the same client reuses it.
    client.get();
    QVERIFY(spy.wait(5000));
    // The count is cumulative on the spy: one from the first request and one from this second.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(client.replyText(), QStringLiteral("p"));
}

void TestHttpClient::abortEndsTransferWithOneNotification()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::hang());
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    client.setUrl(engine.url("/"));
    client.get();
    // Waits until the engine actually holds the request, so the abort hits a live transfer rather
    // than one not yet sent.
    QTRY_COMPARE(engine.hangingCount(), 1);

    client.abort();
    // Ended, but not yet notified: no new request may start in between.
    QCOMPARE(client.state(), HttpClient::StateEnding);
    QCOMPARE(spy.count(), 0);
    // While Ending, starting a request throws AppError instead of queueing one, so the pending
    // notification still belongs to the aborted transfer.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, client.get());
    client.abort(); // no effect now
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(client.outcome(), HttpClient::Outcome::Aborted);
    QCOMPARE(client.replyText(), QString());
    // held drops to zero once the engine sees the aborted connection close.
    QTRY_COMPARE(engine.held(), 0);
}

void TestHttpClient::abortWhenIdleDoesNothing()
{
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    client.abort();
    QCoreApplication::processEvents();
    // processEvents gives any queued notification its chance to arrive; none must, since an idle
    // abort changes nothing.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(client.state(), HttpClient::StateIdle);
    // Outcome stays None because no request ever ended on this client.
    QCOMPARE(client.outcome(), HttpClient::Outcome::None);
}

void TestHttpClient::ownTimeOut()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::drip("a page that comes too slowly", 1500));
    HttpClient client;
    client.setTimeout(1);
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    QVERIFY(fetch(client, engine, "/", spy));
    QCOMPARE(spy.count(), 1);
    // The client's own timeout ended the transfer, so the result is TimedOut rather than Failed,
    // and both text and bytes are left empty.
    QCOMPARE(client.outcome(), HttpClient::Outcome::TimedOut);
    QCOMPARE(client.replyText(), QString());
    QCOMPARE(client.replyBytes(), QByteArray());
}

void TestHttpClient::deletingBusyClientNotifiesNobody()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::hang());
    int notifications = 0;
    auto* client = new HttpClient;
    // The lambda is tied to this test object, so a notification after the delete would still be
    // counted here.
    connect(client, &HttpClient::stateChanged, this, [&notifications] { ++notifications; });
    client->setUrl(engine.url("/"));
    client->get();
    QTRY_COMPARE(engine.hangingCount(), 1);
    // Deleting while Busy must end the transfer without ever emitting stateChanged.
    delete client;
    // The server sees the connection go; nothing is called back.
    QTRY_COMPARE(engine.held(), 0);
    QCOMPARE(notifications, 0);
}

void TestHttpClient::requestHeadersAndBody()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page("ok"));
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    client.setUrl(engine.url("/find?q=a+b"));
    // With the cache off, the request carries Cache-Control: no-cache, checked below.
    client.setCache(false);
    // The form body is sent as UTF-8, so the accented letter becomes two bytes on the wire.
    client.post(QStringLiteral("q=caf\u00e9&x=1"));
    QVERIFY(spy.wait(5000));

    const auto request = engine.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    // The query is passed through as given; the plus sign is not re-encoded.
    QCOMPARE(request.target, QByteArray("/find?q=a+b"));
    QCOMPARE(request.body, QByteArray("q=caf\xc3\xa9&x=1"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The client sends a fixed User-Agent string, compared byte for byte.
    QCOMPARE(request.header("User-Agent"), QByteArray("Dart Communications PowerTCP"));
    QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
    QVERIFY(client.succeeded());
}

void TestHttpClient::cookiesAreNotKept()
{
    FakeSearchEngine engine;
    FakeReply withCookie = FakeReply::page("c");
    // The reply sets a cookie, so a client that kept cookies would send it back on the next
    // request.
    withCookie.headers.append({QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")});
    engine.route("/", withCookie);
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    QVERIFY(fetch(client, engine, "/one", spy));
    QVERIFY(fetch(client, engine, "/two", spy));
    QCOMPARE(engine.requestCount(), 2);
    // requests().at(1) is the second fetch. Comparing against an empty array checks that the
    // cookie from the first reply was not sent back.
    QCOMPARE(engine.requests().at(1).header("Cookie"), QByteArray());
}

void TestHttpClient::refusedStarts_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("ftp") << "ftp://127.0.0.1/file";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("no scheme") << "www.example.com/x";
    // An empty address is refused like a bad scheme.
    QTest::newRow("empty") << "";
}

void TestHttpClient::refusedStarts()
{
    QFETCH(QString, url);
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    client.setUrl(url);
    try {
        client.get();
        QFAIL("the request started");
    } catch (const platform::AppError& e) {
        // Refused starts throw AppError with InvalidCall rather than ending as a failed outcome.
        QCOMPARE(e.number(), platform::err::InvalidCall);
    }
    QCOMPARE(client.state(), HttpClient::StateIdle);
    QCoreApplication::processEvents();
    // A refused start changes no state, and processEvents proves no notification was queued for it
    // either.
    QCOMPARE(spy.count(), 0);
}

void TestHttpClient::proxyPortMustBeNumber()
{
    HttpClient client;
    // The port must be all digits; a trailing letter is refused.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, client.setProxy(QStringLiteral("proxy.local:80a")));
    // A numeric port out of range is refused too, and a refused value leaves no proxy set.
    QVERIFY_THROWS_EXCEPTION(platform::AppError, client.setProxy(QStringLiteral("proxy.local:70000")));
    QVERIFY(!client.hasProxy());
    // Spaces around the host and the port are trimmed before the value is parsed.
    client.setProxy(QStringLiteral(" proxy.local : 3128 "));
    QVERIFY(client.hasProxy());
    // An empty string clears the proxy.
    client.setProxy(QString());
    QVERIFY(!client.hasProxy());
}

void TestHttpClient::manyClientsEachGetTheirOwnReplies()
{
    // Every client asks twice, the second time from its first notification: the replies of
    // all of them cross on the shared worker, each must land where it was asked for.
    FakeSearchEngine engine;
    // A small latency keeps the replies of the twenty clients in flight at the same time.
    engine.setLatency(5);
    // The reply names the request's target, so each client can check it received its own reply and
    // not another's.
    engine.route("/echo", [](const testsupport::RecordedRequest& request) {
        return FakeReply::page("reply to " + request.target);
    });
    constexpr int kClients = 20;
    std::vector<std::unique_ptr<HttpClient>> clients;
    std::vector<int> notifications(kClients, 0);
    int done = 0;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<HttpClient>());
        HttpClient* client = clients.back().get();
        connect(client, &HttpClient::stateChanged, this, [&, client, i] {
            // notifications[i] is 0 at the first reply and 1 at the second, matching the n in the
            // URL that was asked for. A failed QCOMPARE here only leaves the lambda, so done would
            // stay short and the wait below would time out.
            QCOMPARE(client->replyText(),
                     QStringLiteral("reply to /echo?c=%1&n=%2").arg(i).arg(notifications[i]));
            if (++notifications[i] == 1) {
                client->setUrl(engine.url(QStringLiteral("/echo?c=%1&n=1").arg(i)));
                // A new get from inside the client's own notification: the client must already be
                // idle when it emits.
                client->get();
            } else {
                ++done;
            }
        });
        client->setUrl(engine.url(QStringLiteral("/echo?c=%1&n=0").arg(i)));
        client->get();
    }
    QTRY_COMPARE_WITH_TIMEOUT(done, kClients, 10000);
    // A short extra wait so that any stray third notification would be counted before the check.
    QTest::qWait(50);
    QCOMPARE(notifications, std::vector<int>(kClients, 2));
    // Twenty clients asking twice each gives 40 requests.
    QCOMPARE(engine.requestCount(), 2 * kClients);
}

void TestHttpClient::replyOnItsWayToDeletedClientIsDropped_data()
{
    QTest::addColumn<int>("holdMs");
    // The replies have reached the worker and wait in the clients' event queue.
    QTest::newRow("reply waiting") << 200;
    // The clients go one by one while the worker receives the replies and sends them on.
    QTest::newRow("reply arriving") << 0;
}

void TestHttpClient::replyOnItsWayToDeletedClientIsDropped()
{
    QFETCH(int, holdMs);
    EngineThread engine;
    // call runs the lambda on the engine's thread, where the engine lives.
    engine.call([&] { engine->route("/", FakeReply::hang()); });
    const QString url = engine.get<QString>([](FakeSearchEngine& e) { return e.url("/"); });
    constexpr int kClients = 10;
    std::vector<HttpClient*> clients;
    int notifications = 0;
    for (int i = 0; i < kClients; ++i) {
        auto* client = new HttpClient;
        connect(client, &HttpClient::stateChanged, this, [&notifications] { ++notifications; });
        client->setUrl(url);
        client->get();
        clients.push_back(client);
    }
    // All ten requests are held by the engine before any reply is released.
    QVERIFY(engine.waitForHanging(kClients));
    // Answers every held request at once with a 300000-byte page.
    engine.call([&] { engine->release(FakeReply::page(QByteArray(300000, 'x'))); });
    // Held without taking events.
    QThread::msleep(holdMs);
    for (HttpClient* client : clients) {
        delete client;
        // The short pause between deletions spreads them across the time the worker is delivering
        // replies.
        QThread::usleep(500);
    }
    QTest::qWait(100);
    // No deleted client was notified, whether its reply was still arriving or already waiting in
    // the queue.
    QCOMPARE(notifications, 0);

    // The thread that served them is gone with its last client; a new client starts another.
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    engine.call([&] { engine->route("/", FakeReply::page("again")); });
    client.setUrl(url);
    client.get();
    QVERIFY(spy.wait(5000));
    QCOMPARE(client.replyText(), QStringLiteral("again"));
}

void TestHttpClient::abortAfterHeadersKeepsTheirStatus()
{
    FakeSearchEngine engine;
    FakeReply slow = FakeReply::drip("a body that takes a minute", 60000);
    // A status other than 200, so a kept status can be told apart from a default one.
    slow.status = 203;
    engine.route("/", slow);
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    client.setUrl(engine.url("/"));
    client.get();
    QTRY_COMPARE(engine.requestCount(), 1);
    // The headers go out with the request's answer; only the body waits.
    QTest::qWait(300);
    client.abort();
    QVERIFY(spy.wait(5000));
    QCOMPARE(client.outcome(), HttpClient::Outcome::Aborted);
    // The status from the headers survives the abort, while the partial body is dropped.
    QCOMPARE(client.replyStatus(), 203);
    QCOMPARE(client.replyText(), QString());
}

void TestHttpClient::abortAfterReplyArrivedGivesAborted()
{
    EngineThread engine;
    engine.call([&] {
        engine->route("/", FakeReply::hang());
        engine->route("/next", FakeReply::page("next"));
    });
    HttpClient client;
    QSignalSpy spy(&client, &HttpClient::stateChanged);
    client.setUrl(engine.get<QString>([](FakeSearchEngine& e) { return e.url("/"); }));
    client.get();
    QVERIFY(engine.waitForHanging(1));
    // The reply is released while this thread sleeps without taking events, so it arrives whole
    // but is not yet handled.
    engine.call([&] { engine->release(FakeReply::page("too late")); });
    QThread::msleep(200);
    // The reply is whole and on its way, but the abort came first for the caller.
    client.abort();
    // The abort takes effect at once, even though a whole reply is already queued for the client.
    QCOMPARE(client.state(), HttpClient::StateEnding);
    QVERIFY(spy.wait(5000));
    // The extra wait would let the dropped reply cause a second notification if it were ever
    // delivered.
    QTest::qWait(50);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(client.outcome(), HttpClient::Outcome::Aborted);
    QCOMPARE(client.replyText(), QString());

    // The next request gets its own reply, not the one dropped.
    client.setUrl(engine.get<QString>([](FakeSearchEngine& e) { return e.url("/next"); }));
    client.get();
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(client.outcome(), HttpClient::Outcome::Complete);
    QCOMPARE(client.replyText(), QStringLiteral("next"));
}

void TestHttpClient::bigRepliesWaitingAreAllDecoded()
{
    // Big pages the client's thread has not taken yet: past a budget the worker hands them
    // over undecoded; every client still gets its text decoded by the reply's charset.
    EngineThread engine;
    QByteArray body;
    QString text;
    // Five-byte units are repeated until the body reaches 1200*1024 = 1228800 bytes, that is
    // exactly 245760 units, with the expected text built in step.
    while (body.size() < 1200 * 1024) {
        body += "caf\xe9 ";
        text += QStringLiteral("caf\u00e9 ");
    }
    engine.call([&] { engine->route("/", FakeReply::hang()); });
    const QString url = engine.get<QString>([](FakeSearchEngine& e) { return e.url("/"); });
    constexpr int kClients = 8;
    std::vector<std::unique_ptr<HttpClient>> clients;
    int notifications = 0;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<HttpClient>());
        connect(clients.back().get(), &HttpClient::stateChanged, this, [&notifications] { ++notifications; });
        clients.back()->setUrl(url);
        clients.back()->get();
    }
    QVERIFY(engine.waitForHanging(kClients));
    // The ISO-8859-1 charset is what decodes each high byte into the accented letter expected in
    // text.
    engine.call([&] { engine->release(FakeReply::page(body, "text/html; charset=ISO-8859-1")); });
    // Sleeping without taking events lets all eight big replies pile up before any is handled.
    QThread::msleep(500); // the replies arrive while this thread takes none
    QTRY_COMPARE_WITH_TIMEOUT(notifications, kClients, 10000);
    for (const auto& client : clients) {
        QCOMPARE(client->outcome(), HttpClient::Outcome::Complete);
        QCOMPARE(client->replyBytes(), body);
        // QVERIFY on == rather than QCOMPARE, so a failure does not print two strings of over a
        // megabyte.
        QVERIFY(client->replyText() == text);
    }
}

// A QCoreApplication without GUI provides the event loop that the notifications and QSignalSpy
// waits depend on.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
