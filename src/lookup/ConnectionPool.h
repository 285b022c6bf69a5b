#pragma once

#include "lookup/ConnectionSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

namespace platform {
class HttpClient;
}

// The parallel HTTP connections of one lookup run. Set connectionCount, call open, start a
// request on a connection with start and receive its end through completed; call start
// again for the same index from the completed handler to reuse the connection. After
// cancel, cancelled follows once every connection is idle. Every request ends with exactly
// one completed (none after cancel or release), and every signal comes from the event
// loop, never from inside a call of this class.
class ConnectionPool : public QObject
{
    Q_OBJECT

public:
    // Status codes of completed.
    static constexpr qint32 StatusOk = 0; // data: the page ("" when empty)
    static constexpr qint32 StatusConnectError =
        10100;                                     // could not start, or failed before the reply was whole
    static constexpr qint32 StatusTimeOut = 10200; // data: "Time out"
    static constexpr qint32 StatusInvalidConnections = 10300; // index 0
    static constexpr qint32 StatusLoadError = 10400;          // index 0
    static constexpr qint32 StatusHttpError = 10500;          // data: "HTTP " and the reply's status

    static constexpr int CancelPollInterval = 800; // ms

    explicit ConnectionPool(QObject* parent = nullptr);
    ~ConnectionPool() override;

    int connectionCount() const { return m_connections; }
    // Set before open; not changed afterwards.
    void setConnectionCount(int n);

    // Reads the connection settings and makes the connections 1 to connectionCount().
    void open();
    // Ends every running request without any event and deletes the pool from the event
    // loop; safe from inside a completed handler. Deleting the pool directly is safe too,
    // outside its own event handlers.
    void release();

    void resetConnection(int index);
    // Starts a request on an idle connection; ignored (no event) while the connection is
    // busy. "POST" in any letter case posts postData, anything else is a GET.
    void start(int index, const QString& url, const QString& submitMethod,
               const QString& postData = QString());
    void cancel();
    void readSettings();

    // The connection's state (0 idle); -1 for an index that is not a connection.
    int connectionState(int index) const;
    // The bytes of the page that completed reports, as received; "" once its handler returns.
    QByteArray replyBytes(int index) const;

Q_SIGNALS:
    void completed(int index, qint32 status, const QString& data);
    void cancelled();

private:
    struct ConnectionSlot
    {
        QString url;
        QString submitMethod;
        QString data;
        QString postData;
        qint16 closeFlag = -1; // -1 normal, 1 cancelled, 0 closing
        bool timedOut = false;
        quint32 serial = 0; // a queued start failure is emitted only while this is unchanged
        QByteArray bytes;
        platform::HttpClient* http = nullptr;
        QTimer* timeoutTimer = nullptr;
    };

    ConnectionSlot* slotAt(int index);
    const ConnectionSlot* slotAt(int index) const;
    void onStateChanged(int index, int state);
    void onTimeout(int index);
    void onCancelTick();
    void emitCompletedLater(int index, qint32 status, const QString& data);
    void emitStartFailureLater(int index, const QString& data);

    int m_connections = 0;
    bool m_open = false;
    bool m_releasing = false;
    ConnectionSettings m_settings;
    std::vector<ConnectionSlot> m_slots; // connection i is m_slots[i - 1]
    QTimer m_cancelPoll;
};
