/*
 * Fetches one address at a time through an HTTP client and tells the owner the outcome. fetch
 * resets the retry count and calls request, which reads the settings and starts the transfer. When
 * the client goes idle, onStateChanged either schedules a retry with the same address or reports
 * to the owner. m_closeFlag holds the fetcher's state: -1 normal, 1 cancelled, 0 released.
 * m_serial drops queued callbacks that a newer request or cancel has made stale.
 */
#include "lookup/PageFetcher.h"

#include "foundation/ErrorLog.h"
#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/LogText.h"
#include "platform/UiServices.h"

PageFetcher::PageFetcher(QObject* parent) : QObject(parent), m_http(new platform::HttpClient(this))
{
    connect(m_http, &platform::HttpClient::stateChanged, this, &PageFetcher::onStateChanged);
    m_timeoutTimer.setSingleShot(true);
    connect(&m_timeoutTimer, &QTimer::timeout, this, &PageFetcher::onTimeout);
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(RetryDelay);
    // Retries go through request, not fetch, so m_retryCount keeps counting and the last address
    // is asked for again.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { request(m_url); });
}

PageFetcher::~PageFetcher()
{
    // The owner is cleared first, so nothing reaches it while the client is torn down.
    m_owner = nullptr;
    m_timeoutTimer.stop();
    m_retryTimer.stop();
    delete m_http; // ends a running transfer silently
}

void PageFetcher::resetConnection()
{
    m_closeFlag = -1;
}

void PageFetcher::readSettings()
{
    m_settings = ConnectionSettings::read(QStringLiteral("frmHTTP_GetsocketSetting error :  "));
}

bool PageFetcher::busy() const
{
    return m_http->busy() || m_retryTimer.isActive();
}

void PageFetcher::fetch(const QString& url)
{
    if (m_http->state() != platform::HttpClient::StateIdle)
        return;
    // A new address replaces a pending retry of the last one.
    m_retryTimer.stop();
    m_retryCount = 0;
    request(url);
}

void PageFetcher::request(const QString& url)
{
    // After release nothing starts, and a running transfer is never replaced.
    if (m_closeFlag == 0 || m_http->state() != platform::HttpClient::StateIdle)
        return;
    resetConnection();
    ++m_serial;
    m_failurePending = false;
    try {
        readSettings();
        const int interval = m_settings.timeOutInterval();
        m_url = url;
        m_settings.applyTo(*m_http);
        m_http->setUrl(url);
        m_http->setCache(false);
        // The client's own time-out is off; m_timeoutTimer keeps the interval from the settings
        // and aborts the transfer when it runs out.
        m_http->setTimeout(0);
        m_timeoutTimer.start(interval);
        if (m_submitMethod.compare(QStringLiteral("POST"), Qt::CaseInsensitive) == 0)
            m_http->post(m_postData);
        else
            m_http->get();
    } catch (const platform::AppError& e) {
        m_timeoutTimer.stop();
        ErrorLog::write(QStringLiteral("frmHTTP_Connect1_Error: ") + QString::number(e.number()) +
                        QStringLiteral(" - ") + e.description() + QStringLiteral("\r\nURL: ") +
                        platform::withoutLogin(url));
        platform::setBusyCursor(false);
        // A start that throws is not retried. Its report is queued, so the owner is never called
        // from inside fetch, and a later request or cancel changes m_serial and drops it.
        m_retryCount = 0;
        const int status = m_http->replyStatus();
        const quint32 serial = m_serial;
        m_failurePending = true;
        QMetaObject::invokeMethod(
            this,
            [this, serial, status] {
                if (serial != m_serial)
                    return;
                m_failurePending = false;
                if (m_owner)
                    m_owner->pageFetched(status, QString());
            },
            Qt::QueuedConnection);
    }
}

void PageFetcher::onStateChanged(int state)
{
    if (state != platform::HttpClient::StateIdle)
        return;
    m_timeoutTimer.stop();
    platform::setBusyCursor(false);
    // After cancel the owner gets setDisconnected instead of a page.
    if (m_closeFlag == 0)
        return; // releasing
    if (m_closeFlag == 1) {
        if (m_owner)
            m_owner->setDisconnected(true);
        return;
    }
    // A failure, a time-out or a status other than 2xx counts as an empty reply.
    const QString text = m_http->succeeded() ? m_http->replyText() : QString();
    // An empty reply is asked for again up to MaxRetries times: four empty replies in a row, 100
    // ms apart, end with the owner getting "".
    if (text.isEmpty() && m_retryCount < MaxRetries) {
        ++m_retryCount;
        m_retryTimer.start();
        return;
    }
    m_retryCount = 0;
    if (m_owner)
        m_owner->pageFetched(m_http->replyStatus(), text);
}

void PageFetcher::onTimeout()
{
    m_timeoutTimer.stop();
    m_http->abort();
}

void PageFetcher::cancel()
{
    try {
        m_closeFlag = 1;
        ++m_serial;
        // Changing m_serial drops a queued failure report, which a queued setDisconnected
        // replaces; that one runs only while the fetcher is still cancelled.
        if (m_retryTimer.isActive() || m_failurePending) {
            // Cancelled between two tries, or before a failed start was reported: the owner
            // is waiting for this fetch, so it hears of it.
            m_retryTimer.stop();
            m_failurePending = false;
            m_retryCount = 0;
            const quint32 serial = m_serial;
            QMetaObject::invokeMethod(
                this,
                [this, serial] {
                    if (m_owner && serial == m_serial && m_closeFlag == 1)
                        m_owner->setDisconnected(true);
                },
                Qt::QueuedConnection);
        } else if (m_http->state() != platform::HttpClient::StateIdle) {
            // Once the aborted client goes idle, onStateChanged sees m_closeFlag 1 and calls
            // setDisconnected.
            m_http->abort();
        }
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmHTTP_Disconnect_error: ") + QString::number(e.number()) +
                        QStringLiteral(" - ") + e.description());
    }
}

void PageFetcher::release()
{
    // A second release does nothing. The flag set to 0 makes onStateChanged and request ignore
    // whatever follows the abort.
    if (m_closeFlag == 0)
        return;
    m_owner = nullptr;
    m_closeFlag = 0;
    m_timeoutTimer.stop();
    m_retryTimer.stop();
    m_http->abort();
    deleteLater();
}
