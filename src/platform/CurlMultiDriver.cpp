/*
 * Runs libcurl's multi interface inside the Qt event loop. Curl reports through onSocket which
 * directions of a socket to watch; watchSocket keeps one Watch per socket, and setWatch takes
 * notifiers from, or returns them to, spare pools. Curl sets its time-outs through onTimer on a
 * single-shot timer. When a notifier fires or the timer runs out, curl_multi_socket_action
 * advances the transfers and readMessages emits transferDone for each one that ended.
 */
#include "platform/CurlMultiDriver.h"

#include <QPointer>
#include <QSocketNotifier>
#include <curl/curl.h>
#include <mutex>

namespace platform {

void CurlMultiDriver::initCurl()
{
    static std::once_flag once;
    // call_once makes curl_global_init run once per process, even when drivers are built on
    // several threads at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlMultiDriver::CurlMultiDriver(QObject* parent) : QObject(parent)
{
    initCurl();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::onSocket);
    // The callbacks get this back as their client pointer, which onSocket and onTimer cast to the
    // driver.
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CurlMultiDriver::onTimeout);
}

CurlMultiDriver::~CurlMultiDriver()
{
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    // The notifiers are its children.
}

bool CurlMultiDriver::add(void* easy)
{
    return curl_multi_add_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(easy)) == CURLM_OK;
}

void CurlMultiDriver::remove(void* easy)
{
    curl_multi_remove_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(easy));
}

int CurlMultiDriver::onSocket(void*, int socket, int what, void* client, void*)
{
    static_cast<CurlMultiDriver*>(client)->watchSocket(socket, what);
    return 0;
}

void CurlMultiDriver::watchSocket(qintptr socket, int what)
{
    // CURL_POLL_REMOVE turns both directions off; otherwise the IN and OUT bits choose read and
    // write, and CURL_POLL_INOUT sets both.
    const bool remove = what == CURL_POLL_REMOVE;
    const bool read = !remove && (what & CURL_POLL_IN);
    const bool write = !remove && (what & CURL_POLL_OUT);
    auto it = m_watches.find(socket);
    if (it == m_watches.end()) {
        // A socket that is not watched and that curl asks to drop needs no entry.
        if (!read && !write)
            return;
        it = m_watches.emplace(socket, Watch()).first;
    }
    Watch& watch = it->second;
    setWatch(watch.read, QSocketNotifier::Read, socket, read);
    setWatch(watch.write, QSocketNotifier::Write, socket, write);
    // An entry with both notifiers gone is erased, so the map holds only sockets being watched.
    if (!watch.read && !watch.write)
        m_watches.erase(it);
}

// Notifiers are kept for the next socket rather than deleted: a request's sockets come and
// go quickly, and a new notifier per socket and direction would cost an object and a
// deferred deletion each time. A disabled notifier gets no more activations, also when it
// is the one whose signal is being handled.
void CurlMultiDriver::setWatch(QSocketNotifier*& notifier, QSocketNotifier::Type type, qintptr socket,
                               bool on)
{
    // Nothing changes when the notifier's presence already matches the wish, e.g. read stays on
    // when IN becomes INOUT.
    if (on == (notifier != nullptr))
        return;
    std::vector<QSocketNotifier*>& spare = type == QSocketNotifier::Read ? m_spareReads : m_spareWrites;
    if (!on) {
        notifier->setEnabled(false);
        spare.push_back(notifier);
        notifier = nullptr;
        return;
    }
    if (spare.empty()) {
        notifier = new QSocketNotifier(type, this);
        // The direction is bound into the lambda once, so a reused notifier keeps reporting the
        // direction it was made for; this is why reads and writes have separate spare pools.
        const int direction = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        connect(notifier, &QSocketNotifier::activated, this,
                [this, direction](QSocketDescriptor ready) { onSocketReady(qintptr(ready), direction); });
    } else {
        notifier = spare.back();
        spare.pop_back();
    }
    // A reused notifier is moved to the new socket before it is enabled.
    notifier->setSocket(socket);
    notifier->setEnabled(true);
}

int CurlMultiDriver::onTimer(void*, long timeoutMs, void* client)
{
    auto* self = static_cast<CurlMultiDriver*>(client);
    // A negative time-out from curl means no timer is wanted; 0 fires at the next pass of the
    // event loop, so the action never runs inside curl's own callback.
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(int(timeoutMs));
    return 0;
}

void CurlMultiDriver::onTimeout()
{
    int running = 0;
    // CURL_SOCKET_TIMEOUT tells curl that its time-out is due without any socket being ready; the
    // running count is not used.
    curl_multi_socket_action(static_cast<CURLM*>(m_multi), CURL_SOCKET_TIMEOUT, 0, &running);
    readMessages();
}

void CurlMultiDriver::onSocketReady(qintptr socket, int direction)
{
    int running = 0;
    curl_multi_socket_action(static_cast<CURLM*>(m_multi), curl_socket_t(socket), direction, &running);
    readMessages();
}

void CurlMultiDriver::readMessages()
{
    // The QPointer becomes null if a receiver of transferDone deletes this driver, so the loop
    // stops before it touches m_multi again.
    const QPointer<CurlMultiDriver> alive(this);
    int left = 0;
    // Read one message at a time: a receiver may remove handles (and their messages).
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(m_multi), &left)) {
        // Only messages about a transfer that has ended are reported; curl may give other kinds,
        // which are skipped.
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        // The handle and result are copied out before the emit, since a receiver that removes the
        // handle also invalidates message.
        const int result = message->data.result;
        Q_EMIT transferDone(easy, result);
        if (!alive)
            return;
    }
}

} // namespace platform
