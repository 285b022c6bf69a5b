#include "platform/CurlMultiDriver.h"

#include <QPointer>
#include <QSocketNotifier>
#include <curl/curl.h>
#include <mutex>

namespace platform {

void CurlMultiDriver::initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlMultiDriver::CurlMultiDriver(QObject* parent) : QObject(parent)
{
    initCurl();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMultiDriver::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMultiDriver::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CurlMultiDriver::onTimeout);
}

CurlMultiDriver::~CurlMultiDriver()
{
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    for (auto& [socket, watch] : m_watches) {
        delete watch.read;
        delete watch.write;
    }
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
    Watch& watch = m_watches[socket];
    const auto setWatch = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, bool on,
                              int direction) {
        if (on && !notifier) {
            notifier = new QSocketNotifier(socket, type, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this, socket, direction] { onSocketReady(socket, direction); });
        } else if (!on && notifier) {
            // It may be the notifier whose signal is being handled.
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
    };
    const bool remove = what == CURL_POLL_REMOVE;
    setWatch(watch.read, QSocketNotifier::Read, !remove && (what & CURL_POLL_IN), CURL_CSELECT_IN);
    setWatch(watch.write, QSocketNotifier::Write, !remove && (what & CURL_POLL_OUT), CURL_CSELECT_OUT);
    if (remove)
        m_watches.erase(socket);
}

int CurlMultiDriver::onTimer(void*, long timeoutMs, void* client)
{
    auto* self = static_cast<CurlMultiDriver*>(client);
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(int(timeoutMs));
    return 0;
}

void CurlMultiDriver::onTimeout()
{
    int running = 0;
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
    const QPointer<CurlMultiDriver> alive(this);
    int left = 0;
    // Read one message at a time: a receiver may remove handles (and their messages).
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(m_multi), &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const int result = message->data.result;
        Q_EMIT transferDone(easy, result);
        if (!alive)
            return;
    }
}

} // namespace platform
