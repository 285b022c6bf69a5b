/*
 * Runs a fixed number of HTTP connections, numbered from 1, each a slot with a client, a
 * single-shot time-out timer and its request state. open builds the slots once; start sends a GET
 * or POST on an idle slot, and the client's return to idle becomes a completed signal with a
 * status and text. cancel aborts busy slots and a polling timer emits cancelled once every client
 * is idle or ending; release aborts all and deletes the pool later. Failures found outside a
 * transfer are emitted through the event queue, never from inside the call that found them.
 */
#include "lookup/ConnectionPool.h"

#include "foundation/ErrorLog.h"
#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/LogText.h"
#include "platform/UiServices.h"

#include <QPointer>

ConnectionPool::ConnectionPool(QObject* parent) : QObject(parent)
{
    m_cancelPoll.setInterval(CancelPollInterval);
    connect(&m_cancelPoll, &QTimer::timeout, this, &ConnectionPool::onCancelTick);
}

ConnectionPool::~ConnectionPool()
{
    // Set before the clients are deleted so that their state changes during teardown return early
    // in onStateChanged.
    m_releasing = true;
    // The clients end their transfers silently; nothing is emitted from here on.
    for (auto& slot : m_slots) {
        delete slot.timeoutTimer;
        delete slot.http;
    }
}

void ConnectionPool::setConnectionCount(int n)
{
    // The count is fixed once open has run; a later call changes nothing.
    if (!m_open)
        m_connections = n;
}

void ConnectionPool::readSettings()
{
    m_settings = ConnectionSettings::read(QStringLiteral("frmRanking_GetsocketSetting error :  "));
}

void ConnectionPool::open()
{
    if (m_open)
        return;
    // Set before anything can fail, so a failed open is not attempted again by a second call.
    m_open = true;
    try {
        readSettings();
        if (m_connections <= 0) {
            // Index 0 names no slot; queued so the completion arrives after open has returned.
            emitCompletedLater(0, StatusInvalidConnections, QStringLiteral("Invalid Connection Value"));
            return;
        }
        m_slots.resize(size_t(m_connections));
        // The lambdas capture the 1-based index that slotAt expects.
        for (int i = 1; i <= m_connections; ++i) {
            ConnectionSlot& slot = m_slots[size_t(i - 1)];
            slot.http = new platform::HttpClient(this);
            connect(slot.http, &platform::HttpClient::stateChanged, this,
                    [this, i](int state) { onStateChanged(i, state); });
            slot.timeoutTimer = new QTimer(this);
            slot.timeoutTimer->setSingleShot(true);
            connect(slot.timeoutTimer, &QTimer::timeout, this, [this, i] { onTimeout(i); });
            m_settings.applyTo(*slot.http);
            // -1 marks a slot neither cancelled (1) nor closing (0), so onStateChanged reports
            // what it receives.
            slot.closeFlag = -1;
        }
    } catch (const platform::AppError& e) {
        // No connection is left half made: a request then fails to start (and is reported)
        // rather than going out without the proxy the settings ask for.
        for (auto& slot : m_slots) {
            delete slot.timeoutTimer;
            delete slot.http;
        }
        m_slots.clear();
        const QString text = QStringLiteral("frmRanking_Load_Error: ") + e.description();
        ErrorLog::write(text);
        emitCompletedLater(0, StatusLoadError, text);
    }
}

void ConnectionPool::release()
{
    if (m_releasing)
        return;
    m_releasing = true;
    m_cancelPoll.stop();
    for (auto& slot : m_slots) {
        // Marked closing before the abort, so the idle state the abort causes reports nothing.
        slot.closeFlag = 0;
        slot.timeoutTimer->stop();
        slot.http->abort();
    }
    // Deferred, as release may be called from a handler of this pool's own signal.
    deleteLater();
}

