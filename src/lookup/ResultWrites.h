#pragma once

#include "platform/SaveFailures.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QString>
#include <deque>
#include <memory>

// The result files of a lookup handed to the write queue: each page as it arrives, each
// keyword's listing and fragment at the end of its lookup. As the writes end, what they could
// not write is logged with its path, under the engine's label, and kept for the run's one box.
// That is done on the thread that owns this (the window's), never on the queue's: the log is
// the window's.
class ResultWrites
{
public:
    // A queued job of result files: those it could not write, once it has ended.
    using Write = QFuture<QList<platform::FileFailure>>;

    explicit ResultWrites(const QString& engineName = QString());
    ResultWrites(const ResultWrites&) = delete;
    ResultWrites& operator=(const ResultWrites&) = delete;

    void setEngineName(const QString& name) { m_engineName = name; }
    // A write queued after every one added before it.
    void add(const Write& write);
    // Takes in the writes that have ended, oldest first: the queue ends them in that order.
    void collect();
    // A write added has not been taken in yet.
    bool isPending() const { return !m_pending.empty(); }

    // What the writes taken in could not write. The first thousand are kept (the box names a
    // few, the error log all of them); the rest are only counted.
    const QList<platform::FileFailure>& failures() const { return m_failures; }
    int moreFailures() const { return m_moreFailures; }

    // Keeps writes until every write added so far has ended and been taken in, so that each
    // failure is logged also when its run has gone.
    static void keepUntilEnded(std::shared_ptr<ResultWrites> writes);

private:
    void keep(const QList<platform::FileFailure>& failures);

    QString m_engineName;
    std::deque<Write> m_pending;
    // Watches the oldest pending write, so that failures are logged as they come.
    QFutureWatcher<QList<platform::FileFailure>> m_watcher;
    QList<platform::FileFailure> m_failures;
    int m_moreFailures = 0;
};
