#include "platform/HttpClient.h"

#include "platform/AppError.h"
#include "platform/PageCodec.h"
#include "platform/TextCodec.h"

#include <QUrl>
#include <curl/curl.h>

namespace platform {

namespace {

const char kUserAgent[] = "Dart Communications PowerTCP";

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

// One easy handle with what it was given; curl keeps pointers into these.
struct HttpClient::Transfer
{
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    QByteArray url;
    QByteArray proxy;
    QByteArray proxyUser;
    QByteArray proxyPassword;

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

HttpClient::HttpClient(QObject* parent) : QObject(parent)
{
    connect(&m_driver, &CurlMultiDriver::transferDone, this, &HttpClient::onTransferDone);
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &HttpClient::onIdleTimeout);
}

HttpClient::~HttpClient()
{
    endTransfer();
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
    if (!isWebAddress(m_url))
        throw AppError(err::InvalidCall);

    m_status = 0;
    m_outcome = Outcome::None;
    m_body.clear();
    m_text.clear();
    m_errorText.clear();
    m_redirects = 0;
    m_post = post;
    m_postBody = body;
    send(QUrl(m_url.trimmed(), QUrl::TolerantMode).toString(QUrl::FullyEncoded), post, body);
    m_state = StateBusy;
}

void HttpClient::send(const QString& url, bool post, const QByteArray& body)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = curl_easy_init();
    if (!transfer->easy)
        throw AppError(err::InvalidCall);
    CURL* easy = transfer->easy;
    transfer->url = url.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, so that every address is checked before it is asked for.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // A connection of its own for every request: curl sends a request again, unasked, only
    // when a reused connection closes before any reply.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);

    if (!m_cache) {
        transfer->headers = curl_slist_append(transfer->headers, "Cache-Control: no-cache");
        transfer->headers = curl_slist_append(transfer->headers, "Pragma: no-cache");
    }
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    if (post) {
        transfer->headers =
            curl_slist_append(transfer->headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    // Never a proxy from the environment: only the one the settings name.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (m_proxyHost.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else {
        transfer->proxy =
            (QStringLiteral("http://") + m_proxyHost + u':' + QString::number(m_proxyPort)).toUtf8();
        curl_easy_setopt(easy, CURLOPT_PROXY, transfer->proxy.constData());
        if (!m_proxyUser.isEmpty() && !m_proxyPassword.isEmpty()) {
            transfer->proxyUser = m_proxyUser.toUtf8();
            transfer->proxyPassword = m_proxyPassword.toUtf8();
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, transfer->proxyUser.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, transfer->proxyPassword.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        }
    }

    if (!m_driver.add(easy))
        throw AppError(err::InvalidCall);
    m_transfer = transfer.release();
    if (m_timeoutSeconds > 0)
        m_idleTimer.start(m_timeoutSeconds * 1000);
}

size_t HttpClient::onBody(char* data, size_t size, size_t count, void* client)
{
    auto* self = static_cast<HttpClient*>(client);
    const size_t bytes = size * count;
    if (self->m_timeoutSeconds > 0)
        self->m_idleTimer.start(self->m_timeoutSeconds * 1000);
    if (self->m_body.size() + qint64(bytes) > self->m_maxBodyBytes) {
        self->m_outcome = Outcome::TooLarge;
        self->m_errorText = QStringLiteral("Reply larger than %1 bytes").arg(self->m_maxBodyBytes);
        return 0; // curl ends the transfer with a write error
    }
    if (self->m_body.isEmpty()) {
        // One block of the announced size, rather than a chain of ever larger copies.
        curl_off_t length = -1;
        if (curl_easy_getinfo(self->m_transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                CURLE_OK &&
            length > 0 && length <= self->m_maxBodyBytes)
            self->m_body.reserve(qsizetype(length));
    }
    self->m_body.append(data, qsizetype(bytes));
    return bytes;
}

void HttpClient::onTransferDone(void* easy, int curlCode)
{
    // Only the running transfer counts (after a redirect, the new one reports later).
    if (m_transfer && easy == m_transfer->easy)
        finish(curlCode);
}

void HttpClient::finish(int curlCode)
{
    CURL* easy = m_transfer->easy;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    m_status = int(status);
    const char* location = nullptr;
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const QString target = location ? QString::fromUtf8(location) : QString();
    const char* type = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    const QByteArray contentType = type ? QByteArray(type) : QByteArray();

    if (m_outcome == Outcome::None && curlCode == CURLE_OK && isRedirect(m_status) && !target.isEmpty()) {
        endTransfer();
        if (!isWebAddress(target)) {
            m_outcome = Outcome::BadAddress;
            m_errorText = QStringLiteral("Redirect to an address that is not http or https");
        } else if (++m_redirects > MaxRedirects) {
            m_outcome = Outcome::Failed;
            m_errorText = QStringLiteral("Too many redirects");
        } else {
            // 307 and 308 repeat the request as it was; the others continue with a GET.
            const bool keepMethod = m_status == 307 || m_status == 308;
            m_body.clear();
            try {
                send(target, keepMethod && m_post, keepMethod ? m_postBody : QByteArray());
                return;
            } catch (const AppError&) {
                m_outcome = Outcome::Failed;
                m_errorText = QStringLiteral("The redirect could not start");
            }
        }
    } else {
        endTransfer();
        if (m_outcome == Outcome::None) {
            if (curlCode == CURLE_OK) {
                m_outcome = Outcome::Complete;
            } else {
                m_outcome = Outcome::Failed;
                m_errorText = QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)));
            }
        }
    }
    if (m_outcome == Outcome::Complete) {
        m_text = decodePage(m_body, contentType);
    } else {
        m_body.clear();
        m_text.clear();
    }
    m_state = StateEnding;
    QMetaObject::invokeMethod(this, &HttpClient::deliverEnd, Qt::QueuedConnection);
}

// Takes the running transfer off the multi handle and frees it (closing its connection).
void HttpClient::endTransfer()
{
    m_idleTimer.stop();
    if (!m_transfer)
        return;
    m_driver.remove(m_transfer->easy);
    delete m_transfer;
    m_transfer = nullptr;
}

void HttpClient::onIdleTimeout()
{
    if (m_state != StateBusy || !m_transfer)
        return;
    m_outcome = Outcome::TimedOut;
    m_errorText = QStringLiteral("Time out");
    finish(CURLE_OPERATION_TIMEDOUT);
}

void HttpClient::abort()
{
    if (m_state != StateBusy || !m_transfer)
        return;
    m_outcome = Outcome::Aborted;
    m_errorText = QStringLiteral("Aborted");
    finish(CURLE_ABORTED_BY_CALLBACK);
}

void HttpClient::deliverEnd()
{
    if (m_state != StateEnding)
        return;
    m_state = StateIdle;
    Q_EMIT stateChanged(m_state);
}

bool HttpClient::isWebAddress(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    return parsed.isValid() && isWebScheme(parsed);
}

} // namespace platform
