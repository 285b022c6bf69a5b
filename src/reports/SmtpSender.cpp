/*
 * Sends one mail through platform::SmtpClient using three states. The sender is Idle until
 * sendMail() has checked and built the message and started the client, Running while the client's
 * done signals come in, and Ending once an outcome has been queued. onDone() turns each step's
 * result into the next step (connect, send, disconnect) or into complete(). A failed preparation
 * or cancel() goes through completeLater(), so completed() is always raised from the event loop.
 * complete() returns the state to Idle before it emits, which makes a second completion do nothing
 * and lets a slot start the next send.
 */
#include "reports/SmtpSender.h"

#include "foundation/ErrorLog.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/NumberRules.h"
#include "platform/SmtpClient.h"

#include <QPointer>

namespace {

// Turns the port text into a number; any value outside 1 to 65535, such as "0" or "70000", throws
// InvalidPropertyValue, which sendMail reports as PrepareFailed.
int portNumber(const QString& text)
{
    const qint32 port = NumberRules::toInt32(text);
    if (port < 1 || port > 65535)
        throw platform::AppError(platform::err::InvalidPropertyValue);
    return port;
}

} // namespace

// The client is a child of this object, so it is deleted with the sender; every step result of the
// client arrives through onDone.
SmtpSender::SmtpSender(QObject* parent) : QObject(parent), m_client(new platform::SmtpClient(this))
{
    connect(m_client, &platform::SmtpClient::done, this, &SmtpSender::onDone);
}

SmtpSender::~SmtpSender() = default;

void SmtpSender::setExtraCaFile(const QString& path)
{
    m_client->setExtraCaFile(path);
}

void SmtpSender::setStallTimeout(int ms)
{
    m_client->setStallTimeout(ms);
}

void SmtpSender::sendMail()
{
    const QString serverText = QStringLiteral("SMTP Server: ") + m_host + QStringLiteral(" Port: ") + m_port;
    // Ending counts as busy too: a completion that is still queued must be delivered before
    // another send may start.
    if (m_state != State::Idle) {
        ErrorLog::write(QStringLiteral("SendMail_Error: a send is already under way") + serverText);
        return;
    }
    const QString to = m_message.toRecipient();
    if (to.indexOf(u'@') < 2) {
        completeLater(InvalidAddress, QStringLiteral("Invalid email address: ") + to);
        return;
    }
    // Every check and the message build run before any client setting changes, so a failure here
    // leaves the client unchanged and starts no send.
    try {
        // A line break in a header value would start a header of its own.
        const QString unsafe = m_message.unsafeHeaderField();
        if (!unsafe.isEmpty()) {
            throw platform::AppError(platform::err::InvalidPropertyValue,
                                     QStringLiteral("Line break or NUL in ") + unsafe);
        }
        const int port = portNumber(m_port);
        const int proxyPort = m_proxy.isEmpty() ? 0 : portNumber(m_proxyPort);
        const QByteArray bytes = m_message.build(platform::Clock::now());

        // The one user name and password pair serves the server log-in only when authentication is
        // on, and the proxy log-in only when a proxy is set; otherwise empty strings are passed.
        m_client->setAuthentication(m_authentication);
        m_client->setUserName(m_authentication ? m_userName : QString());
        m_client->setPassword(m_authentication ? m_password : QString());
        m_client->setProxy(m_proxy, proxyPort);
        m_client->setProxyUserName(m_proxy.isEmpty() ? QString() : m_userName);
        m_client->setProxyPassword(m_proxy.isEmpty() ? QString() : m_password);
        m_client->setHost(m_host);
        m_client->setPort(port);
        // Running is set before send() so that this send's done signals pass the check in onDone.
        m_state = State::Running;
        m_client->send(m_message.envelopeSender(), m_message.envelopeRecipients(), bytes);
    } catch (const platform::AppError& e) {
        // completeLater then moves the state on to Ending, so no new send can start before this
        // failure is reported.
        m_state = State::Idle;
        ErrorLog::write(QStringLiteral("SendMail_Error: ") + e.description() + serverText);
        completeLater(PrepareFailed,
                      QStringLiteral("SendMail_Error: ") + e.description() + u' ' + serverText);
    }
}

void SmtpSender::cancel()
{
    // After this the state is Ending, so onDone drops the aborted client's done signals and only
    // the queued Cancelled completion follows.
    if (m_state != State::Running)
        return;
    m_client->abort();
    completeLater(Cancelled, QStringLiteral("Stop, cancel by user."));
}

void SmtpSender::onDone(int method, int errorCode, const QString& errorText)
{
    if (m_state != State::Running)
        return;
    const QString server = QStringLiteral(" server: ") + m_client->host();
    try {
        switch (method) {
        case platform::SmtpClient::MethodConnect:
            // On success the client goes on with the message by itself.
            if (errorCode != 0)
                complete(errorCode, QStringLiteral("Error on Connect: ") + errorText + server);
            return;
        case platform::SmtpClient::MethodSend:
            if (errorCode != 0) {
                // A slot of sendMailError may delete the sender or cancel the send, and the guard
                // stops in both cases; otherwise the session is closed and the disconnect step's
                // result completes the send.
                const QPointer<SmtpSender> alive(this);
                Q_EMIT sendMailError(errorCode, QStringLiteral("Error on SendMail <") +
                                                    m_message.toRecipient() + QStringLiteral(">: ") +
                                                    errorText + server);
                if (!alive || m_state != State::Running)
                    return;
            }
            m_client->disconnectFromServer();
            return;
        case platform::SmtpClient::MethodDisconnect:
            // Every send that gets past connecting ends here, with the disconnect step's code as
            // the completion code.
            complete(errorCode, errorText);
            return;
        default:
            // Any other step: an error completes at once, and success closes the session.
            if (errorCode != 0)
                complete(errorCode, errorText);
            else
                m_client->disconnectFromServer();
            return;
        }
    } catch (const platform::AppError& e) {
        // A client call that throws is logged and the session closed; the done signal of the
        // disconnect step then completes the send.
        ErrorLog::write(QStringLiteral("m_oSmtp_Done_Error: ") + QString::number(e.number()) +
                        QStringLiteral(" - ") + e.description() + QStringLiteral(" Host: ") +
                        m_client->host() + QStringLiteral(" To: ") + m_message.toRecipient());
        m_client->disconnectFromServer();
    }
}

void SmtpSender::completeLater(int code, const QString& text)
{
    // Ending makes sendMail refuse and onDone ignore signals until the queued call runs; because
    // the call is queued on this object, it is dropped if the sender is deleted first.
    m_state = State::Ending;
    QMetaObject::invokeMethod(
        this, [this, code, text] { complete(code, text); }, Qt::QueuedConnection);
}

void SmtpSender::complete(int code, const QString& text)
{
    // Only the first completion of a send is raised; Idle is set before the signal so that a slot
    // may start the next send at once.
    if (m_state == State::Idle)
        return;
    m_state = State::Idle;
    Q_EMIT completed(code, text);
}
