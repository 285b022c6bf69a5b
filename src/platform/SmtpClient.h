#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <map>

class QSocketNotifier;

namespace platform {

// The SMTP client: hands one message to a mail server through libcurl, driven by Qt's event
// loop (socket notifiers and timers, no thread of its own). Port 465 speaks TLS from the
// start; on any other port STARTTLS is used whenever the server offers it, and required
// when the client logs in, so that a password never travels in clear. Certificates and host
// names are always checked. Through a proxy, the connection is tunnelled (HTTP CONNECT).
//
// Each step ends with one done(method, errorCode, errorText) notification, always from the
// event loop, never inside a call of this class:
//   MethodConnect: the session is ready (greeting, TLS, log-in) or could not be set up;
//   MethodSend:    the server accepted the message, or refused the sender, a recipient or
//                  the message;
//   MethodDisconnect: after disconnectFromServer().
// Error codes are libcurl's; the error text holds the server's last refusal when there was
// one. abort() and deleting the client end a running exchange without a notification.
//
// libcurl waits for the server's reply to the end of the message, and to QUIT, inside
// its own call: that wait is bounded by the stall limit.
class SmtpClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int MethodConnect = 1;
    static constexpr int MethodDisconnect = 2;
    static constexpr int MethodSend = 3;

    static constexpr int DefaultConnectTimeoutMs = 30000;
    static constexpr int DefaultStallTimeoutMs = 60000;

    explicit SmtpClient(QObject* parent = nullptr);
    ~SmtpClient() override;

    QString host() const { return m_host; }
    void setHost(const QString& host) { m_host = host; }
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    // Log in (SMTP AUTH) with the user name and password; needs TLS.
    void setAuthentication(bool on) { m_authentication = on; }
    void setUserName(const QString& user) { m_user = user; }
    void setPassword(const QString& password) { m_password = password; }
    // An HTTP proxy to tunnel through; "" for none. User name and password log in to it.
    void setProxy(const QString& host, int port)
    {
        m_proxyHost = host;
        m_proxyPort = port;
    }
    void setProxyUserName(const QString& user) { m_proxyUser = user; }
    void setProxyPassword(const QString& password) { m_proxyPassword = password; }
    // Certificates trusted beyond the system's (a PEM file); "" for the system's alone.
    void setExtraCaFile(const QString& path) { m_caFile = path; }
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    // The longest time without any progress before the exchange ends as timed out.
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }
    int stallTimeout() const { return m_stallTimeoutMs; }

    bool busy() const { return m_busy; }

    // Connects and sends: envelope sender ("" for the null sender), recipients and the
    // message (CR LF line ends; dot-stuffing is done here). Notifications follow.
    // Throws AppError 5 while an exchange runs.
    void send(const QString& sender, const QStringList& recipients, const QByteArray& message);
    // Ends the session; done(MethodDisconnect, 0, "") follows.
    void disconnectFromServer();
    // Ends a running exchange at once, without notification.
    void abort();

Q_SIGNALS:
    void done(int method, int errorCode, const QString& errorText);

private:
    struct Transfer;

    void finish(int curlCode);
    void endTransfer();
    void notify(int method, int code, const QString& text);
    void onStalled();
    void onCurlTimer();
    void onSocketReady(qintptr socket, int direction);
    void readMessages();
    void watchSocket(qintptr socket, int what);
    void noteProgress();
    static int onSocket(void* easy, int socket, int what, void* client, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* client);
    static size_t onRead(char* buffer, size_t size, size_t count, void* client);
    static int onDebug(void* easy, int type, char* data, size_t size, void* client);

    void* m_multi = nullptr; // CURLM
    Transfer* m_transfer = nullptr;
    struct Watch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    std::map<qintptr, Watch> m_watches;
    QTimer m_curlTimer;
    QTimer m_stallTimer;
    bool m_busy = false;
    // Bumped by abort(): notifications queued before it are dropped.
    quint64 m_generation = 0;

    QString m_host;
    int m_port = 25;
    bool m_authentication = false;
    QString m_user;
    QString m_password;
    QString m_proxyHost;
    int m_proxyPort = 0;
    QString m_proxyUser;
    QString m_proxyPassword;
    QString m_caFile;
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    int m_stallTimeoutMs = DefaultStallTimeoutMs;
};

} // namespace platform
