#pragma once

#include "platform/CurlMultiDriver.h"
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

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
struct HttpResult
{
    quint64 job = 0;
    int status = 0;
    HttpClient::Outcome outcome = HttpClient::Outcome::None;
    QByteArray body;
    QString text;
    QString errorText;
};

// The event that carries a result to its client.
class HttpResultEvent : public QEvent
{
public:
    static QEvent::Type eventType();
    explicit HttpResultEvent(HttpResult result) : QEvent(eventType()), result(std::move(result)) {}
    HttpResult result;
};

// The way back from the worker thread to one client. The client detaches before it goes;
// from then on results are dropped. Posting and detaching share a lock, so a result is
// either posted while the client still exists (and freed with it, undelivered, if it goes
// first) or not at all.
class HttpReplyPort
{
public:
    explicit HttpReplyPort(QObject* client) : m_client(client) {}
    void detach();
    void deliver(HttpResult&& result);

private:
    std::mutex m_mutex;
    QObject* m_client;
};

// Runs the requests of every HttpClient of the process through one libcurl multi handle,
// driven by the event loop of the thread it lives on. Requests are numbered; stop() ends one
// without a result.
class HttpWorker : public QObject
{
    Q_OBJECT

public:
    explicit HttpWorker(QObject* parent = nullptr);
    // Running transfers end without results.
    ~HttpWorker() override;

    void start(const std::shared_ptr<const HttpJob>& job);
    void stop(quint64 job);

private:
    struct Transfer;

    bool send(Transfer& t, const QByteArray& url, bool post);
    void onTransferDone(void* easy, int curlCode);
    void armStallTimer();
    void onStallCheck();
    void finish(Transfer* t, int curlCode);
    void end(Transfer* t);
    void endAll();
    static size_t onBody(char* data, size_t size, size_t count, void* transfer);

    CurlMultiDriver m_driver{this};
    QTimer m_stallTimer{this};
    std::map<quint64, Transfer*> m_transfers; // by job number
};

// The thread all clients share, held by every client that has sent a request: it starts
// with the first and ends with the last, or when the application object goes.
class HttpWorkerThread
{
public:
    static std::shared_ptr<HttpWorkerThread> acquire();
    ~HttpWorkerThread();

    // Queued to the worker; ignored once the thread has ended.
    void start(std::shared_ptr<const HttpJob> job);
    void stop(quint64 job);

    // Job numbers are unique in the process.
    static quint64 nextJobNumber();

private:
    HttpWorkerThread();
    void shutDown();
    static void shutDownAtExit();

    class Thread;
    std::mutex m_mutex;
    Thread* m_thread = nullptr;
    HttpWorker* m_worker = nullptr;
};

} // namespace platform
