#pragma once

#include "platform/WriteQueue.h"

#include <QList>
#include <QObject>
#include <QString>

// The queued writes of keyword windows that went while their lookup ran (closed by the user, or
// the window of a scheduled run that was stopped): kept until they have all ended, then what
// they could not write is told, in one "Save File" box or, where nobody is there to answer one,
// in the error log. Meanwhile they name the project and engine whose files they write, so that
// nothing reads or looks up those files before they are written.
class ClosedWindowWrites : public QObject
{
    Q_OBJECT

public:
    enum class Tell { Box, Log };

    explicit ClosedWindowWrites(Tell tell, QObject* parent = nullptr);

    // Keeps the writes of a window of project and engine, once each job queued so far has ended.
    void keep(const QString& project, const QString& engine, const QList<platform::QueuedWrite>& writes);
    bool isEmpty() const { return m_kept.isEmpty(); }
    // Writes of this project and engine are under way.
    bool holds(const QString& project, const QString& engine) const;
    // The program ends: whoever waits for its writes takes these over, and tells them.
    void handOver(QList<platform::QueuedWrite>& queuedWrites);

Q_SIGNALS:
    // Every write kept has ended and been told.
    void ended();

private:
    struct Kept
    {
        int serial = 0;
        QString project;
        QString engine;
        QList<platform::QueuedWrite> writes;
    };

    // The writes kept up to serial have ended.
    void onEnded(int serial);
    void tell(const QList<platform::QueuedWrite>& writes) const;

    Tell m_tell;
    int m_serial = 0;
    QList<Kept> m_kept;
};
