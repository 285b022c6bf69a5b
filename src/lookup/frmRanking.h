#pragma once

#include "lookup/SocketSetting.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

namespace platform {
class HttpClient;
}

// The parallel HTTP connections of one lookup run. Set Connections, call Load, start a
// request on a connection with Connect and receive its end through Completed; call
// Connect again for the same Index from the Completed handler to reuse the connection.
// After Disconnect, Cancelled follows once every connection is idle. Every request ends
// with exactly one Completed (none after Disconnect or Unload), and every event comes
// from the event loop, never from inside a call of this class.
class frmRanking : public QObject
{
    Q_OBJECT

public:
    // Status codes of Completed.
    static constexpr qint32 StatusOk = 0; // sData: the page ("" when empty)
    static constexpr qint32 StatusConnectError =
        10100;                                     // could not start, or failed before the reply was whole
    static constexpr qint32 StatusTimeOut = 10200; // sData: "Time out"
    static constexpr qint32 StatusInvalidConnections = 10300; // Index 0
    static constexpr qint32 StatusLoadError = 10400;          // Index 0
    static constexpr qint32 StatusHttpError = 10500;          // sData: "HTTP " and the reply's status

    static constexpr int CancelPollInterval = 800; // ms

    explicit frmRanking(QObject* parent = nullptr);
    ~frmRanking() override;

    int Connections() const { return m_connections; }
    // Set before Load; not changed afterwards.
    void setConnections(int n);

    // Reads the connection settings and makes the connections 1 to Connections.
    void Load();
    // Ends every running request without any event and deletes the pool from the event
    // loop; safe from inside a Completed handler. Deleting the pool directly is safe too,
    // outside its own event handlers.
    void Unload();

    void resetSocket1(int Index);
    // Starts a request on an idle connection; ignored (no event) while the connection is
    // busy. "POST" in any letter case posts sPostData, anything else is a GET.
    void Connect(int Index, const QString& sURL, const QString& sSubmitMethod,
                 const QString& sPostData = QString());
    void Disconnect();
    void getSocketSetting();

    // The connection's state (0 idle); -1 for an Index that is not a connection.
    int ConnectionState(int Index) const;
    // The bytes of the page last reported by Completed on this connection, as received.
    QByteArray ReplyBytes(int Index) const;

Q_SIGNALS:
    void Completed(int Index, qint32 Status, const QString& sData);
    void Cancelled();

private:
    struct ConnectionSlot
    {
        QString URL;
        QString SubmitMethod;
        QString Data;
        QString PostData;
        qint16 closeFlag = -1; // -1 normal, 1 cancelled, 0 closing
        bool timedOut = false;
        quint32 serial = 0; // a queued start failure is raised only while this is unchanged
        QByteArray bytes;
        platform::HttpClient* http = nullptr;
        QTimer* tmrHttpTimeout = nullptr;
    };

    ConnectionSlot* slotAt(int Index);
    const ConnectionSlot* slotAt(int Index) const;
    void onStateChanged(int Index, int state);
    void onTimeout(int Index);
    void onCancelTick();
    void raiseLater(int Index, qint32 Status, const QString& sData);
    void raiseStartFailureLater(int Index, const QString& sData);

    int m_connections = 0;
    bool m_loaded = false;
    bool m_unloading = false;
    SocketSetting m_settings;
    std::vector<ConnectionSlot> m_slots; // connection i is m_slots[i - 1]
    QTimer m_tmrCancel;
};
