#pragma once

#include "platform/CurlMultiDriver.h"
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QEventLoop>
#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class HttpReplyPort;

// What one request needs, copied for the worker thread.
struct HttpJob
{
    quint64 id = 0;
    QByteArray url;
    bool post = false;
    QByteArray body;
    bool cache = false;
    int timeoutMs = 0; // no progress for this long ends it; 0 is no limit
    QByteArray proxy;  // "http://host:port"; "" for none
    QByteArray proxyUser;
    QByteArray proxyPassword;
    qint64 maxBodyBytes = 0;
    std::shared_ptr<HttpReplyPort> replyTo;
    // The status of the reply under way, for an abort that does not wait for the worker.
    mutable std::atomic<int> statusSeen{0};
};

// How a request ended, as the client will show it.
// A share of the memory for replies decoded on the worker whose clients have not taken
// them yet. When clients fall behind, further replies travel undecoded and their clients
// decode them: the worker never piles up decoded copies of big pages.
class DecodedShare
{
public:
    static constexpr qint64 Budget = 8 * 1024 * 1024;

    DecodedShare() = default;
    // Engaged when bytes more fit in the budget (one share always fits).
    static DecodedShare tryTake(qint64 bytes);
    DecodedShare(DecodedShare&& other) noexcept : m_bytes(std::exchange(other.m_bytes, 0)) {}
    DecodedShare& operator=(DecodedShare&& other) noexcept;
    ~DecodedShare() { release(); }
    explicit operator bool() const { return m_bytes > 0; }
    void release();

private:
    qint64 m_bytes = 0;
};

struct HttpResult
{
    quint64 job = 0;
    int status = 0;
    HttpClient::Outcome outcome = HttpClient::Outcome::None;
    QByteArray body;
    // The decoded body when decoded holds; otherwise the client decodes body by contentType.
    QString text;
    bool decoded = false;
    QByteArray contentType;
    DecodedShare share;
    QString errorText;
};

// The way back from the worker thread to one client. Results wait here, under a lock of
// this port's own, and the client is woken through its event loop to take them (one wake
// for any number waiting). The client detaches before it goes: from then on results are
// dropped. Waking and detaching share the lock, so a wake is either posted while the client
// still exists (and dropped with it if it goes first) or not at all.
class HttpReplyPort
{
public:
    // wake: a method of client without arguments, invoked queued.
    HttpReplyPort(QObject* client, QMetaMethod wake) : m_client(client), m_wake(wake) {}
    void detach();
    void deliver(HttpResult&& result);
    std::vector<HttpResult> take();

private:
    std::mutex m_mutex;
    QObject* m_client;
    QMetaMethod m_wake;
    std::vector<HttpResult> m_results;
};

class HttpWorkerThread;

// Runs the requests of every HttpClient of the process through one libcurl multi handle,
// driven by the event loop of the thread it lives on. Requests are numbered; a stop ends one
// without a result.
class HttpWorker : public QObject
{
    Q_OBJECT

public:
    // Lives on the thread that runs loop; takes its commands from owner.
    HttpWorker(HttpWorkerThread& owner, QEventLoop& loop);
    // Running transfers end without results.
    ~HttpWorker() override;

    // Woken through the event loop when commands wait.
    Q_INVOKABLE void takeCommands();

private:
    struct Transfer;

    void start(const std::shared_ptr<const HttpJob>& job);
    void stop(quint64 job);
    bool send(Transfer& t, const QByteArray& url, bool post);
    void onTransferDone(void* easy, int curlCode);
    void armStallTimer();
    void onStallCheck();
    void finish(Transfer* t, int curlCode);
    void end(Transfer* t);
    void endAll();
    static size_t onHeader(char* data, size_t size, size_t count, void* transfer);
    static size_t onBody(char* data, size_t size, size_t count, void* transfer);

    HttpWorkerThread& m_owner;
    QEventLoop& m_loop;
    CurlMultiDriver m_driver{this};
    QTimer m_stallTimer{this};
    std::map<quint64, Transfer*> m_transfers; // by job number
};

// The thread all clients share, held by every client that has sent a request: it starts
// with the first and ends with the last, or when the application object goes. Commands
// reach the worker through an inbox under a lock of its own, in the order given.
class HttpWorkerThread
{
public:
    struct Command
    {
        std::shared_ptr<const HttpJob> start;
        quint64 stop = 0;
        bool quit = false;
    };

    static std::shared_ptr<HttpWorkerThread> acquire();
    ~HttpWorkerThread();

    // Ignored once the thread ends.
    void start(std::shared_ptr<const HttpJob> job);
    void stop(quint64 job);

    // For the worker: the commands waiting.
    std::vector<Command> takeCommands();

    // Job numbers are unique in the process.
    static quint64 nextJobNumber();

private:
    HttpWorkerThread();
    void post(Command command);
    void run();
    void shutDown();
    static void shutDownAtExit();

    std::mutex m_mutex;
    std::vector<Command> m_inbox;
    HttpWorker* m_worker = nullptr; // set while its event loop runs
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace platform
