/*
 * Implements a loopback HTTP server. FakeSearchEngine accepts sockets and wraps each one in a
 * Connection. The Connection parses requests from its buffer, records them on the engine and asks
 * replyFor() for the longest matching route. It then writes the reply at once, after the latency,
 * in drips, or not until release(). A Connection handles one request at a time: startHold() stops
 * parsing until answered() or endHold(), and answered() queues readRequests() again for any
 * pipelined request. m_held and m_maxHeld on the engine are kept by holdStarted() and holdEnded(),
 * paired through m_holding.
 */
#include "support/FakeSearchEngine.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace testsupport {

namespace {

// Any other status gets the generic phrase "Status", so the status line stays well formed.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// An origin-form target such as "/search?q=a" gets a placeholder scheme and host so that QUrl
// parses it as absolute; an absolute proxy target is parsed as it is.
QUrl targetUrl(const QByteArray& target)
{
    if (target.startsWith('/'))
        return QUrl(QStringLiteral("http://fake") + QString::fromLatin1(target));
    return QUrl(QString::fromLatin1(target));
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString RecordedRequest::path() const
{
    return targetUrl(target).path();
}

QUrlQuery RecordedRequest::query() const
{
    return QUrlQuery(targetUrl(target));
}

QString RecordedRequest::pathAndQuery() const
{
    if (target.startsWith('/'))
        return QString::fromLatin1(target);
    const QUrl url = targetUrl(target);
    QString text = url.path(QUrl::FullyEncoded);
    if (text.isEmpty())
        text = QStringLiteral("/");
    if (url.hasQuery())
        text += u'?' + url.query(QUrl::FullyEncoded);
    return text;
}

FakeReply FakeReply::page(const QByteArray& body, const QByteArray& contentType)
{
    FakeReply r;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeReply FakeReply::empty()
{
    return page(QByteArray());
}

FakeReply FakeReply::error(int status, const QByteArray& body)
{
    FakeReply r = page(body, QByteArrayLiteral("text/plain"));
    r.status = status;
    return r;
}

FakeReply FakeReply::hang()
{
    FakeReply r;
    r.kind = Kind::Hang;
    return r;
}

FakeReply FakeReply::closeConnection()
{
    FakeReply r;
    r.kind = Kind::Close;
    return r;
}

FakeReply FakeReply::drip(const QByteArray& body, int intervalMs, int bytesPerStep)
{
    FakeReply r = page(body);
    r.kind = Kind::Drip;
    r.dripInterval = intervalMs;
    // At least one byte per step, so a zero or negative count cannot stall the drip.
    r.dripBytes = qMax(1, bytesPerStep);
    return r;
}

FakeReply FakeReply::redirect(const QByteArray& location, int status)
{
    FakeReply r = page(QByteArray());
    r.status = status;
    r.headers.append({QByteArrayLiteral("Location"), location});
    return r;
}

// One client connection: reads requests one after another and answers each in turn.
class FakeSearchEngine::Connection : public QObject
{
public:
    Connection(FakeSearchEngine* engine, QTcpSocket* socket)
        : QObject(engine), m_engine(engine), m_socket(socket)
    {
        // Reparenting makes the Connection own the socket, so deleting the Connection also deletes
        // the socket.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::readRequests);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::finish);
        m_dripTimer.setSingleShot(false);
        connect(&m_dripTimer, &QTimer::timeout, this, &Connection::dripStep);
    }

    ~Connection() override
    {
        // Disconnecting first keeps abort() from emitting disconnected into finish() on an object
        // being destroyed.
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        m_dripTimer.stop();
        // Keeps the engine's held count balanced when a connection is destroyed mid-answer.
        endHold();
    }

    bool hanging() const { return m_hanging; }

    // Only a hanging request is answered; an idle, delayed or dripping connection is left alone.
    void release(const FakeReply& reply)
    {
        if (!m_hanging)
            return;
        m_hanging = false;
        answer(reply);
    }

    void finish()
    {
        // Guards against a second run, e.g. disconnected arriving after a Close reply already
        // finished. deleteLater() keeps the object alive until control returns to the event loop,
        // since finish() is often reached from this object's own slots.
        if (m_finished)
            return;
        m_finished = true;
        m_dripTimer.stop();
        endHold();
        m_engine->m_connections.removeAll(this);
        m_socket->abort();
        deleteLater();
    }

private:
    void readRequests()
    {
        m_buffer += m_socket->readAll();
        // While a request is held, no further one is parsed, so pipelined requests wait in
        // m_buffer and are answered in order.
        while (!m_holding && !m_finished) {
            const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            RecordedRequest request;
            const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            request.target = requestLine.value(1);
            const QByteArray version = requestLine.value(2);
            qsizetype contentLength = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                // A line with no colon, or a colon at position 0, is not a header; parsing starts
                // at 1 to skip the request line.
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                    contentLength = value.toLongLong();
            }
            // Example: if the head ends with the blank line at headerEnd 36, the head takes 40
            // bytes, and a Content-Length of 10 needs 50 bytes buffered. With fewer, parsing waits
            // for the next readyRead.
            if (m_buffer.size() < headerEnd + 4 + contentLength)
                return; // the body is still coming
            request.body = m_buffer.mid(headerEnd + 4, contentLength);
            m_buffer.remove(0, headerEnd + 4 + contentLength);

            const QByteArray connection = request.header("Connection").toLower();
            // HTTP/1.1 stays open unless the client asks to close; HTTP/1.0 closes unless it asks
            // for keep-alive.
            m_closeAfter =
                connection.contains("close") || (version == "HTTP/1.0" && !connection.contains("keep-alive"));
            m_engine->m_requests.append(request);
            // The hold starts before the handler runs, so held() already counts this request
            // inside requestArrived slots.
            startHold();
            const FakeReply reply = m_engine->replyFor(request);
            Q_EMIT m_engine->requestArrived(int(m_engine->m_requests.size()) - 1);
            // A slot on requestArrived may have finished this connection; deleteLater() keeps it
            // alive long enough to read m_finished here.
            if (m_finished)
                return;
            if (reply.kind == FakeReply::Kind::Hang) {
                m_hanging = true;
                return;
            }
            const int latency = m_engine->m_latency;
            if (latency > 0) {
                QPointer<Connection> self(this);
                // The timer is tied to this, and self is checked again before answering in case
                // the connection was deleted first.
                QTimer::singleShot(latency, this, [self, reply] {
                    if (self)
                        self->answer(reply);
                });
            } else {
                answer(reply);
            }
        }
    }

    void answer(const FakeReply& reply)
    {
        if (m_finished)
            return;
        // Close drops the connection without writing anything, not even a status line.
        if (reply.kind == FakeReply::Kind::Close) {
            finish();
            return;
        }
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        if (!reply.contentType.isEmpty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        // Content-Length is the whole body for Drip too, so the client knows when the slow body is
        // complete.
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        head += m_closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        if (reply.kind == FakeReply::Kind::Drip) {
            m_socket->write(head);
            m_drip = reply.body;
            m_dripBytes = reply.dripBytes;
            m_dripTimer.start(reply.dripInterval);
            // An empty drip body has nothing to send, so the answer is complete with the head
            // alone.
            if (m_drip.isEmpty())
                answered();
            return;
        }
        m_socket->write(head + reply.body);
        answered();
    }

    void dripStep()
    {
        if (m_finished)
            return;
        // The last step may be shorter: a 5-byte body at 2 per step goes out as 2, 2, 1.
        m_socket->write(m_drip.left(m_dripBytes));
        m_drip.remove(0, m_dripBytes);
        if (m_drip.isEmpty())
            answered();
    }

    void answered()
    {
        m_dripTimer.stop();
        endHold();
        if (m_closeAfter) {
            // Once the written data is flushed, the socket's disconnected signal runs finish().
            m_socket->disconnectFromHost();
            return;
        }
        // The next request may already be waiting in the buffer.
        QMetaObject::invokeMethod(this, &Connection::readRequests, Qt::QueuedConnection);
    }

    void startHold()
    {
        m_holding = true;
        m_engine->holdStarted();
    }

    void endHold()
    {
        // Safe to call repeatedly from the destructor, finish() and answered(). m_hanging is
        // cleared too, since a request no longer held cannot be hanging.
        if (!m_holding)
            return;
        m_holding = false;
        m_hanging = false;
        m_engine->holdEnded();
    }

    FakeSearchEngine* m_engine;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
    bool m_holding = false;
    bool m_hanging = false;
    bool m_closeAfter = false;
    bool m_finished = false;
    QByteArray m_drip;
    int m_dripBytes = 1;
    QTimer m_dripTimer;
};

FakeSearchEngine::FakeSearchEngine(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_fallback = [](const RecordedRequest&) { return FakeReply::error(404, QByteArrayLiteral("Not Found")); };
    connect(m_server, &QTcpServer::newConnection, this, &FakeSearchEngine::onNewConnection);
    // Port 0 lets the system choose a free port, which port() reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
}

FakeSearchEngine::~FakeSearchEngine()
{
    m_server->close();
    // Cleared before deleting, so m_connections never holds a pointer to a connection that is
    // being destroyed.
    const QList<Connection*> connections = m_connections;
    m_connections.clear();
    qDeleteAll(connections);
}

bool FakeSearchEngine::isListening() const
{
    return m_server->isListening();
}

quint16 FakeSearchEngine::port() const
{
    return m_server->serverPort();
}

QString FakeSearchEngine::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString FakeSearchEngine::url(const QString& pathAndQuery) const
{
    return baseUrl() + pathAndQuery;
}

void FakeSearchEngine::route(const QString& prefix, const FakeReply& reply)
{
    route(prefix, [reply](const RecordedRequest&) { return reply; });
}

void FakeSearchEngine::route(const QString& prefix, Handler handler)
{
    // Registering a prefix again replaces its handler in place instead of adding a second entry.
    for (auto& entry : m_routes) {
        if (entry.first == prefix) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_routes.append({prefix, std::move(handler)});
}

void FakeSearchEngine::clearRoutes()
{
    m_routes.clear();
}

void FakeSearchEngine::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

int FakeSearchEngine::requestCount(const QString& prefix) const
{
    int n = 0;
    // Matches on the reduced path and query, so absolute proxy targets count the same as
    // origin-form ones.
    for (const auto& request : m_requests) {
        if (request.pathAndQuery().startsWith(prefix))
            ++n;
    }
    return n;
}

void FakeSearchEngine::clearRequests()
{
    m_requests.clear();
}

int FakeSearchEngine::hangingCount() const
{
    int n = 0;
    for (const Connection* connection : m_connections) {
        if (connection->hanging())
            ++n;
    }
    return n;
}

void FakeSearchEngine::release(const FakeReply& reply)
{
    // Iterates over a copy, because a Close reply runs finish(), which removes the connection from
    // m_connections.
    const QList<Connection*> connections = m_connections;
    for (Connection* connection : connections)
        connection->release(reply);
}

void FakeSearchEngine::onNewConnection()
{
    // Drains every pending socket, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        m_connections.append(new Connection(this, socket));
}

FakeReply FakeSearchEngine::replyFor(const RecordedRequest& request) const
{
    const QString target = request.pathAndQuery();
    const Handler* best = nullptr;
    qsizetype bestLength = -1;
    for (const auto& [prefix, handler] : m_routes) {
        // The longest prefix wins whatever the registration order: with "/search" and
        // "/search?q=seo" both routed, "/search?q=seo&p=2" goes to the second.
        if (target.startsWith(prefix) && prefix.size() > bestLength) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    return best ? (*best)(request) : m_fallback(request);
}

void FakeSearchEngine::holdStarted()
{
    ++m_held;
    // The peak rises with each start and never falls here, so resetMaxHeld() restarts it from the
    // current level.
    m_maxHeld = qMax(m_maxHeld, m_held);
}

void FakeSearchEngine::holdEnded()
{
    --m_held;
}

} // namespace testsupport
