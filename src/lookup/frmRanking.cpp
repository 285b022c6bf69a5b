/*
 * Implements the pool of parallel HTTP connections for one lookup run. Load builds one
 * ConnectionSlot per connection, each with an HttpClient and a time-out timer wired to
 * onStateChanged and onTimeout under the connection's 1-based Index. Connect fills a slot and
 * starts a GET or POST; when the client turns idle, onStateChanged maps the outcome to a status
 * and emits Completed. Disconnect aborts busy slots with closeFlag 1 so that they report nothing,
 * and the cancel timer polls until every client is idle or ending before it emits Cancelled. Load
 * and start failures go out through queued calls, so every event comes from the event loop.
 */
#include "lookup/frmRanking.h"

#include "foundation/modCommon.h"
#include "platform/HttpClient.h"
#include "platform/UiServices.h"
#include "platform/VbError.h"

#include <QPointer>

frmRanking::frmRanking(QObject* parent) : QObject(parent)
{
    m_tmrCancel.setInterval(CancelPollInterval);
    connect(&m_tmrCancel, &QTimer::timeout, this, &frmRanking::onCancelTick);
}

frmRanking::~frmRanking()
{
    // Set first, so a queued raise or a state change during the deletes below emits nothing.
    m_unloading = true;
    // The clients end their transfers silently; nothing is raised from here on.
    for (auto& slot : m_slots) {
        delete slot.tmrHttpTimeout;
        delete slot.http;
    }
}

void frmRanking::setConnections(int n)
{
    // Ignored once Load has run, because m_slots was sized from the value at that time.
    if (!m_loaded)
        m_connections = n;
}

void frmRanking::getSocketSetting()
{
    m_settings = SocketSetting::read(QStringLiteral("frmRanking_GetsocketSetting error :  "));
}

void frmRanking::Load()
{
    // Load runs once; a second call keeps the existing connections.
    if (m_loaded)
        return;
    m_loaded = true;
    try {
        getSocketSetting();
        // A count of zero or less makes no connections, and Completed with Index 0 reports this
        // from the event loop.
        if (m_connections <= 0) {
            raiseLater(0, StatusInvalidConnections, QStringLiteral("Invalid Connection Value"));
            return;
        }
        // The slots are made before their clients, so if a failure comes midway, the catch deletes
        // whatever was made; deleting a null pointer does nothing.
        m_slots.resize(size_t(m_connections));
        for (int i = 1; i <= m_connections; ++i) {
            ConnectionSlot& slot = m_slots[size_t(i - 1)];
            slot.http = new platform::HttpClient(this);
            connect(slot.http, &platform::HttpClient::stateChanged, this,
                    [this, i](int state) { onStateChanged(i, state); });
            slot.tmrHttpTimeout = new QTimer(this);
            slot.tmrHttpTimeout->setSingleShot(true);
            connect(slot.tmrHttpTimeout, &QTimer::timeout, this, [this, i] { onTimeout(i); });
            // The client settings are applied only here; Connect later takes just the time-out
            // interval from m_settings.
            m_settings.applyTo(*slot.http);
            slot.closeFlag = -1;
        }
    } catch (const platform::VbError& e) {
        // No connection is left half made: a request then fails to start (and is reported)
        // rather than going out without the proxy the settings ask for.
        for (auto& slot : m_slots) {
            delete slot.tmrHttpTimeout;
            delete slot.http;
        }
        // With m_slots empty, every Index is out of range, so each later Connect fails through
        // raiseStartFailureLater with StatusConnectError.
        m_slots.clear();
        const QString text = QStringLiteral("frmRanking_Load_Error: ") + e.description();
        modCommon::WriteErrorLog(text);
        raiseLater(0, StatusLoadError, text);
    }
}

void frmRanking::Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    m_tmrCancel.stop();
    for (auto& slot : m_slots) {
        // Flag 0 makes the idle state caused by the abort report nothing.
        slot.closeFlag = 0;
        slot.tmrHttpTimeout->stop();
        slot.http->abort();
    }
    deleteLater();
}

