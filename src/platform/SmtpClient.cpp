/*
 * Runs one SMTP exchange at a time on a worker thread and turns the worker's signals into done()
 * notifications. send() checks the host and proxy, copies the settings into a numbered job, starts
 * the worker on first use and queues the job to it. A stop marks the job in the shared stopper at
 * once and also queues a stop to the worker. The worker's signals count only while their job
 * number matches m_job. Each notification is queued and then dropped if m_generation changed in
 * the meantime.
 */
#include "platform/SmtpClient.h"

#include "platform/AppError.h"
#include "platform/SmtpWorker.h"

#include <QUrl>
#include <curl/curl.h>

namespace platform {

namespace {

QByteArray angleAddress(const QString& address)
{
    // An empty sender gives "<>", the null sender.
    return '<' + address.toUtf8() + '>';
}

} // namespace

SmtpClient::SmtpClient(QObject* parent) : QObject(parent), m_stopper(std::make_shared<SmtpStopper>())
{
    m_thread.setObjectName(QStringLiteral("smtp"));
}

SmtpClient::~SmtpClient()
{
    // Notifications still queued are dropped rather than emitted during destruction.
    ++m_generation;
    if (!m_thread.isRunning())
        return;
    // Every exchange so far ends at once (its sockets are shut down), so the thread does
    // not wait for the server before it quits.
    m_stopper->stop(m_lastJob);
    m_thread.quit();
    m_thread.wait();
}

void SmtpClient::startWorker()
{
    CurlMultiDriver::initCurl();
    m_worker = new SmtpWorker(m_stopper);
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on its own thread once the destructor's quit() ends that thread's
    // event loop.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SmtpWorker::sessionReady, this, &SmtpClient::onSessionReady);
    connect(m_worker, &SmtpWorker::finished, this, &SmtpClient::onFinished);
    m_thread.start();
}

void SmtpClient::send(const QString& sender, const QStringList& recipients, const QByteArray& message)
{
    if (m_busy)
        throw AppError(err::InvalidCall);

    QUrl url;
    // Port 465 gets TLS from the first byte. Any other port, such as 25 or 587, starts in clear
    // and relies on STARTTLS.
    url.setScheme(m_port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(m_host.trimmed(), QUrl::StrictMode);
    url.setPort(m_port);
    QUrl proxy;
    if (!m_proxyHost.isEmpty()) {
        proxy.setScheme(QStringLiteral("http"));
        proxy.setHost(m_proxyHost.trimmed(), QUrl::StrictMode);
        proxy.setPort(m_proxyPort);
    }
    // A host that StrictMode rejects leaves the URL invalid or without a host. The error is queued
    // as a MethodConnect notification instead of thrown, and m_busy stays false.
    if (m_host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty()) {
        notify(MethodConnect, CURLE_URL_MALFORMAT,
               QString::fromUtf8(curl_easy_strerror(CURLE_URL_MALFORMAT)));
        return;
    }
    if (!m_proxyHost.isEmpty() && (!proxy.isValid() || proxy.host().isEmpty())) {
        notify(MethodConnect, CURLE_COULDNT_RESOLVE_PROXY,
               QString::fromUtf8(curl_easy_strerror(CURLE_COULDNT_RESOLVE_PROXY)));
        return;
    }

    auto job = std::make_shared<SmtpJob>();
    // Numbers start at 1 and only grow. So 0 can mean "none running", and stopping a number also
    // stops every earlier job.
    job->id = ++m_lastJob;
    job->url = url.toString(QUrl::FullyEncoded).toUtf8();
    job->sender = angleAddress(sender);
    for (const QString& recipient : recipients)
        job->recipients.append(angleAddress(recipient));
    job->message = message;
    // A log-in needs TLS: never a password in clear.
    job->requireTls = m_authentication;
    job->logIn = m_authentication;
    if (m_authentication) {
        job->user = m_user.toUtf8();
        job->password = m_password.toUtf8();
    }
    if (!m_proxyHost.isEmpty()) {
        job->proxy = proxy.toString(QUrl::FullyEncoded).toUtf8();
        job->proxyUser = m_proxyUser.toUtf8();
        job->proxyPassword = m_proxyPassword.toUtf8();
    }
    job->caFile = m_caFile.toLocal8Bit();
    job->connectTimeoutMs = m_connectTimeoutMs;
    job->stallTimeoutMs = m_stallTimeoutMs;

    if (!m_worker)
        startWorker();
    m_busy = true;
    m_job = job->id;
    std::shared_ptr<const SmtpJob> shared = std::move(job);
    SmtpWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, shared] { worker->start(shared); }, Qt::QueuedConnection);
}

void SmtpClient::stopJob()
{
    if (m_job == 0)
        return;
    // m_job is cleared first so that signals for this job already queued no longer match. The
    // stopper shuts the sockets down at once, even while curl is blocked; the worker frees the
    // transfer later.
    const quint64 job = m_job;
    m_job = 0;
    m_stopper->stop(job);
    SmtpWorker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, job] { worker->stop(job); }, Qt::QueuedConnection);
}

void SmtpClient::disconnectFromServer()
{
    // The session closed with the message; a running one is ended here.
    stopJob();
    m_busy = false;
    // The notification is sent whether or not an exchange was running.
    notify(MethodDisconnect, 0, QString());
}

void SmtpClient::abort()
{
    // Unlike disconnectFromServer(), abort() makes every queued notification stale, so none
    // arrives.
    ++m_generation;
    stopJob();
    m_busy = false;
}

void SmtpClient::notify(int method, int code, const QString& text)
{
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, method, code, text] {
            if (generation == m_generation)
                Q_EMIT done(method, code, text);
        },
        Qt::QueuedConnection);
}

void SmtpClient::onSessionReady(quint64 job)
{
    if (job == m_job)
        notify(MethodConnect, 0, QString());
}

void SmtpClient::onFinished(quint64 job, int curlCode, const QString& errorText, bool sessionWasReady)
{
    if (job != m_job)
        return;
    m_job = 0;
    m_busy = false;
    // A success is always announced as MethodConnect and then MethodSend, even if the MAIL FROM
    // line was never seen.
    if (curlCode == CURLE_OK && !sessionWasReady)
        notify(MethodConnect, 0, QString());
    // A failure before the session was ready counts as a failed connect. After that point it
    // counts as a failed send.
    notify(sessionWasReady || curlCode == CURLE_OK ? MethodSend : MethodConnect, curlCode, errorText);
}

} // namespace platform
