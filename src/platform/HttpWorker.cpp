#include "platform/HttpWorker.h"

#include "platform/PageCodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <curl/curl.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

const char kUserAgent[] = "Dart Communications PowerTCP";

// Invoked queued, so that the worker takes its commands on its own thread.
void wake(HttpWorker* worker)
{
    static const QMetaMethod take =
        HttpWorker::staticMetaObject.method(HttpWorker::staticMetaObject.indexOfMethod("takeCommands()"));
    take.invoke(worker, Qt::QueuedConnection);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

namespace {
std::atomic<qint64> g_decodedBytes{0};
} // namespace

DecodedShare DecodedShare::tryTake(qint64 bytes)
{
    DecodedShare share;
    qint64 used = g_decodedBytes.load();
    do {
        if (used > 0 && used + bytes > Budget)
            return share;
    } while (!g_decodedBytes.compare_exchange_weak(used, used + bytes));
    share.m_bytes = bytes;
    return share;
}

DecodedShare& DecodedShare::operator=(DecodedShare&& other) noexcept
{
    if (this != &other) {
        release();
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

void DecodedShare::release()
{
    if (m_bytes > 0)
        g_decodedBytes -= std::exchange(m_bytes, 0);
}

void HttpReplyPort::detach()
{
    const std::lock_guard lock(m_mutex);
    m_client = nullptr;
    m_results.clear();
}

void HttpReplyPort::deliver(HttpResult&& result)
{
    const std::lock_guard lock(m_mutex);
    if (!m_client)
        return;
    m_results.push_back(std::move(result));
    if (m_results.size() == 1)
        m_wake.invoke(m_client, Qt::QueuedConnection);
}

std::vector<HttpResult> HttpReplyPort::take()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_results, {});
}

// One request: the easy handle of its current step (a redirect starts a new one) and
// everything curl keeps pointers into.
struct HttpWorker::Transfer
{
    std::shared_ptr<const HttpJob> job;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    QByteArray url;
    int redirects = 0;
    HttpClient::Outcome outcome = HttpClient::Outcome::None;
    QString errorText;
    QByteArray body;
    // Since the start or the last block received; checked by the worker's stall timer.
    QElapsedTimer sinceProgress;

    void freeEasy()
    {
        if (easy)
            curl_easy_cleanup(easy);
        easy = nullptr;
        curl_slist_free_all(headers);
        headers = nullptr;
    }
    ~Transfer() { freeEasy(); }
};

HttpWorker::HttpWorker(HttpWorkerThread& owner, QEventLoop& loop) : m_owner(owner), m_loop(loop)
{
    connect(&m_driver, &CurlMultiDriver::transferDone, this, &HttpWorker::onTransferDone);
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, &HttpWorker::onStallCheck);
}

HttpWorker::~HttpWorker()
{
    endAll();
}

void HttpWorker::takeCommands()
{
    for (const HttpWorkerThread::Command& command : m_owner.takeCommands()) {
        if (command.quit) {
            m_loop.exit();
            return;
        }
        if (command.start)
            start(command.start);
        else
            stop(command.stop);
    }
}

void HttpWorker::start(const std::shared_ptr<const HttpJob>& job)
{
    auto transfer = std::make_unique<Transfer>();
    Transfer* t = transfer.get();
    t->job = job;
    m_transfers.emplace(job->id, transfer.release());
    if (!send(*t, job->url, job->post)) {
        finish(t, CURLE_FAILED_INIT);
        return;
    }
    if (job->timeoutMs > 0)
        armStallTimer();
}

// Starts the transfer's next step: curl follows no redirect itself, so that every address
// is checked before it is asked for.
bool HttpWorker::send(Transfer& t, const QByteArray& url, bool post)
{
    const HttpJob& job = *t.job;
    t.freeEasy();
    t.body.clear();
    t.url = url;
    if (job.timeoutMs > 0)
        t.sinceProgress.start();
    t.easy = curl_easy_init();
    if (!t.easy)
        return false;
    CURL* easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // A connection of its own for every request: curl sends a request again, unasked, only
    // when a reused connection closes before any reply.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A stop during a name look-up leaves curl's resolver thread to end by itself rather
    // than waiting for it.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpWorker::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpWorker::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);

    if (!job.cache) {
        t.headers = curl_slist_append(t.headers, "Cache-Control: no-cache");
        t.headers = curl_slist_append(t.headers, "Pragma: no-cache");
    }
    t.headers = curl_slist_append(t.headers, "Expect:");
    if (post) {
        t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job.body.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);

    // Never a proxy from the environment: only the one the settings name.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROXY, job.proxy.constData());
    if (!job.proxy.isEmpty() && !job.proxyUser.isEmpty() && !job.proxyPassword.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, job.proxyUser.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, job.proxyPassword.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    }
    return m_driver.add(easy);
}

