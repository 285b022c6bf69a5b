/*
 * Runs a FakeSearchEngine on its own std::thread, inside a QEventLoop, and hands it functions one
 * at a time. The constructor starts the thread and waits until the thread has published its loop
 * and Caller under m_mutex. It then makes the engine there. call() stores a pointer to the
 * function, wakes Caller with a queued invocation, and blocks on m_changed until run() sets
 * m_done. The destructor deletes the engine and quits the loop from that thread, then joins it.
 */
#include "support/EngineThread.h"

#include <QEventLoop>
#include <QThread>

namespace testsupport {

// Lives on the engine's thread: runs the function handed over when woken there. Woken through
// a slot called by name, so that nothing the test allocates goes through Qt's event queue,
// whose locking a thread checker cannot see.
class EngineThread::Caller : public QObject
{
    Q_OBJECT

public:
    explicit Caller(EngineThread& owner) : m_owner(owner) {}

    void wake() { QMetaObject::invokeMethod(this, "run", Qt::QueuedConnection); }

private:
    Q_INVOKABLE void run()
    {
        const std::function<void()>* f = nullptr;
        {
            const std::lock_guard lock(m_owner.m_mutex);
            f = m_owner.m_function;
        }
        (*f)();
        const std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_done = true;
        m_owner.m_changed.notify_all();
    }

    EngineThread& m_owner;
};

EngineThread::EngineThread(const std::function<void(FakeSearchEngine&)>& setup)
{
    m_thread = std::thread([this] {
        QEventLoop loop;
        Caller caller(*this);
        {
            const std::lock_guard lock(m_mutex);
            m_loop = &loop;
            m_caller = &caller;
        }
        m_changed.notify_all();
        loop.exec();
    });
    {
        std::unique_lock lock(m_mutex);
        // call() dereferences m_caller, so construction must not go on until the new thread has
        // set it.
        m_changed.wait(lock, [this] { return m_caller != nullptr; });
    }
    call([&] {
        m_engine = new FakeSearchEngine;
        if (setup)
            setup(*m_engine);
    });
}

EngineThread::~EngineThread()
{
    call([this] {
        delete m_engine;
        m_loop->quit();
    });
    m_thread.join();
}

void EngineThread::call(const std::function<void()>& f)
{
    std::unique_lock lock(m_mutex);
    // Only a pointer is stored: f stays alive on the calling thread's stack because this method
    // blocks until run() has finished with it.
    m_function = &f;
    m_done = false;
    m_caller->wake();
    m_changed.wait(lock, [this] { return m_done; });
    m_function = nullptr;
}

quint16 EngineThread::port()
{
    return get<quint16>([](FakeSearchEngine& e) { return e.port(); });
}

int EngineThread::hanging()
{
    return get<int>([](FakeSearchEngine& e) { return e.hangingCount(); });
}

bool EngineThread::waitForHanging(int n)
{
    // 500 polls 10 ms apart make the five-second limit; each poll is a full call() round trip to
    // the engine's thread.
    for (int i = 0; i < 500; ++i) {
        if (hanging() == n)
            return true;
        QThread::msleep(10);
    }
    return false;
}

std::pair<int, int> EngineThread::takeCounts()
{
    return get<std::pair<int, int>>([](FakeSearchEngine& e) {
        const std::pair<int, int> counts{e.requestCount(), e.maxHeld()};
        e.clearRequests();
        e.resetMaxHeld();
        return counts;
    });
}

} // namespace testsupport

#include "EngineThread.moc"
