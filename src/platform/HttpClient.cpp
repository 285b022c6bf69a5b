#include "platform/HttpClient.h"

#include "platform/AppError.h"
#include "platform/LogText.h"
#include "platform/PageCodec.h"
#include "platform/TextCodec.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace platform {

namespace {

// Qt's error texts may quote the address; its log-in part must not reach the log.
QString errorTextWithoutLogin(QString text, const QUrl& url)
{
    if (url.userInfo().isEmpty())
        return text;
    for (const QString& form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
        text.replace(form, withoutLogin(form));
    for (const QString& secret : {url.password(QUrl::FullyDecoded), url.password(QUrl::FullyEncoded)}) {
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

const QByteArray kUserAgent = QByteArrayLiteral("Dart Communications PowerTCP");

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_manager->setProxy(QNetworkProxy::NoProxy);
    connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [this](const QNetworkProxy&, QAuthenticator* authenticator) {
                // Offer the stored credentials once per request; a refusal then ends it.
                if (m_proxyUser.isEmpty() || m_proxyPassword.isEmpty() || m_proxyAuthAttempts++ > 0)
                    return;
                authenticator->setUser(m_proxyUser);
                authenticator->setPassword(m_proxyPassword);
            });
}

HttpClient::~HttpClient()
{
    if (QNetworkReply* reply = m_reply.data()) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        delete reply;
    }
}

void HttpClient::setProxy(const QString& hostAndPort)
{
    const QString text = hostAndPort.trimmed();
    if (text.isEmpty()) {
        clearProxy();
        return;
    }
    const qsizetype colon = text.lastIndexOf(u':');
    const QString host = (colon < 0 ? text : text.left(colon)).trimmed();
    bool ok = colon >= 0;
    const uint port = ok ? text.mid(colon + 1).trimmed().toUInt(&ok) : 0;
    if (host.isEmpty() || !ok || port == 0 || port > 65535)
        throw AppError(err::InvalidPropertyValue);
    m_proxyHost = host;
    m_proxyPort = quint16(port);
}

void HttpClient::clearProxy()
{
    m_proxyHost.clear();
    m_proxyPort = 0;
    m_proxyUser.clear();
    m_proxyPassword.clear();
}

void HttpClient::get()
{
    start(false, QByteArray());
}

void HttpClient::post(const QString& body)
{
    start(true, encodeText(body));
}

void HttpClient::start(bool post, const QByteArray& body)
{
    if (m_state != StateIdle)
        throw AppError(err::InvalidCall);
    const QUrl url(m_url.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || !isWebScheme(url))
        throw AppError(err::InvalidCall);

    m_status = 0;
    m_outcome = Outcome::None;
    m_body.clear();
    m_text.clear();
    m_errorText.clear();
    m_proxyAuthAttempts = 0;
    m_redirects = 0;

    if (m_proxyHost.isEmpty()) {
        m_manager->setProxy(QNetworkProxy::NoProxy);
    } else {
        QNetworkProxy proxy(QNetworkProxy::HttpProxy, m_proxyHost, m_proxyPort);
        if (!m_proxyUser.isEmpty() && !m_proxyPassword.isEmpty()) {
            proxy.setUser(m_proxyUser);
            proxy.setPassword(m_proxyPassword);
        }
        m_manager->setProxy(proxy);
    }
    send(url, post, body);
    m_state = StateBusy;
}

void HttpClient::send(const QUrl& url, bool post, const QByteArray& body)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         m_cache ? QNetworkRequest::PreferNetwork : QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, m_cache);
    if (!m_cache)
        request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Redirects are followed here, so that every address is checked before it is asked for.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (m_timeoutSeconds > 0)
        request.setTransferTimeout(m_timeoutSeconds * 1000);

    QNetworkReply* reply;
    if (post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = m_manager->post(request, body);
    } else {
        reply = m_manager->get(request);
    }
    m_reply = reply;
    m_post = post;
    m_postBody = body;
    connect(reply, &QNetworkReply::readyRead, this, &HttpClient::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpClient::onFinished);
}

// Follows a redirect reply; false when the reply is not one.
bool HttpClient::followRedirect(QNetworkReply* reply)
{
    static const QList<int> redirects{301, 302, 303, 307, 308};
    const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!redirects.contains(m_status) || !location.isValid())
        return false;
    const QUrl target = reply->url().resolved(location.toUrl());
    if (!target.isValid() || !isWebScheme(target)) {
        m_outcome = Outcome::BadAddress;
        m_errorText = QStringLiteral("Redirect to an address that is not http or https");
        return false;
    }
    if (++m_redirects > MaxRedirects) {
        m_outcome = Outcome::Failed;
        m_errorText = QStringLiteral("Too many redirects");
        return false;
    }
    // 307 and 308 repeat the request as it was; the others continue with a GET.
    const bool keepMethod = m_status == 307 || m_status == 308;
    m_body.clear();
    send(target, keepMethod && m_post, keepMethod ? m_postBody : QByteArray());
    return true;
}

void HttpClient::abort()
{
    if (m_state != StateBusy || !m_reply)
        return;
    failAndAbort(Outcome::Aborted, QStringLiteral("Aborted"));
}

void HttpClient::failAndAbort(Outcome outcome, const QString& text)
{
    if (m_outcome == Outcome::None) {
        m_outcome = outcome;
        m_errorText = text;
    }
    if (m_reply)
        m_reply->abort(); // finishes the reply, which ends the transfer in onFinished
}

void HttpClient::onReadyRead()
{
    if (!m_reply || sender() != m_reply || m_outcome != Outcome::None)
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > m_maxBodyBytes)
        failAndAbort(Outcome::TooLarge, QStringLiteral("Reply larger than %1 bytes").arg(m_maxBodyBytes));
}

void HttpClient::onFinished()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply || sender() != reply)
        return;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();

    m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_outcome == Outcome::None && followRedirect(reply))
        return;
    if (m_outcome == Outcome::None) {
        m_body += reply->readAll();
        const auto error = reply->error();
        // Qt reports 4xx and 5xx replies as errors too; they are whole replies all the same.
        const bool httpError =
            (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
            (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
        const bool wholeReply = error == QNetworkReply::NoError || (m_status > 0 && httpError);
        if (m_body.size() > m_maxBodyBytes) {
            m_outcome = Outcome::TooLarge;
            m_errorText = QStringLiteral("Reply larger than %1 bytes").arg(m_maxBodyBytes);
        } else if (wholeReply) {
            m_outcome = Outcome::Complete;
        } else if (error == QNetworkReply::OperationCanceledError && m_timeoutSeconds > 0) {
            // Only the transfer time-out cancels a reply that abort() did not end.
            m_outcome = Outcome::TimedOut;
            m_errorText = QStringLiteral("Time out");
        } else {
            m_outcome = Outcome::Failed;
            m_errorText = errorTextWithoutLogin(reply->errorString(), reply->url());
        }
    }
    if (m_outcome == Outcome::Complete) {
        m_text = decodePage(m_body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    } else {
        m_body.clear();
        m_text.clear();
    }
    m_state = StateEnding;
    QMetaObject::invokeMethod(this, &HttpClient::deliverEnd, Qt::QueuedConnection);
}

void HttpClient::deliverEnd()
{
    if (m_state != StateEnding)
        return;
    m_state = StateIdle;
    Q_EMIT stateChanged(m_state);
}

} // namespace platform
