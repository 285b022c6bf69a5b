/*
 * Runs one HTTP request at a time by packing the client's settings into an HttpJob and handing it
 * to the shared worker thread. The worker posts its results to a reply port, which invokes
 * takeResults() on this object. start() clears the last reply and sets the busy state.
 * takeResults() accepts only the result whose job number matches the running job, then returns to
 * idle and emits stateChanged. abort() stops the job and queues deliverEnd(), so that the
 * notification still comes from the event loop.
 */
#include "platform/HttpClient.h"

#include "platform/AppError.h"
#include "platform/HttpWorker.h"
#include "platform/PageCodec.h"
#include "platform/TextCodec.h"

#include <QMetaMethod>
#include <QUrl>

namespace platform {

namespace {

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent)
{
    // Looked up once by its signature; takeResults is Q_INVOKABLE, so it is in the meta-object.
    static const QMetaMethod take = staticMetaObject.method(staticMetaObject.indexOfMethod("takeResults()"));
    m_replyPort = std::make_shared<HttpReplyPort>(this, take);
}

HttpClient::~HttpClient()
{
    // Nothing reaches this object from now on; a result already posted goes with it.
    m_replyPort->detach();
    if (m_job && m_worker)
        m_worker->stop(m_job->id);
}

void HttpClient::setProxy(const QString& hostAndPort)
{
    const QString text = hostAndPort.trimmed();
    if (text.isEmpty()) {
        clearProxy();
        return;
    }
    // The last colon splits off the port: "cache:8080" gives host "cache" and port 8080. Text
    // without a colon leaves ok false and throws.
    const qsizetype colon = text.lastIndexOf(u':');
    const QString host = (colon < 0 ? text : text.left(colon)).trimmed();
    bool ok = colon >= 0;
    const uint port = ok ? text.mid(colon + 1).trimmed().toUInt(&ok) : 0;
    // On a throw the previous proxy stays as it was.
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
    const QUrl address(m_url.trimmed(), QUrl::TolerantMode);
    if (!address.isValid() || !isWebScheme(address))
        throw AppError(err::InvalidCall);

    auto job = std::make_shared<HttpJob>();
    job->id = HttpWorkerThread::nextJobNumber();
    job->url = address.toString(QUrl::FullyEncoded).toUtf8();
    job->post = post;
    job->body = body;
    job->cache = m_cache;
    // Seconds to milliseconds, so 30 becomes 30000; zero or a negative value means no time-out.
    job->timeoutMs = m_timeoutSeconds > 0 ? m_timeoutSeconds * 1000 : 0;
    if (!m_proxyHost.isEmpty()) {
        job->proxy = (QStringLiteral("http://") + m_proxyHost + u':' + QString::number(m_proxyPort)).toUtf8();
        // Credentials go out only when both the user name and the password are set.
        if (!m_proxyUser.isEmpty() && !m_proxyPassword.isEmpty()) {
            job->proxyUser = m_proxyUser.toUtf8();
            job->proxyPassword = m_proxyPassword.toUtf8();
        }
    }
    job->maxBodyBytes = m_maxBodyBytes;
    job->replyTo = m_replyPort;
    if (!m_worker)
        m_worker = HttpWorkerThread::acquire();

    m_status = 0;
    m_outcome = Outcome::None;
    m_body.clear();
    m_text.clear();
    m_errorText.clear();
    m_job = job;
    m_state = StateBusy;
    m_worker->start(std::move(job));
}

void HttpClient::takeResults()
{
    // A stopped request's result may still come: only the running one counts.
    std::vector<HttpResult> results = m_replyPort->take();
    for (HttpResult& result : results) {
        // Results of stopped jobs, or results arriving while the client is not busy, are dropped.
        if (m_state != StateBusy || !m_job || result.job != m_job->id)
            continue;
        m_job.reset();
        m_status = result.status;
        m_outcome = result.outcome;
        m_errorText = std::move(result.errorText);
        m_body = std::move(result.body);
        // The worker may already have decoded the text; otherwise it is decoded here from the
        // bytes and the content type.
        m_text = result.decoded ? std::move(result.text) : decodePage(m_body, result.contentType);
        m_state = StateIdle;
        // Taken: the worker may decode the next replies.
        results.clear();
        Q_EMIT stateChanged(m_state); // a receiver may delete this client
        return;
    }
}

void HttpClient::abort()
{
    if (m_state != StateBusy || !m_job)
        return;
    // Keeps the status the worker had already seen, so that replyStatus() can still show it after
    // an abort.
    m_status = m_job->statusSeen.load(std::memory_order_relaxed);
    m_worker->stop(m_job->id);
    m_job.reset();
    m_outcome = Outcome::Aborted;
    m_errorText = QStringLiteral("Aborted");
    m_body.clear();
    m_text.clear();
    // StateEnding keeps busy() true, so start() refuses a new request until the queued
    // deliverEnd() has run.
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

bool HttpClient::isWebAddress(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::TolerantMode);
    return parsed.isValid() && isWebScheme(parsed);
}

} // namespace platform
