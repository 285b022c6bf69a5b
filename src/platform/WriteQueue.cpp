#include "platform/WriteQueue.h"

#include "platform/SaveFailures.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::writequeue {

namespace {

// Jobs queued and not yet ended.
std::atomic<int> g_pending{0};

// One thread, so that the jobs run in the order queued. Each job is handed over, and each one's
// end told, under a standard mutex, which the thread checker sees as well.
class Queue
{
public:
    Queue()
    {
        // The thread lives as long as the program; the queue is never destroyed under it.
        std::thread([this] { work(); }).detach();
    }

    void add(std::function<void()> job)
    {
        ++g_pending;
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_changed.notify_all();
    }

    void waitForDone()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_jobs.empty() && !m_running; });
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_jobs.empty(); });
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            m_running = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false;
};

Queue& queue()
{
    static Queue* instance = [] {
        auto* q = new Queue;
        // Nothing queued is lost when the program ends.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { waitForDone(); });
        return q;
    }();
    return *instance;
}

} // namespace

QFuture<QString> run(std::function<QString()> job)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    queue().add([promise, job = std::move(job)] {
        QString error;
        try {
            error = job();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        promise->addResult(error);
        --g_pending;
        promise->finish();
    });
    return future;
}

QFuture<void> post(std::function<void()> job)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    queue().add([promise, job = std::move(job)] {
        try {
            job();
        } catch (const std::exception&) {
            // A job told to pass on its outcome by itself has nothing to give here.
        }
        --g_pending;
        promise->finish();
    });
    return future;
}

void whenDrained(QObject* context, std::function<void()> then)
{
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then();
    });
    watcher->setFuture(post([] {}));
}

void waitForDone()
{
    queue().waitForDone();
}

bool isIdle()
{
    return g_pending.load() == 0;
}

} // namespace platform::writequeue

namespace platform {

void tellEndedWrites(const QList<QueuedWrite>& writes, SaveFailureScope& failures)
{
    for (const QueuedWrite& write : writes) {
        if (write.tell) {
            write.tell(failures);
            continue;
        }
        const QString error = write.result.result();
        if (!error.isEmpty())
            failures.add(write.path, error);
    }
}

} // namespace platform
