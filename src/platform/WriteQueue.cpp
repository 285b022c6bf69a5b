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

} // namespace

QFuture<QString> run(std::function<QString()> job)
{
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    ++g_pending;
    pool().start([promise, job = std::move(job)] {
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

void waitForDone()
{
    pool().waitForDone();
}

bool isIdle()
{
    return g_pending.load() == 0;
}

} // namespace platform::writequeue
