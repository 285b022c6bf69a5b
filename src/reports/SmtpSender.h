#pragma once

#include "reports/MailMessage.h"

#include <QObject>
#include <QString>

namespace platform {
class SmtpClient;
}

// Sends one MailMessage to the mail server: checks the recipient, builds the message, hands
// server, port and proxy to the SMTP client and follows its steps (connect, send,
// disconnect). sendMail() returns at once; every send ends with exactly one completed(),
// always from the event loop:
//   0      sent (or refused by the server: then sendMailError() came first);
//   30003  the recipient address is not valid;
//   30004  the send could not be prepared (a port that is not a number, a line break in a
//          header field...);
//   30006  cancel() stopped it;
//   other  the SMTP client's error code (connecting failed).
// A sender deleted during a send raises nothing more.
class SmtpSender : public QObject
{
    Q_OBJECT

public:
    static constexpr int InvalidAddress = 30003;
    static constexpr int PrepareFailed = 30004;
    static constexpr int Cancelled = 30006;

    explicit SmtpSender(QObject* parent = nullptr);
    ~SmtpSender() override;

    MailMessage& message() { return m_message; }

    QString host() const { return m_host; }
    void setHost(const QString& v) { m_host = v; }
    // A number from 1 to 65535 when sending.
    QString port() const { return m_port; }
    void setPort(const QString& v) { m_port = v; }
    // Log-in of the SMTP server when authentication is set; of the proxy when proxy() is set.
    QString userName() const { return m_userName; }
    void setUserName(const QString& v) { m_userName = v; }
    QString password() const { return m_password; }
    void setPassword(const QString& v) { m_password = v; }
    void setAuthentication(bool v) { m_authentication = v; }
    // An HTTP proxy host; not empty sends through it (proxyPort() must then be a number).
    QString proxy() const { return m_proxy; }
    void setProxy(const QString& v) { m_proxy = v; }
    QString proxyPort() const { return m_proxyPort; }
    void setProxyPort(const QString& v) { m_proxyPort = v; }
    // Transport details that have no setting of their own (tests).
    void setExtraCaFile(const QString& path);
    void setStallTimeout(int ms);

    // Whether a send has started and its completed() has not been raised yet.
    bool sending() const { return m_state != State::Idle; }

    // Starts one send and returns; the outcome follows through the signals. Refused (and
    // logged) while a send runs.
    void sendMail();
    // Stops a running send: completed(30006, "Stop, cancel by user."), nothing after it.
    // No effect when no send runs.
    void cancel();

Q_SIGNALS:
    void completed(int errorCode, const QString& errorDesc);
    // The server refused the message; completed() follows.
    void sendMailError(int errorCode, const QString& errorDesc);

private:
    enum class State { Idle, Running, Ending };

    void onDone(int method, int errorCode, const QString& errorText);
    void completeLater(int code, const QString& text);
    void complete(int code, const QString& text);

    MailMessage m_message;
    platform::SmtpClient* m_client = nullptr;
    State m_state = State::Idle;
    QString m_host;
    QString m_port;
    QString m_userName;
    QString m_password;
    bool m_authentication = false;
    QString m_proxy;
    QString m_proxyPort;
};
