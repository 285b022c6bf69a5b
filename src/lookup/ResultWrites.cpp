#include "lookup/ResultWrites.h"

#include "foundation/ErrorLog.h"
#include "platform/WriteQueue.h"

#include <QCoreApplication>
#include <utility>

ResultWrites::ResultWrites(const QString& engineName) : m_engineName(engineName)
{
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, &m_watcher, [this] { collect(); });
}

void ResultWrites::queue(Job job)
{
    ++m_queued;
    m_running.push_back(platform::writequeue::post([ended = m_ended, job = std::move(job)] {
        QList<platform::FileFailure> failures = job();
        const std::lock_guard lock(ended->mutex);
        ended->outcomes.push_back(std::move(failures));
    }));
    if (m_running.size() == 1)
        m_watcher.setFuture(m_running.front());
}

void ResultWrites::collect()
{
    std::vector<QList<platform::FileFailure>> outcomes;
    {
        const std::lock_guard lock(m_ended->mutex);
        outcomes = std::exchange(m_ended->outcomes, {});
    }
    for (const QList<platform::FileFailure>& failures : outcomes)
        keep(failures);
    m_taken += qint64(outcomes.size());
    // A job hands over its outcome before its future ends: one whose future has not ended
    // yet is watched again, and found with nothing more to take.
    const bool watchedEnded = !m_running.empty() && m_running.front().isFinished();
    while (!m_running.empty() && m_running.front().isFinished())
        m_running.pop_front();
    if (watchedEnded && !m_running.empty())
        m_watcher.setFuture(m_running.front());
}

void ResultWrites::keep(const QList<platform::FileFailure>& failures)
{
    for (const platform::FileFailure& f : failures) {
        ErrorLog::write(QStringLiteral("clsRanking_GetResult: Engine Name = ") + m_engineName +
                        QStringLiteral("Error= ") + platform::fileErrorText(f.path, f.reason));
        // A full disk fails every page of a long run: the box names a few and the error log
        // names them all, so the rest are counted, not kept.
        constexpr qsizetype kMostKept = 1000;
        if (m_failures.size() < kMostKept)
            m_failures.append(f);
        else
            ++m_moreFailures;
    }
}

void ResultWrites::keepUntilEnded(std::shared_ptr<ResultWrites> writes)
{
    if (!writes)
        return;
    writes->collect();
    if (!writes->isPending())
        return;
    // A job queued after them ends once they have. The watcher goes with the application
    // object at the latest.
    platform::writequeue::whenDrained(QCoreApplication::instance(), [writes] { writes->collect(); });
}
