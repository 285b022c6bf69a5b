#include "platform/WriteQueue.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace platform::writequeue {

namespace {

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
    pool().start([promise, job = std::move(job)] {
        QString error;
        try {
            error = job();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        promise->addResult(error);
        promise->finish();
    });
    return future;
}

void waitForDone()
{
    pool().waitForDone();
}

} // namespace platform::writequeue
