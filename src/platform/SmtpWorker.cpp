#include "platform/SmtpWorker.h"

#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

void SmtpStopper::stop(quint64 job)
{
    const std::lock_guard lock(m_mutex);
    if (job > m_stoppedUpTo.load())
        m_stoppedUpTo.store(job);
    // Shut down, not closed: the number stays curl's until its close callback runs.
    for (const auto& [socket, owner] : m_sockets) {
        if (owner <= job)
            ::shutdown(socket, SHUT_RDWR);
    }
}

void SmtpStopper::shutDown(quint64 job)
{
    const std::lock_guard lock(m_mutex);
    for (const auto& [socket, owner] : m_sockets) {
        if (owner == job)
            ::shutdown(socket, SHUT_RDWR);
    }
}

int SmtpStopper::open(quint64 job, int family, int type, int protocol)
{
    const std::lock_guard lock(m_mutex);
    if (stopped(job))
        return -1;
    const int socket = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (socket >= 0)
        m_sockets.emplace_back(socket, job);
    return socket;
}

int SmtpStopper::close(int socket)
{
    // Under the lock, so that stop() never meets a number already given to another file.
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_sockets, [socket](const auto& entry) { return entry.first == socket; });
    return ::close(socket);
}

// One exchange: the easy handle and everything curl keeps pointers into.
struct SmtpWorker::Transfer
{
    std::shared_ptr<const SmtpJob> job;
    SmtpWorker* worker = nullptr;
    CURL* easy = nullptr;
    curl_slist* recipients = nullptr;
    qsizetype offset = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The session is set up once the envelope's first command goes out.
    bool sessionReady = false;
    // The server has answered the end of the whole message with a 2xx reply.
    bool accepted = false;
    bool stalled = false;
    QElapsedTimer sinceProgress;
    // The server's last 4xx or 5xx reply (a QUIT's reply may follow it).
    QString lastRefusal;

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(recipients);
    }
};

SmtpWorker::SmtpWorker(std::shared_ptr<SmtpStopper> stopper, QObject* parent)
    : QObject(parent), m_stopper(std::move(stopper))
{
    connect(&m_driver, &CurlMultiDriver::transferDone, this, &SmtpWorker::onTransferDone);
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &SmtpWorker::onStalled);
}

SmtpWorker::~SmtpWorker()
{
    endTransfer();
}

void SmtpWorker::start(const std::shared_ptr<const SmtpJob>& job)
{
    endTransfer();
    auto transfer = std::make_unique<Transfer>();
    transfer->job = job;
    transfer->worker = this;
    transfer->easy = curl_easy_init();
    if (!transfer->easy) {
        Q_EMIT finished(job->id, CURLE_FAILED_INIT, QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)),
                        false);
        return;
    }
    Transfer* t = transfer.get();
    CURL* easy = t->easy;
    for (const QByteArray& recipient : job->recipients)
        t->recipients = curl_slist_append(t->recipients, recipient.constData());

    curl_easy_setopt(easy, CURLOPT_URL, job->url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    // The session ends with the message (QUIT), not in a cache of open connections.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // A stop during a name look-up leaves curl's resolver thread to end by itself rather
    // than waiting for it (it frees what it holds when the look-up returns).
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(job->connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((job->stallTimeoutMs + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, job->sender.constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, t->recipients);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(job->message.size()));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &SmtpWorker::onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, t);
    // The protocol's lines pass through onDebug (nothing is printed): they tell when the
    // session is set up and what the server answered.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &SmtpWorker::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, t);
    // curl calls it also while it waits for a reply inside its own call (at least once a
    // second): there a stop or the stall limit ends the wait.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &SmtpWorker::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &SmtpWorker::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, t);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &SmtpWorker::onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, m_stopper.get());

    curl_easy_setopt(easy, CURLOPT_USE_SSL, long(job->requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!job->caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, job->caFile.constData());
    if (job->logIn) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, job->user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, job->password.constData());
    }

    // Never a proxy from the environment: only the one given.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (job->proxy.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else {
        curl_easy_setopt(easy, CURLOPT_PROXY, job->proxy.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!job->proxyUser.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, job->proxyUser.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, job->proxyPassword.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        }
    }

    m_transfer = transfer.release();
    if (!m_driver.add(easy)) {
        delete m_transfer;
        m_transfer = nullptr;
        Q_EMIT finished(job->id, CURLE_FAILED_INIT, QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)),
                        false);
        return;
    }
    noteProgress();
}

void SmtpWorker::stop(quint64 job)
{
    if (m_transfer && m_transfer->job->id == job)
        endTransfer();
}