frmRanking::ConnectionSlot* frmRanking::slotAt(int Index)
{
    // Connections are numbered from 1; 0, negative numbers and numbers past the last connection
    // give null.
    return (Index >= 1 && Index <= int(m_slots.size())) ? &m_slots[size_t(Index - 1)] : nullptr;
}

const frmRanking::ConnectionSlot* frmRanking::slotAt(int Index) const
{
    return (Index >= 1 && Index <= int(m_slots.size())) ? &m_slots[size_t(Index - 1)] : nullptr;
}

int frmRanking::ConnectionState(int Index) const
{
    const ConnectionSlot* slot = slotAt(Index);
    return slot ? slot->http->state() : -1;
}

QByteArray frmRanking::ReplyBytes(int Index) const
{
    const ConnectionSlot* slot = slotAt(Index);
    return slot ? slot->bytes : QByteArray();
}

void frmRanking::resetSocket1(int Index)
{
    ConnectionSlot* slot = slotAt(Index);
    if (!slot)
        throw platform::VbError(platform::err::SubscriptOutOfRange);
    slot->Data.clear();
    slot->PostData.clear();
    slot->closeFlag = -1;
    // Clears the previous request's time-out mark and page bytes, so neither carries over into the
    // new request.
    slot->timedOut = false;
    slot->bytes.clear();
}

void frmRanking::Connect(int Index, const QString& sURL, const QString& sSubmitMethod,
                         const QString& sPostData)
{
    if (m_unloading)
        return;
    ConnectionSlot* slot = slotAt(Index);
    try {
        if (!slot)
            throw platform::VbError(platform::err::SubscriptOutOfRange);
        // A busy connection drops the call with no event, so the running request still ends with
        // its own single Completed.
        if (slot->http->state() != platform::HttpClient::StateIdle)
            return;
        resetSocket1(Index);
        // A new serial voids any start failure still queued for this connection's previous
        // request.
        ++slot->serial;
        slot->URL = sURL;
        slot->SubmitMethod = sSubmitMethod;
        slot->PostData = sPostData;
        slot->tmrHttpTimeout->setInterval(m_settings.timeOutInterval());
        slot->http->setUrl(slot->URL);
        slot->http->setCache(false);
        slot->http->setTimeout(0);
        // The pool's timer bounds the transfer, not the client: onTimeout marks the slot and
        // aborts.
        slot->tmrHttpTimeout->start();
        if (slot->SubmitMethod.compare(QStringLiteral("POST"), Qt::CaseInsensitive) == 0)
            slot->http->post(slot->PostData);
        else
            slot->http->get();
    } catch (const platform::VbError& e) {
        if (slot)
            slot->tmrHttpTimeout->stop();
        modCommon::WriteErrorLog(QStringLiteral("frmRanking_Connect_Error: ") + QString::number(e.number()) +
                                 QStringLiteral(" - ") + e.description() + QStringLiteral("\r\nURL: ") +
                                 platform::HttpClient::loggableUrl(slot ? slot->URL : sURL));
        // Raised later with the serial taken now, so the report is dropped if a Disconnect or a
        // new Connect comes first; Data is empty here whenever resetSocket1 has run.
        raiseStartFailureLater(Index, slot ? slot->Data : QString());
        platform::SetBusyCursor(false);
    }
}