// Every header line: an abort before the body still reports the status the headers gave.
size_t HttpWorker::onHeader(char*, size_t size, size_t count, void* transfer)
{
    auto* t = static_cast<Transfer*>(transfer);
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    t->job->statusSeen.store(int(status), std::memory_order_relaxed);
    return size * count;
}

size_t HttpWorker::onBody(char* data, size_t size, size_t count, void* transfer)
{
    auto* t = static_cast<Transfer*>(transfer);
    const size_t bytes = size * count;
    const qint64 cap = t->job->maxBodyBytes;
    if (t->job->timeoutMs > 0)
        t->sinceProgress.start();
    if (t->body.size() + qint64(bytes) > cap) {
        t->outcome = HttpClient::Outcome::TooLarge;
        t->errorText = QStringLiteral("Reply larger than %1 bytes").arg(cap);
        return 0; // curl ends the transfer with a write error
    }
    if (t->body.isEmpty()) {
        // One block of the announced size, rather than a chain of ever larger copies.
        curl_off_t length = -1;
        if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0 && length <= cap)
            t->body.reserve(qsizetype(length));
    }
    t->body.append(data, qsizetype(bytes));
    return bytes;
}

void HttpWorker::onTransferDone(void* easy, int curlCode)
{
    Transfer* t = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_PRIVATE, &t);
    if (t && t->easy == easy)
        finish(t, curlCode);
}

// Aimed at the earliest moment a transfer could have gone too long without progress; a
// block received in between moves that moment on, found when the timer fires.
void HttpWorker::armStallTimer()
{
    qint64 soonest = -1;
    for (const auto& [id, t] : m_transfers) {
        if (t->job->timeoutMs <= 0)
            continue;
        const qint64 left = qMax<qint64>(0, t->job->timeoutMs - t->sinceProgress.elapsed());
        if (soonest < 0 || left < soonest)
            soonest = left;
    }
    if (soonest < 0)
        m_stallTimer.stop();
    else
        m_stallTimer.start(int(soonest));
}

void HttpWorker::onStallCheck()
{
    std::vector<quint64> stalled;
    for (const auto& [id, t] : m_transfers) {
        if (t->job->timeoutMs > 0 && t->sinceProgress.elapsed() >= t->job->timeoutMs)
            stalled.push_back(id);
    }
    for (const quint64 id : stalled) {
        const auto it = m_transfers.find(id);
        if (it == m_transfers.end())
            continue;
        Transfer* t = it->second;
        t->outcome = HttpClient::Outcome::TimedOut;
        t->errorText = QStringLiteral("Time out");
        finish(t, CURLE_OPERATION_TIMEDOUT);
    }
    armStallTimer();
}

void HttpWorker::finish(Transfer* t, int curlCode)
{
    HttpResult result;
    result.job = t->job->id;
    QByteArray contentType;
    QByteArray target;
    if (CURL* easy = t->easy) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.status = int(status);
        const char* location = nullptr;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        target = QByteArray(location);
        const char* type = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
        contentType = QByteArray(type);
        // Off the multi handle at once: its connection closes now.
        m_driver.remove(easy);
        t->freeEasy();
    }

    if (t->outcome == HttpClient::Outcome::None && curlCode == CURLE_OK && isRedirect(result.status) &&
        !target.isEmpty()) {
        if (!HttpClient::isWebAddress(QString::fromUtf8(target))) {
            t->outcome = HttpClient::Outcome::BadAddress;
            t->errorText = QStringLiteral("Redirect to an address that is not http or https");
        } else if (++t->redirects > HttpClient::MaxRedirects) {
            t->outcome = HttpClient::Outcome::Failed;
            t->errorText = QStringLiteral("Too many redirects");
        } else {
            // 307 and 308 repeat the request as it was; the others continue with a GET.
            const bool keepMethod = result.status == 307 || result.status == 308;
            t->job->statusSeen.store(0, std::memory_order_relaxed);
            if (send(*t, target, keepMethod && t->job->post))
                return;
            t->outcome = HttpClient::Outcome::Failed;
            t->errorText = QStringLiteral("The redirect could not start");
        }
    } else if (t->outcome == HttpClient::Outcome::None) {
        if (curlCode == CURLE_OK) {
            t->outcome = HttpClient::Outcome::Complete;
        } else {
            t->outcome = HttpClient::Outcome::Failed;
            t->errorText = QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)));
        }
    }
    result.outcome = t->outcome;
    result.errorText = t->errorText;
    if (result.outcome == HttpClient::Outcome::Complete) {
        // Decoded here, off the client's thread, while the budget allows.
        result.share = DecodedShare::tryTake(2 * qint64(t->body.size()) + 1);
        if (result.share) {
            result.text = decodePage(t->body, contentType);
            result.decoded = true;
        } else {
            result.contentType = contentType;
        }
        result.body = std::move(t->body);
    }
    const std::shared_ptr<HttpReplyPort> port = t->job->replyTo;
    end(t);
    port->deliver(std::move(result));
}

