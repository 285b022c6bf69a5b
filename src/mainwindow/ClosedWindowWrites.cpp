#include "mainwindow/ClosedWindowWrites.h"

#include "foundation/ErrorLog.h"
#include "platform/SaveFailures.h"


ClosedWindowWrites::ClosedWindowWrites(Tell tell, QObject* parent) : QObject(parent), m_tell(tell) {}

void ClosedWindowWrites::keep(const QString& project, const QString& engine,
                              const QList<platform::QueuedWrite>& writes)
{
    if (writes.isEmpty())
        return;
    const int serial = ++m_serial;
    m_kept.append({serial, project, engine, writes});
    // The queue runs its jobs in order: once this one has run, every write kept has ended.
    platform::writequeue::whenDrained(this, [this, serial] { onEnded(serial); });
}

bool ClosedWindowWrites::holds(const QString& project, const QString& engine) const
{
    for (const Kept& kept : m_kept) {
        if (kept.project.compare(project, Qt::CaseInsensitive) == 0 &&
            kept.engine.compare(engine, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void ClosedWindowWrites::handOver(QList<platform::QueuedWrite>& queuedWrites)
{
    for (const Kept& kept : std::as_const(m_kept))
        queuedWrites += kept.writes;
    m_kept.clear();
}

void ClosedWindowWrites::onEnded(int serial)
{
    QList<platform::QueuedWrite> done;
    while (!m_kept.isEmpty() && m_kept.first().serial <= serial)
        done += m_kept.takeFirst().writes;
    if (done.isEmpty())
        return;
    tell(done);
    if (m_kept.isEmpty())
        Q_EMIT ended();
}

void ClosedWindowWrites::tell(const QList<platform::QueuedWrite>& writes) const
{
    platform::SaveFailureScope failures;
    platform::tellEndedWrites(writes, failures);
    if (m_tell == Tell::Box)
        return;
    // Nobody answers a box for a scheduled run: each file goes to the log, as the session's end
    // names those it could not write.
    for (const platform::FileFailure& f : failures.take())
        ErrorLog::write(QStringLiteral("Save File: ") + platform::fileErrorText(f.path, f.reason));
}