void frmRanking::onStateChanged(int Index, int state)
{
    ConnectionSlot* slot = slotAt(Index);
    if (!slot || state != platform::HttpClient::StateIdle)
        return;
    slot->tmrHttpTimeout->stop();
    platform::SetBusyCursor(false);
    // The end of a cancelled slot is left to the single Cancelled from onCancelTick.
    if (m_unloading || slot->closeFlag == 0 || slot->closeFlag == 1)
        return; // closing, or cancelled: the cancel poll reports

    const platform::HttpClient& http = *slot->http;
    qint32 status = StatusOk;
    QString text;
    // Checked first, so the abort done by onTimeout is reported as a time-out whatever outcome the
    // abort left behind.
    if (slot->timedOut) {
        // Whatever arrived before the time-out is not a page.
        status = StatusTimeOut;
        text = QStringLiteral("Time out");
    } else if (http.outcome() == platform::HttpClient::Outcome::Complete && !http.succeeded()) {
        // Example: a complete reply that did not succeed, such as status 404, gives
        // StatusHttpError with the text "HTTP 404".
        status = StatusHttpError;
        text = QStringLiteral("HTTP ") + QString::number(http.replyStatus());
    } else if (http.outcome() == platform::HttpClient::Outcome::Complete) {
        text = http.replyText();
        // Only a page keeps its bytes; ReplyBytes returns them until the next Connect on this slot
        // clears them.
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
    slot->Data = text;
    Q_EMIT Completed(Index, status, text);
}

void frmRanking::onTimeout(int Index)
{
    ConnectionSlot* slot = slotAt(Index);
    if (!slot)
        return;
    slot->tmrHttpTimeout->stop();
    // A tick after the transfer has ended belongs to no request.
    if (slot->http->state() != platform::HttpClient::StateBusy)
        return;
    // The mark makes onStateChanged report StatusTimeOut for the abort that follows.
    slot->timedOut = true;
    slot->http->abort();
}

void frmRanking::Disconnect()
{
    try {
        for (auto& slot : m_slots) {
            // The serial of every slot moves, idle ones included, so any queued start failure on
            // any connection is dropped.
            ++slot.serial;
            if (slot.http->state() != platform::HttpClient::StateIdle) {
                // Only busy slots get flag 1; every other slot keeps its flag, and resetSocket1
                // sets it back to -1 on the next Connect.
                slot.closeFlag = 1;
                slot.tmrHttpTimeout->stop();
                slot.http->abort();
            }
        }
    } catch (const platform::VbError& e) {
        modCommon::WriteErrorLog(QStringLiteral("frmRanking_Disconnect_error: ") +
                                 QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    }
    // Cancelled must follow also when an abort failed: the poll waits for every connection.
    if (!m_unloading)
        m_tmrCancel.start();
}

void frmRanking::onCancelTick()
{
    for (const auto& slot : m_slots) {
        const int state = slot.http->state();
        // A connection that is still ending counts as done, so Cancelled does not wait for it to
        // reach idle.
        if (state != platform::HttpClient::StateIdle && state != platform::HttpClient::StateEnding)
            return;
    }
    m_tmrCancel.stop();
    // With no slots (a failed Load), the loop passes at once and Cancelled follows the first tick,
    // 800 ms after Disconnect.
    Q_EMIT Cancelled();
}

void frmRanking::raiseLater(int Index, qint32 Status, const QString& sData)
{
    QMetaObject::invokeMethod(
        this,
        [this, Index, Status, sData] {
            // Checked at delivery, so an Unload between queueing and delivery drops the event.
            if (!m_unloading)
                Q_EMIT Completed(Index, Status, sData);
        },
        Qt::QueuedConnection);
}

void frmRanking::raiseStartFailureLater(int Index, const QString& sData)
{
    const ConnectionSlot* slot = slotAt(Index);
    // With no slot there is no serial to compare, so the failure is raised unless Unload comes
    // first.
    if (!slot) {
        raiseLater(Index, StatusConnectError, sData);
        return;
    }
    const quint32 serial = slot->serial;
    QMetaObject::invokeMethod(
        this,
        [this, Index, serial, sData] {
            const ConnectionSlot* slot = slotAt(Index);
            // The slot is looked up again at delivery; a serial moved by Connect or Disconnect
            // marks the report as stale.
            if (!m_unloading && slot && slot->serial == serial)
                Q_EMIT Completed(Index, StatusConnectError, sData);
        },
        Qt::QueuedConnection);
}