void HttpWorker::stop(quint64 job)
{
    const auto it = m_transfers.find(job);
    if (it != m_transfers.end())
        end(it->second);
}

// Takes the transfer off the multi handle and frees it (closing its connection).
void HttpWorker::end(Transfer* t)
{
    m_transfers.erase(t->job->id);
    if (t->easy)
        m_driver.remove(t->easy);
    delete t;
}

void HttpWorker::endAll()
{
    while (!m_transfers.empty())
        end(m_transfers.begin()->second);
}

namespace {

std::mutex g_threadMutex;
std::weak_ptr<HttpWorkerThread> g_thread;
std::atomic<quint64> g_lastJob{0};

} // namespace

quint64 HttpWorkerThread::nextJobNumber()
{
    return ++g_lastJob;
}

std::shared_ptr<HttpWorkerThread> HttpWorkerThread::acquire()
{
    const std::lock_guard lock(g_threadMutex);
    std::shared_ptr<HttpWorkerThread> shared = g_thread.lock();
    if (!shared) {
        static const bool atExit = [] {
            qAddPostRoutine(&HttpWorkerThread::shutDownAtExit);
            return true;
        }();
        Q_UNUSED(atExit);
        shared.reset(new HttpWorkerThread);
        g_thread = shared;
    }
    return shared;
}

HttpWorkerThread::HttpWorkerThread()
{
    CurlMultiDriver::initCurl();
    m_thread = std::thread([this] { run(); });
}

HttpWorkerThread::~HttpWorkerThread()
{
    shutDown();
}

// The thread's body: the worker lives on it, in an event loop of its own, and goes with it
// (ending every transfer left).
void HttpWorkerThread::run()
{
    QEventLoop loop;
    HttpWorker worker(*this, loop);
    {
        const std::lock_guard lock(m_mutex);
        if (m_ending)
            return;
        m_worker = &worker;
        if (!m_inbox.empty())
            wake(&worker);
    }
    loop.exec();
    const std::lock_guard lock(m_mutex);
    m_worker = nullptr;
}

void HttpWorkerThread::shutDown()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_ending) {
            m_ending = true;
            m_inbox.push_back(Command{nullptr, 0, true});
            if (m_inbox.size() == 1 && m_worker)
                wake(m_worker);
        }
    }
    if (m_thread.joinable())
        m_thread.join();
}

void HttpWorkerThread::shutDownAtExit()
{
    std::shared_ptr<HttpWorkerThread> shared;
    {
        const std::lock_guard lock(g_threadMutex);
        shared = g_thread.lock();
    }
    if (shared)
        shared->shutDown();
}

void HttpWorkerThread::post(Command command)
{
    const std::lock_guard lock(m_mutex);
    if (m_ending)
        return;
    m_inbox.push_back(std::move(command));
    // One wake for any number of commands: the worker takes them all.
    if (m_inbox.size() == 1 && m_worker)
        wake(m_worker);
}

std::vector<HttpWorkerThread::Command> HttpWorkerThread::takeCommands()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_inbox, {});
}

void HttpWorkerThread::start(std::shared_ptr<const HttpJob> job)
{
    post(Command{std::move(job), 0, false});
}

void HttpWorkerThread::stop(quint64 job)
{
    post(Command{nullptr, job, false});
}

} // namespace platform
