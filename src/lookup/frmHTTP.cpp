/*
 * Implements a fetcher for one web address at a time. Connect1 resets the retry count and calls
 * request, which reads the socket settings, arms the time-out timer and starts a GET or POST on
 * the HttpClient. When the client turns idle, onStateChanged either starts the single-shot retry
 * timer for an empty reply or passes status and text to the owner's ProcessData. m_closeFlag
 * steers that path: -1 is normal, 1 after Disconnect (the owner gets setDisconnected) and 0 after
 * Unload (no callback). m_serial voids queued callbacks once a later request or a Disconnect has
 * come in.
 */
#include "lookup/frmHTTP.h"

#include "foundation/modDSSock.h"

#include "foundation/modCommon.h"
#include "lookup/frmHTTPOwner.h"
#include "platform/HttpClient.h"
#include "platform/UiServices.h"
#include "platform/VbError.h"

#include <QStringList>

frmHTTP::frmHTTP(QObject* parent) : QObject(parent), m_http(new platform::HttpClient(this))
{
    // Every transfer's end arrives through stateChanged; onStateChanged acts only on the move to
    // idle.
    connect(m_http, &platform::HttpClient::stateChanged, this, &frmHTTP::onStateChanged);
    m_tmrHttpTimeout.setSingleShot(true);
    connect(&m_tmrHttpTimeout, &QTimer::timeout, this, &frmHTTP::onTimeout);
    m_TimerConnect1.setSingleShot(true);
    m_TimerConnect1.setInterval(RetryDelay);
    // A retry asks again for m_URL, the last requested address; request checks the close flag
    // first, so after Unload a retry starts nothing.
    connect(&m_TimerConnect1, &QTimer::timeout, this, [this] { request(m_URL); });
}

frmHTTP::~frmHTTP()
{
    // The owner is dropped before the client is deleted, so no callback can reach it while the
    // fetcher is torn down.
    m_owner = nullptr;
    m_tmrHttpTimeout.stop();
    m_TimerConnect1.stop();
    delete m_http; // ends a running transfer silently
}

// Same rules as the shared address functions.
QString frmHTTP::GetFileFromURL(const QString& sURL)
{
    return modDSSock::GetPathFromURL(sURL);
}

QString frmHTTP::GetHostFromURL(const QString& sURL)
{
    return modCommon::GetHostFromURL(sURL);
}