ConnectionPool::ConnectionSlot* ConnectionPool::slotAt(int index)
{
    // Index 0, a negative index or one past the count gives nullptr.
    return (index >= 1 && index <= int(m_slots.size())) ? &m_slots[size_t(index - 1)] : nullptr;
}

const ConnectionPool::ConnectionSlot* ConnectionPool::slotAt(int index) const
{
    return (index >= 1 && index <= int(m_slots.size())) ? &m_slots[size_t(index - 1)] : nullptr;
}

int ConnectionPool::connectionState(int index) const
{
    const ConnectionSlot* slot = slotAt(index);
    // -1 for an index with no slot.
    return slot ? slot->http->state() : -1;
}

QByteArray ConnectionPool::replyBytes(int index) const
{
    const ConnectionSlot* slot = slotAt(index);
    return slot ? slot->bytes : QByteArray();
}

void ConnectionPool::resetConnection(int index)
{
    ConnectionSlot* slot = slotAt(index);
    if (!slot)
        throw platform::AppError(platform::err::SubscriptOutOfRange);
    slot->data.clear();
    slot->postData.clear();
    slot->closeFlag = -1;
    slot->timedOut = false;
    slot->bytes.clear();
}

void ConnectionPool::start(int index, const QString& url, const QString& submitMethod,
                           const QString& postData)
{
    if (m_releasing)
        return;
    ConnectionSlot* slot = slotAt(index);
    try {
        if (!slot)
            throw platform::AppError(platform::err::SubscriptOutOfRange);
        // A busy slot drops the request without any completion.
        if (slot->http->state() != platform::HttpClient::StateIdle)
            return;
        // Clears the previous reply and time-out mark and sets closeFlag back to -1, so a slot
        // cancelled earlier reports again.
        resetConnection(index);
        // A new serial makes any start failure still queued for an earlier request stale.
        ++slot->serial;
        slot->url = url;
        slot->submitMethod = submitMethod;
        slot->postData = postData;
        slot->timeoutTimer->setInterval(m_settings.timeOutInterval());
        slot->http->setUrl(slot->url);
        slot->http->setCache(false);
        // The client's own time-out is off; the slot's timer supplies it, so an expiry shows up as
        // timedOut.
        slot->http->setTimeout(0);
        slot->timeoutTimer->start();
        if (slot->submitMethod.compare(QStringLiteral("POST"), Qt::CaseInsensitive) == 0)
            slot->http->post(slot->postData);
        else
            slot->http->get();
    } catch (const platform::AppError& e) {
        if (slot)
            slot->timeoutTimer->stop();
        ErrorLog::write(QStringLiteral("frmRanking_Connect_Error: ") + QString::number(e.number()) +
                        QStringLiteral(" - ") + e.description() + QStringLiteral("\r\nURL: ") +
                        platform::withoutLogin(slot ? slot->url : url));
        // Emitted later, so a handler of completed never runs inside the caller of start.
        emitStartFailureLater(index, slot ? slot->data : QString());
        platform::setBusyCursor(false);
    }
}