void SmtpWorker::noteProgress()
{
    if (!m_transfer)
        return;
    m_transfer->sinceProgress.start();
    if (m_transfer->job->stallTimeoutMs > 0)
        m_stallTimer.start(m_transfer->job->stallTimeoutMs);
}

size_t SmtpWorker::onRead(char* buffer, size_t size, size_t count, void* client)
{
    auto* t = static_cast<Transfer*>(client);
    const QByteArray& message = t->job->message;
    const qsizetype n = qMin(qsizetype(size * count), message.size() - t->offset);
    memcpy(buffer, message.constData() + t->offset, size_t(n));
    t->offset += n;
    t->worker->noteProgress();
    return size_t(n);
}

int SmtpWorker::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* client)
{
    auto* t = static_cast<Transfer*>(client);
    if (type != CURLINFO_TEXT)
        t->worker->noteProgress();
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT && !t->sessionReady && line.startsWith("MAIL FROM:")) {
        t->sessionReady = true;
        Q_EMIT t->worker->sessionReady(t->job->id);
    } else if (type == CURLINFO_HEADER_OUT && line.startsWith("QUIT") && !t->accepted) {
        // curl says good-bye after a failure too (a stall, a refusal), and waits for the
        // answer up to the stall limit once more. The answer changes nothing, and a server
        // that stalled would make the failure wait twice as long: the QUIT has gone out (this
        // line comes after the write), the socket is shut down at once.
        t->worker->m_stopper->shutDown(t->job->id);
    } else if (type == CURLINFO_HEADER_IN && size > 0 && (data[0] == '4' || data[0] == '5')) {
        t->lastRefusal = QString::fromUtf8(data, qsizetype(size)).trimmed();
    } else if (type == CURLINFO_HEADER_IN && size > 0 && data[0] == '2' &&
               t->offset == t->job->message.size()) {
        t->accepted = true;
    }
    return 0;
}

int SmtpWorker::onProgress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(client);
    if (t->worker->m_stopper->stopped(t->job->id))
        return 1;
    const int stallMs = t->job->stallTimeoutMs;
    if (stallMs > 0 && t->sinceProgress.isValid() && t->sinceProgress.elapsed() >= stallMs) {
        t->stalled = true;
        return 1;
    }
    return 0;
}

curl_socket_t SmtpWorker::onOpenSocket(void* client, curlsocktype, curl_sockaddr* address)
{
    auto* t = static_cast<Transfer*>(client);
    const int socket =
        t->worker->m_stopper->open(t->job->id, address->family, address->socktype, address->protocol);
    return socket < 0 ? CURL_SOCKET_BAD : socket;
}

int SmtpWorker::onCloseSocket(void* client, curl_socket_t socket)
{
    return static_cast<SmtpStopper*>(client)->close(socket);
}

void SmtpWorker::onTransferDone(void* easy, int curlCode)
{
    if (m_transfer && easy == m_transfer->easy)
        finish(curlCode);
}

void SmtpWorker::onStalled()
{
    if (!m_transfer)
        return;
    m_transfer->stalled = true;
    finish(CURLE_OPERATION_TIMEDOUT);
}

void SmtpWorker::finish(int curlCode)
{
    Transfer* t = m_transfer;
    QString text;
    if (curlCode != CURLE_OK) {
        if (t->stalled) {
            curlCode = CURLE_OPERATION_TIMEDOUT;
            text = QString::fromUtf8(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) +
                   QStringLiteral(": no progress for %1 ms").arg(t->job->stallTimeoutMs);
        } else if (t->errorBuffer[0]) {
            text = QString::fromUtf8(t->errorBuffer).trimmed();
        } else {
            text = QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)));
        }
        // curl names the refused step and code; the server's own words say why.
        // When curl's text ends with the reply's code ("RCPT failed: 550"), the reply takes
        // the code's place rather than repeating it.
        const QString reply = t->lastRefusal;
        if (!reply.isEmpty() && !text.contains(reply)) {
            if (text.endsWith(u' ' + reply.left(3)))
                text = text.chopped(3) + reply;
            else
                text += QStringLiteral(" - ") + reply;
        }
    }
    const quint64 job = t->job->id;
    const bool sessionReady = t->sessionReady;
    endTransfer();
    Q_EMIT finished(job, curlCode, text, sessionReady);
}

// Takes the running exchange off the multi handle and frees it (closing its connection).
void SmtpWorker::endTransfer()
{
    m_stallTimer.stop();
    if (!m_transfer)
        return;
    Transfer* t = m_transfer;
    m_transfer = nullptr;
    m_driver.remove(t->easy);
    delete t;
}

} // namespace platform
