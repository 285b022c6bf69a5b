#pragma once

#include "lookup/ConnectionSettings.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace platform {
class HttpClient;
}

// Fetches one web address at a time for an owner and reports the outcome through the
// owner's pageFetched (or setDisconnected after cancel). An empty or failed reply is
// requested again, 100 ms later, up to three times before the owner gets "". The proxy
// and time-out settings are read before each request.
//
// Calling order: create, setOwner(owner), fetch per address, wait for pageFetched,
// release when done. release (also from inside a callback) or deleting the fetcher ends a
// running transfer without any callback.
class PageFetcher : public QObject
{
    Q_OBJECT

public:
    // What an owner of a page fetcher offers to be called back. Both members are called
    // from the event loop, never from inside a call of PageFetcher; the owner may start its
    // next request from either of them.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        // The fetch ended. status is the reply's HTTP status (0 when none arrived); an
        // empty page means the fetch failed.
        virtual void pageFetched(int status, const QString& page) = 0;
        // Written true when a fetch was cancelled by cancel().
        virtual void setDisconnected(bool value) = 0;
    };

    static constexpr int RetryDelay = 100; // ms
    static constexpr int MaxRetries = 3;

    explicit PageFetcher(QObject* parent = nullptr);
    ~PageFetcher() override;

    // The owner to call back; it must outlive the fetcher or release it first.
    void setOwner(Owner* owner) { m_owner = owner; }

    QString url() const { return m_url; }
    void setSubmitMethod(const QString& value) { m_submitMethod = value; }
    void setPostData(const QString& value) { m_postData = value; }

    // Starts fetching url; ignored (no callback) while a transfer runs.
    void fetch(const QString& url);
    void cancel();
    // Ends the fetcher: no callback follows, and it is deleted from the event loop.
    void release();

    // Whether a transfer runs or a retry is pending.
    bool busy() const;

private:
    void resetConnection();
    void readSettings();
    void request(const QString& url);
    void onStateChanged(int state);
    void onTimeout();

    Owner* m_owner = nullptr;
    platform::HttpClient* m_http;
    QString m_url;
    QString m_submitMethod;
    QString m_postData;
    qint16 m_closeFlag = -1; // -1 normal, 1 cancelled, 0 closing
    qint16 m_retryCount = 0;
    quint32 m_serial = 0;          // a queued callback is made only while this is unchanged
    bool m_failurePending = false; // a failed start is yet to be reported
    ConnectionSettings m_settings;
    QTimer m_timeoutTimer;
    QTimer m_retryTimer;
};
