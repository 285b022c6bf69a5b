#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

namespace platform {

class SmtpStopper;
class SmtpWorker;

// The SMTP client: hands one message to a mail server through libcurl. The exchange runs on
// a worker thread of the client's own (started with the first send), driven by that thread's
// event loop, because libcurl waits for some of the server's replies inside its own calls;
// the calling thread never waits for the server. Port 465 speaks TLS from the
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
// one. abort() and deleting the client end a running exchange without a notification, at
// once, also while libcurl waits for a reply.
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
    // The longest time without any progress before the exchange ends as timed out.
    void setStallTimeout(int ms) { m_stallTimeoutMs = ms; }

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
    void startWorker();
    void stopJob();
    void notify(int method, int code, const QString& text);
    void onSessionReady(quint64 job);
    void onFinished(quint64 job, int curlCode, const QString& errorText, bool sessionWasReady);

    std::shared_ptr<SmtpStopper> m_stopper;
    QThread m_thread;
    SmtpWorker* m_worker = nullptr; // lives on m_thread, deleted there when it ends
    quint64 m_lastJob = 0;
    quint64 m_job = 0; // the running exchange's number; 0 when none runs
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