void ConnectionPool::onStateChanged(int index, int state)
{
    ConnectionSlot* slot = slotAt(index);
    if (!slot || state != platform::HttpClient::StateIdle)
        return;
    slot->timeoutTimer->stop();
    platform::setBusyCursor(false);
    if (m_releasing || slot->closeFlag == 0 || slot->closeFlag == 1)
        return; // closing, or cancelled: the cancel poll reports

    platform::HttpClient& http = *slot->http;
    qint32 status = StatusOk;
    QString text;
    // Checked first: the abort that onTimeout makes would otherwise look like a failed transfer.
    if (slot->timedOut) {
        // Whatever arrived before the time-out is not a page.
        status = StatusTimeOut;
        text = QStringLiteral("Time out");
    } else if (http.outcome() == platform::HttpClient::Outcome::Complete && !http.succeeded()) {
        status = StatusHttpError;
        text = QStringLiteral("HTTP ") + QString::number(http.replyStatus());
    } else if (http.outcome() == platform::HttpClient::Outcome::Complete) {
        text = http.replyText();
        slot->bytes = http.replyBytes();
    } else {
        // A transfer that failed before the reply was whole is a failure, never a page.
        // Fixed texts: the network's own error texts may carry the address and its log-in.
        status = StatusConnectError;
        switch (http.outcome()) {
        case platform::HttpClient::Outcome::TooLarge:
            text = QStringLiteral("Reply too large");
            break;
        case platform::HttpClient::Outcome::BadAddress:
            text = QStringLiteral("Redirect refused");
            break;
        case platform::HttpClient::Outcome::TimedOut:
            text = QStringLiteral("Time out");
            break;
        default:
            text = QStringLiteral("Connection failed");
            break;
        }
    }
    // The page lives in the slot alone while its completion is handled, and then goes.
    http.releaseReply();
    slot->data = std::move(text);
    // A handler of completed may release or destroy the pool; the slot is touched again only if
    // the pool still exists.
    const QPointer<ConnectionPool> alive(this);
    Q_EMIT completed(index, status, slot->data);
    if (!alive)
        return;
    slot->data.clear();
    slot->bytes.clear();
}

void ConnectionPool::onTimeout(int index)
{
    ConnectionSlot* slot = slotAt(index);
    if (!slot)
        return;
    slot->timeoutTimer->stop();
    // A tick after the transfer has ended belongs to no request.
    if (slot->http->state() != platform::HttpClient::StateBusy)
        return;
    // Marked before the abort so that the resulting idle state reports StatusTimeOut.
    slot->timedOut = true;
    slot->http->abort();
}

void ConnectionPool::cancel()
{
    try {
        for (auto& slot : m_slots) {
            // Every slot's serial moves, idle ones too, so start failures queued before the cancel
            // are dropped.
            ++slot.serial;
            if (slot.http->state() != platform::HttpClient::StateIdle) {
                // closeFlag 1 silences onStateChanged for this slot; the cancelled signal reports
                // instead.
                slot.closeFlag = 1;
                slot.timeoutTimer->stop();
                slot.http->abort();
            }
        }
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmRanking_Disconnect_error: ") + QString::number(e.number()) +
                        QStringLiteral(" - ") + e.description());
    }
    // cancelled must follow also when an abort failed: the poll waits for every connection.
    if (!m_releasing)
        m_cancelPoll.start();
}

void ConnectionPool::onCancelTick()
{
    for (const auto& slot : m_slots) {
        const int state = slot.http->state();
        // A client still ending its transfer has already been stopped, so it counts as done.
        if (state != platform::HttpClient::StateIdle && state != platform::HttpClient::StateEnding)
            return;
    }
    // Stopped before the emit, so one cancel gives one cancelled; with no busy slot it comes at
    // the first tick.
    m_cancelPoll.stop();
    Q_EMIT cancelled();
}

void ConnectionPool::emitCompletedLater(int index, qint32 status, const QString& data)
{
    QMetaObject::invokeMethod(
        this,
        [this, index, status, data] {
            // Checked when the call runs, not when it was queued.
            if (!m_releasing)
                Q_EMIT completed(index, status, data);
        },
        Qt::QueuedConnection);
}

void ConnectionPool::emitStartFailureLater(int index, const QString& data)
{
    const ConnectionSlot* slot = slotAt(index);
    if (!slot) {
        // Without a slot there is no serial to compare, so the failure is emitted unconditionally.
        emitCompletedLater(index, StatusConnectError, data);
        return;
    }
    const quint32 serial = slot->serial;
    QMetaObject::invokeMethod(
        this,
        [this, index, serial, data] {
            const ConnectionSlot* slot = slotAt(index);
            // A slot started again or cancelled since the failure was queued has a new serial, and
            // the failure is dropped.
            if (!m_releasing && slot && slot->serial == serial)
                Q_EMIT completed(index, StatusConnectError, data);
        },
        Qt::QueuedConnection);
}
