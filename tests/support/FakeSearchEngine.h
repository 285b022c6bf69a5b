#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <utility>

class QTcpServer;

namespace testsupport {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One request as the fake search engine received it.
struct RecordedRequest
{
    QByteArray method; // as sent, e.g. "GET", "POST"
    QByteArray target; // as sent: "/search?q=a+b" (an absolute address when sent to a proxy)
    QByteArray body;
    HeaderList headers; // in order, names as sent

    // The first value of a header, the name matched without regard to letter case; "" when absent.
    QByteArray header(const QByteArray& name) const;
    // The target's path ("/search") and query, also for an absolute target.
    QString path() const;
    QUrlQuery query() const;
    // The target reduced to path and query ("/search?q=a+b"): what routes match against.
    QString pathAndQuery() const;
};

// How the server answers one request.
struct FakeReply
{
    enum class Kind {
        Answer, // status, headers and body at once
        Hang,   // nothing until release() (or until the client gives up)
        Close,  // the connection is closed without an answer
        Drip,   // headers at once, then the body dripBytes at a time every dripInterval ms
    };

    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
    HeaderList headers; // extra headers (e.g. Location, set by redirect())
    int dripInterval = 20;
    int dripBytes = 1;

    // 200 with the body.
    static FakeReply page(const QByteArray& body,
                          const QByteArray& contentType = QByteArrayLiteral("text/html; charset=utf-8"));
    // 200 with an empty body.
    static FakeReply empty();
    // An error status (500 unless told) with a short body.
    static FakeReply error(int status = 500, const QByteArray& body = QByteArrayLiteral("Server error"));
    static FakeReply hang();
    static FakeReply closeConnection();
    static FakeReply drip(const QByteArray& body, int intervalMs, int bytesPerStep = 1);
    // A redirect (302 unless told) to location, absolute or relative to the server.
    static FakeReply redirect(const QByteArray& location, int status = 302);
};

// A fake search engine: an HTTP/1.1 server on 127.0.0.1 at a free port, for tests and
// benchmarks. It starts listening when made and stops (dropping every connection) when
// deleted.
//
// Each request is recorded, then answered by a route: the longest prefix registered with
// route() that the request's path and query start with ("/search" matches
// "/search?q=seo"), else the fallback (404 unless setFallback() says otherwise). A route is
// a fixed reply or a handler that makes a reply from the request (e.g. a result page
// generated from the query). Every answer is sent after latency() ms (0 unless told); the
// handler runs when the request arrives. held() counts requests received and not yet
// answered whole (waiting for their latency, hanging or dripping); maxHeld() is its peak.
// Connections are kept alive between requests as HTTP/1.1 allows.
//
//     testsupport::FakeSearchEngine engine;
//     engine.route("/search", [](const testsupport::RecordedRequest& r) {
//         return testsupport::FakeReply::page(resultPageFor(r.query().queryItemValue("q")));
//     });
//     engine.setLatency(100);
//     fetch(engine.url("/search?q=seo"));
class FakeSearchEngine : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    explicit FakeSearchEngine(QObject* parent = nullptr);
    ~FakeSearchEngine() override;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // baseUrl() followed by pathAndQuery, which starts with "/".
    QString url(const QString& pathAndQuery) const;

    void route(const QString& prefix, const FakeReply& reply);
    void route(const QString& prefix, Handler handler);
    void clearRoutes();
    void setFallback(Handler handler);

    void setLatency(int ms) { m_latency = ms; }
    int latency() const { return m_latency; }

    QList<RecordedRequest> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    // Requests whose path and query start with prefix.
    int requestCount(const QString& prefix) const;
    RecordedRequest lastRequest() const
    {
        return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
    }
    void clearRequests();

    int held() const { return m_held; }
    int maxHeld() const { return m_maxHeld; }
    void resetMaxHeld() { m_maxHeld = m_held; }
    int hangingCount() const;
    // Answers every hanging request with reply (a short page unless told).
    void release(const FakeReply& reply = FakeReply::page(QByteArrayLiteral("released")));

Q_SIGNALS:
    void requestArrived(int index);

private:
    class Connection;
    friend class Connection;

    void onNewConnection();
    FakeReply replyFor(const RecordedRequest& request) const;
    void holdStarted();
    void holdEnded();

    QTcpServer* m_server;
    QList<std::pair<QString, Handler>> m_routes;
    Handler m_fallback;
    int m_latency = 0;
    QList<RecordedRequest> m_requests;
    int m_held = 0;
    int m_maxHeld = 0;
    QList<Connection*> m_connections;
};

} // namespace testsupport

// Replies go into data-driven test tables.
Q_DECLARE_METATYPE(testsupport::FakeReply)
