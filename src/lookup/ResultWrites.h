#pragma once

#include "platform/SaveFailures.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The result files of a lookup on the write queue: each page as it arrives, each keyword's
// listing and fragment at the end of its lookup. As the writes end, what they could not write
// is logged with its path, under the engine's label, and kept for the run's one box. That is
// done on the thread that owns this (the window's), never on the queue's: the log is the
// window's.
class ResultWrites
{
public:
    // A job of result files: those it could not write.
    using Job = std::function<QList<platform::FileFailure>()>;

    explicit ResultWrites(const QString& engineName = QString());
    ResultWrites(const ResultWrites&) = delete;
    ResultWrites& operator=(const ResultWrites&) = delete;

    void setEngineName(const QString& name) { m_engineName = name; }
    // Queues job after every one queued before it.
    void queue(Job job);
    // Takes in the jobs that have ended, in the order queued.
    void collect();
    // A job queued has not been taken in yet.
    bool isPending() const { return m_taken < m_queued; }

    // What the jobs taken in could not write. The first thousand are kept (the box names a
    // few, the error log all of them); the rest are only counted.
    const QList<platform::FileFailure>& failures() const { return m_failures; }
    int moreFailures() const { return m_moreFailures; }

    // Keeps writes until every job queued so far has ended and been taken in, so that each
    // failure is logged also when its run has gone.
    static void keepUntilEnded(std::shared_ptr<ResultWrites> writes);

private:
    // What the jobs that have ended could not write, handed over from the queue's thread.
    struct Ended
    {
        std::mutex mutex;
        std::vector<QList<platform::FileFailure>> outcomes;
    };

    void keep(const QList<platform::FileFailure>& failures);

    QString m_engineName;
    std::shared_ptr<Ended> m_ended = std::make_shared<Ended>();
    qint64 m_queued = 0;
    qint64 m_taken = 0;
    // The jobs not yet seen to end; the oldest is watched, so that failures are logged as they
    // come.
    std::deque<QFuture<void>> m_running;
    QFutureWatcher<void> m_watcher;
    QList<platform::FileFailure> m_failures;
    int m_moreFailures = 0;
};
