#include "lookup/ResultWrites.h"

#include "foundation/ErrorLog.h"
#include "platform/WriteQueue.h"

ResultWrites::ResultWrites(const QString& engineName) : m_engineName(engineName)
{
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, &m_watcher, [this] { collect(); });
}

void ResultWrites::add(const Write& write)
{
    m_pending.push_back(write);
    if (m_pending.size() == 1)
        m_watcher.setFuture(write);
}

void ResultWrites::collect()
{
    const bool any = !m_pending.empty() && m_pending.front().isFinished();
    while (!m_pending.empty() && m_pending.front().isFinished()) {
        const Write write = std::move(m_pending.front());
        m_pending.pop_front();
        keep(write.result());
    }
    if (any && !m_pending.empty())
        m_watcher.setFuture(m_pending.front());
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
    // A job queued after them has run once they have.
    auto* watcher = new QFutureWatcher<QString>;
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, writes] {
        writes->collect();
        watcher->deleteLater();
    });
    watcher->setFuture(platform::writequeue::run([] { return QString(); }));
}
