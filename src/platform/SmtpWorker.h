#pragma once

#include "platform/CurlMultiDriver.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// What one exchange with a mail server needs, copied for the worker thread.
struct SmtpJob
{
    quint64 id = 0;
    QByteArray url;
    QByteArray sender;         // "<address>"
    QByteArrayList recipients; // "<address>" each
    QByteArray message;
    bool requireTls = false;
    bool logIn = false;
    QByteArray user;
    QByteArray password;
    QByteArray proxy; // "" for none
    QByteArray proxyUser;
    QByteArray proxyPassword;
    QByteArray caFile;
    int connectTimeoutMs = 0;
    int stallTimeoutMs = 0;
};

// Ends jobs from the client's thread at any moment, also while curl waits for a reply
// inside its own call on the worker thread: the stopped jobs' sockets are shut down, which
// wakes that wait at once, and they open no new socket. Job numbers only grow, so stopping
// a job stops every earlier one too. Shared by the client and its worker.
class SmtpStopper
{
public:
    void stop(quint64 job);
    bool stopped(quint64 job) const { return job <= m_stoppedUpTo.load(); }
    // Shuts down the sockets of this one job, without stopping it: a wait for their reply
    // ends at once.
    void shutDown(quint64 job);

    // curl's socket callbacks, on the worker thread. open() gives -1 for a stopped job.
    int open(quint64 job, int family, int type, int protocol);
    int close(int socket);

private:
    std::mutex m_mutex;
    std::atomic<quint64> m_stoppedUpTo{0};
    std::vector<std::pair<int, quint64>> m_sockets; // open socket, its job
};

// The half of SmtpClient that lives on the client's worker thread: runs one exchange at a
// time through libcurl, driven by that thread's event loop, so that the waits curl makes
// inside its own calls never hold up the client's thread. Its signals reach the client
// queued.
class SmtpWorker : public QObject
{
    Q_OBJECT

public:
    explicit SmtpWorker(std::shared_ptr<SmtpStopper> stopper, QObject* parent = nullptr);
    ~SmtpWorker() override;

    // Called on the worker thread (queued from the client).
    void start(const std::shared_ptr<const SmtpJob>& job);
    // Ends the job when it still runs; no signal follows.
    void stop(quint64 job);

Q_SIGNALS:
    // The session is set up (greeting, TLS, log-in): the envelope's first command went out.
    void sessionReady(quint64 job);
    // The exchange has ended: curl's code, its text ("" on success), and whether the
    // session had been set up.
    void finished(quint64 job, int curlCode, const QString& errorText, bool sessionWasReady);

private:
    struct Transfer;

    void finish(int curlCode);
    void endTransfer();
    void noteProgress();
    void onStalled();
    void onTransferDone(void* easy, int curlCode);
    static size_t onRead(char* buffer, size_t size, size_t count, void* client);
    static int onDebug(CURL* easy, curl_infotype type, char* data, size_t size, void* client);
    static int onProgress(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static curl_socket_t onOpenSocket(void* client, curlsocktype purpose, curl_sockaddr* address);
    static int onCloseSocket(void* client, curl_socket_t socket);

    // Declared first: curl may close a socket while the driver goes.
    std::shared_ptr<SmtpStopper> m_stopper;
    CurlMultiDriver m_driver{this};
    QTimer m_stallTimer{this};
    Transfer* m_transfer = nullptr;
};

} // namespace platform
