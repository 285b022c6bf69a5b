#pragma once

#include "lookup/SocketSetting.h"

#include <QObject>
#include <QString>
#include <QTimer>

class frmHTTPOwner;

namespace platform {
class HttpClient;
}

// Fetches one web address at a time for an owner and reports the outcome through the
// owner's ProcessData (or setDisconnected after Disconnect). An empty or failed reply is
// requested again, 100 ms later, up to three times before the owner gets "". The proxy
// and time-out settings are read before each request.
//
// Calling order: create, setObject(owner), Connect1 per address, wait for ProcessData,
// Unload when done. Unload (also from inside a callback) or deleting the fetcher ends a
// running transfer without any callback.
class frmHTTP : public QObject
{
    Q_OBJECT

public:
    static constexpr int RetryDelay = 100; // ms
    static constexpr int MaxRetries = 3;

    explicit frmHTTP(QObject* parent = nullptr);
    ~frmHTTP() override;

    QString ConnectType() const { return m_ConnectType; }
    void setConnectType(const QString& value) { m_ConnectType = value; }
    // The owner to call back; it must outlive the fetcher or unload it first.
    void setObject(frmHTTPOwner* owner) { m_owner = owner; }

    // The text after the first "/" that follows "//" (or after the first "/" without "//").
    static QString GetFileFromURL(const QString& sURL);
    // Whether the trimmed text is four numbers from 0 to 255 joined by ".".
    static bool IsDotAddress(const QString& sAddress);
    // The text after "//" up to the next "/".
    static QString GetHostFromURL(const QString& sURL);

    void resetSocket1();
    QString URL() const { return m_URL; }
    void setURL(const QString& value) { m_URL = value; }
    QString SubmitMethod() const { return m_SubmitMethod; }
    void setSubmitMethod(const QString& value) { m_SubmitMethod = value; }
    QString PostData() const { return m_PostData; }
    void setPostData(const QString& value) { m_PostData = value; }

    // Starts fetching sURL; ignored (no callback) while a transfer runs.
    void Connect1(const QString& sURL);
    void Disconnect();
    void getSocketSetting();
    // Ends the fetcher: no callback follows, and it is deleted from the event loop.
    void Unload();

    // Whether a transfer runs or a retry is pending.
    bool busy() const;

private:
    void request(const QString& sURL);
    void onStateChanged(int state);
    void onTimeout();

    frmHTTPOwner* m_owner = nullptr;
    platform::HttpClient* m_http;
    QString m_ConnectType;
    QString m_URL;
    QString m_SubmitMethod;
    QString m_PostData;
    qint16 m_closeFlag = -1; // -1 normal, 1 cancelled, 0 closing
    qint16 m_retryCount = 0;
    quint32 m_serial = 0;          // a queued callback is made only while this is unchanged
    bool m_failurePending = false; // a failed start is yet to be reported
    SocketSetting m_settings;
    QTimer m_tmrHttpTimeout;
    QTimer m_TimerConnect1;
};