bool frmHTTP::IsDotAddress(const QString& sAddress)
{
    const QStringList parts = sAddress.trimmed().split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

void frmHTTP::resetSocket1()
{
    // Called at the start of each request, so the flag left by a finished Disconnect no longer
    // holds back ProcessData.
    m_closeFlag = -1;
}

void frmHTTP::getSocketSetting()
{
    m_settings = SocketSetting::read(QStringLiteral("frmHTTP_GetsocketSetting error :  "));
}

bool frmHTTP::busy() const
{
    // A pending retry counts as busy, although the client is idle between tries.
    return m_http->busy() || m_TimerConnect1.isActive();
}

void frmHTTP::Connect1(const QString& sURL)
{
    if (m_http->state() != platform::HttpClient::StateIdle)
        return;
    // A new address replaces a pending retry of the last one.
    m_TimerConnect1.stop();
    // Each new address gets its own MaxRetries retries.
    m_retryCount = 0;
    request(sURL);
}

void frmHTTP::request(const QString& sURL)
{
    // Nothing more starts after Unload (flag 0), and a retry tick that finds the client busy is
    // dropped.
    if (m_closeFlag == 0 || m_http->state() != platform::HttpClient::StateIdle)
        return;
    resetSocket1();
    // A new serial voids any start failure still queued for an earlier request.
    ++m_serial;
    m_failurePending = false;
    try {
        // The settings are read again for each request, so changed proxy or time-out values apply
        // from the next fetch.
        getSocketSetting();
        const int interval = m_settings.timeOutInterval();
        m_URL = sURL;
        m_settings.applyTo(*m_http);
        m_http->setUrl(sURL);
        m_http->setCache(false);
        // The client's own time-out is off; m_tmrHttpTimeout aborts the transfer instead, and the
        // resulting idle state is handled as an empty reply.
        m_http->setTimeout(0);
        m_tmrHttpTimeout.start(interval);
        if (m_SubmitMethod.compare(QStringLiteral("POST"), Qt::CaseInsensitive) == 0)
            m_http->post(m_PostData);
        else
            m_http->get();
    } catch (const platform::VbError& e) {
        m_tmrHttpTimeout.stop();
        modCommon::WriteErrorLog(QStringLiteral("frmHTTP_Connect1_Error: ") + QString::number(e.number()) +
                                 QStringLiteral(" - ") + e.description() + QStringLiteral("\r\nURL: ") +
                                 platform::HttpClient::loggableUrl(sURL));
        platform::SetBusyCursor(false);
        // A failed start is reported once, with no retries.
        m_retryCount = 0;
        const int status = m_http->replyStatus();
        const quint32 serial = m_serial;
        m_failurePending = true;
        // Queued so that the owner is never called from inside Connect1 or a retry tick; the
        // serial check drops the report if a new request or a Disconnect came in between.
        QMetaObject::invokeMethod(
            this,
            [this, serial, status] {
                if (serial != m_serial)
                    return;
                m_failurePending = false;
                if (m_owner)
                    m_owner->ProcessData(status, QString());
            },
            Qt::QueuedConnection);
    }
}

void frmHTTP::onStateChanged(int state)
{
    if (state != platform::HttpClient::StateIdle)
        return;
    m_tmrHttpTimeout.stop();
    platform::SetBusyCursor(false);
    if (m_closeFlag == 0)
        return; // unloading
    if (m_closeFlag == 1) {
        // After Disconnect the owner hears only setDisconnected, never the text of the aborted
        // reply.
        if (m_owner)
            m_owner->setDisconnected(true);
        return;
    }
    // A failure, a time-out or a status other than 2xx counts as an empty reply.
    const QString text = m_http->succeeded() ? m_http->replyText() : QString();
    // Example: three empty replies in a row start the retry timer three times (m_retryCount
    // becomes 1, 2, then 3); the fourth empty reply finds 3 not below MaxRetries and reaches the
    // owner as "" with its status.
    if (text.isEmpty() && m_retryCount < MaxRetries) {
        ++m_retryCount;
        m_TimerConnect1.start();
        return;
    }
    m_retryCount = 0;
    if (m_owner)
        m_owner->ProcessData(m_http->replyStatus(), text);
}

void frmHTTP::onTimeout()
{
    m_tmrHttpTimeout.stop();
    // The abort ends in an idle state, where a time-out is handled like any other failed reply.
    m_http->abort();
}

void frmHTTP::Disconnect()
{
    try {
        m_closeFlag = 1;
        ++m_serial;
        // No transfer runs in either case, so no idle state will come to report the cancel; a
        // queued setDisconnected tells the owner instead.
        if (m_TimerConnect1.isActive() || m_failurePending) {
            // Cancelled between two tries, or before a failed start was reported: the owner
            // is waiting for this fetch, so it hears of it.
            m_TimerConnect1.stop();
            m_failurePending = false;
            m_retryCount = 0;
            const quint32 serial = m_serial;
            QMetaObject::invokeMethod(
                this,
                [this, serial] {
                    // Dropped if a new request or another Disconnect has bumped the serial, or if
                    // Unload has changed the flag.
                    if (m_owner && serial == m_serial && m_closeFlag == 1)
                        m_owner->setDisconnected(true);
                },
                Qt::QueuedConnection);
        } else if (m_http->state() != platform::HttpClient::StateIdle) {
            // The idle state this abort causes reaches onStateChanged with flag 1, which calls
            // setDisconnected.
            m_http->abort();
        }
    } catch (const platform::VbError& e) {
        modCommon::WriteErrorLog(QStringLiteral("frmHTTP_Disconnect_error: ") + QString::number(e.number()) +
                                 QStringLiteral(" - ") + e.description());
    }
}

void frmHTTP::Unload()
{
    // A second Unload does nothing, so deleteLater is queued only once.
    if (m_closeFlag == 0)
        return;
    m_owner = nullptr;
    m_closeFlag = 0;
    m_tmrHttpTimeout.stop();
    m_TimerConnect1.stop();
    m_http->abort();
    deleteLater();
}
