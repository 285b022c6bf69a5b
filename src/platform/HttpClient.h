#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

struct HttpJob;
class HttpReplyPort;
class HttpWorkerThread;

// One HTTP connection: carries one request at a time, through libcurl on a worker thread
// that every client of the process shares (HttpWorker), so that the network's system calls
// and the decoding of the reply stay off the client's thread. No cache, no cookies kept, http
// and https only (also on redirects), a cap on the body size. Every request goes out once, on
// a connection of its own: a connection the server closes before replying is a failure, never
// a reason to send the request again.
//
// Calling order: set the address (and the proxy), call get() or post(); both return at
// once. When the transfer ends (reply complete, failure or abort) the state goes back to
// 0 and stateChanged(0) is emitted, always from the event loop, never inside a call of
// this class. At that moment replyStatus(), outcome() and replyText() describe the reply.
// Deleting the client ends a running transfer without any notification.
class HttpClient : public QObject
{
    Q_OBJECT

public:
    // state(): idle; a transfer runs; the transfer has ended and its notification is on
    // its way (no new request can start yet).
    static constexpr int StateIdle = 0;
    static constexpr int StateBusy = 1;
    static constexpr int StateEnding = 11;

    static constexpr qint64 DefaultMaxBodyBytes = 16 * 1024 * 1024;
    static constexpr int MaxRedirects = 10;

    enum class Outcome {
        None,       // no transfer has ended yet
        Complete,   // a whole reply arrived; replyStatus() tells whether it is a success
        Aborted,    // abort() ended it
        Failed,     // the connection failed or closed before the reply was whole
        TimedOut,   // the own time-out passed without progress
        TooLarge,   // the body grew past setMaxBodyBytes()'s limit
        BadAddress, // a redirect pointed to an address that is not http or https
                    // (more than MaxRedirects redirects are Failed)
    };

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;

    int state() const { return m_state; }
    bool busy() const { return m_state != StateIdle; }

    void setUrl(const QString& url) { m_url = url; }
    // False: every reply comes from the server (and proxies are asked not to cache).
    void setCache(bool on) { m_cache = on; }
    // The component's own limit on a transfer without progress, in seconds; 0 is none.
    void setTimeout(int seconds) { m_timeoutSeconds = seconds; }

    // "host:port"; an empty text means no proxy. Throws AppError 380 for a port that is
    // not a number from 1 to 65535.
    void setProxy(const QString& hostAndPort);
    void setProxyUserName(const QString& user) { m_proxyUser = user; }
    void setProxyPassword(const QString& password) { m_proxyPassword = password; }
    // Direct connections from the next request on; user name and password are dropped.
    void clearProxy();
    bool hasProxy() const { return !m_proxyHost.isEmpty(); }

    // Start a request of the address setUrl() gave. Throw AppError 5 when a transfer is under
    // way or the address is not an http or https address.
    void get();
    void post(const QString& body);
    // Ends a running transfer; its notification follows. No effect when idle.
    void abort();

    // The HTTP status of the last reply (after redirects), 0 when none arrived.
    int replyStatus() const { return m_status; }
    Outcome outcome() const { return m_outcome; }
    // A whole reply with a 2xx status.
    bool succeeded() const { return m_outcome == Outcome::Complete && m_status >= 200 && m_status < 300; }
    // The body of a whole reply, decoded by its charset; "" for every other outcome, so
    // that a partial page is never taken for a reply.
    QString replyText() const { return m_text; }
    QByteArray replyBytes() const { return m_body; }
    // Drops the reply's text and bytes (kept otherwise until the next request).
    void releaseReply()
    {
        m_body = QByteArray();
        m_text = QString();
    }
    // Why the transfer failed, for the log; "" after a whole reply.
    QString errorText() const { return m_errorText; }

    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    // Whether a request of url may start: an http or https address with a host.
    static bool isWebAddress(const QString& url);

Q_SIGNALS:
    // Emitted once per transfer, when it has ended, with the new state (0).
    void stateChanged(int state);

private:
    void start(bool post, const QByteArray& body);
    // Woken from the worker thread: takes the results waiting in the reply port.
    Q_INVOKABLE void takeResults();
    void deliverEnd();

    std::shared_ptr<HttpReplyPort> m_replyPort;
    // Held from the first request on: the thread ends with its last client.
    std::shared_ptr<HttpWorkerThread> m_worker;
    std::shared_ptr<const HttpJob> m_job; // the running request, null when none
    int m_state = StateIdle;
    QString m_url;
    bool m_cache = false;
    int m_timeoutSeconds = 0;
    QString m_proxyHost;
    quint16 m_proxyPort = 0;
    QString m_proxyUser;
    QString m_proxyPassword;
    qint64 m_maxBodyBytes = DefaultMaxBodyBytes;

    int m_status = 0;
    Outcome m_outcome = Outcome::None;
    QByteArray m_body;
    QString m_text;
    QString m_errorText;
};

} // namespace platform
