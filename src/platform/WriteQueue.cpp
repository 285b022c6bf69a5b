#include "platform/WriteQueue.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace platform::writequeue {

namespace {

// Jobs queued and not yet ended.
std::atomic<int> g_pending{0};

QThreadPool& pool()
{
    static QThreadPool* instance = [] {
        auto* p = new QThreadPool;
        // One thread: the jobs run in the order queued.
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        // Nothing queued is lost when the program ends.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { waitForDone(); });
        return p;
    }();
    return *instance;
}

// Queues job; a job that throws gives failed(what it threw) as its result.
template <typename Result>
QFuture<Result> start(std::function<Result()> job, Result (*failed)(const QString&))
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    ++g_pending;
    pool().start([promise, job = std::move(job), failed] {
        Result result;
        try {
            result = job();
        } catch (const std::exception& e) {
            result = failed(QString::fromLocal8Bit(e.what()));
        }
        promise->addResult(std::move(result));
        --g_pending;
        promise->finish();
    });
    return future;
}

QString errorText(const QString& what)
{
    return what;
}

// A job of several files that failed as a whole names no file of its own.
QList<FileFailure> unnamedFailure(const QString& what)
{
    return {FileFailure{QString(), what}};
}

} // namespace

QFuture<QString> run(std::function<QString()> job)
{
    return start(std::move(job), &errorText);
}

QFuture<QList<FileFailure>> runWrites(std::function<QList<FileFailure>()> job)
{
    return start(std::move(job), &unnamedFailure);
}

void waitForDone()
{
    pool().waitForDone();
}

bool isIdle()
{
    return g_pending.load() == 0;
}

} // namespace platform::writequeue
