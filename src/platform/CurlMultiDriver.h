#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <vector>

namespace platform {

// Drives a libcurl multi handle from the Qt event loop of the thread this object lives in
// (the client's thread, or a worker thread serving several clients):
// a socket notifier for every socket curl wants watched and a timer for curl's own
// time-outs. Transfers are easy handles added with add(); when one ends, transferDone()
// reports it, and it stays added until its owner calls remove().
//
// Everything (adding, removing, the signal) happens on the driver's thread. Receivers of
// transferDone() may remove and free the handle, start another transfer or delete the
// driver.
class CurlMultiDriver : public QObject
{
    Q_OBJECT

public:
    explicit CurlMultiDriver(QObject* parent = nullptr);
    // Handles still added are taken off the multi handle, not freed.
    ~CurlMultiDriver() override;

    // easy: a CURL*. False when curl refuses it.
    bool add(void* easy);
    // Takes the handle off (closing its connection unless curl keeps it); no signal follows.
    void remove(void* easy);

    // Prepares libcurl once per process; the constructor calls it too.
    static void initCurl();

Q_SIGNALS:
    // A transfer has ended; result is curl's CURLcode.
    void transferDone(void* easy, int result);

private:
    struct Watch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    void watchSocket(qintptr socket, int what);
    void setWatch(QSocketNotifier*& notifier, QSocketNotifier::Type type, qintptr socket, bool on);
    void onSocketReady(qintptr socket, int direction);
    void onTimeout();
    void readMessages();
    static int onSocket(void* easy, int socket, int what, void* client, void* socketData);
    static int onTimer(void* multi, long timeoutMs, void* client);

    void* m_multi = nullptr; // CURLM
    std::map<qintptr, Watch> m_watches;
    std::vector<QSocketNotifier*> m_spareReads;
    std::vector<QSocketNotifier*> m_spareWrites;
    QTimer m_timer{this};
};

} // namespace platform
