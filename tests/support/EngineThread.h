#pragma once

#include "support/FakeSearchEngine.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class QEventLoop;

namespace testsupport {

// The fake search engine on a thread of its own, with an event loop: it serves while the
// thread that made it is held (inside a signal, or waiting for a reply to reach a client), so
// that serving never waits for the client's work. Functions run on the engine's thread
// through call(), handed over under a lock of its own, so that a thread checker sees the
// hand-over. The engine is made there, with setup run on it.
class EngineThread
{
public:
    explicit EngineThread(const std::function<void(FakeSearchEngine&)>& setup = {});
    ~EngineThread();

    // Runs f on the engine's thread; returns when it has run.
    void call(const std::function<void()>& f);
    template <typename T> T get(const std::function<T(FakeSearchEngine&)>& f)
    {
        T value{};
        call([&] { value = f(*m_engine); });
        return value;
    }
    // For calls through call() only: the engine lives on its own thread.
    FakeSearchEngine* operator->() { return m_engine; }

    quint16 port();
    // Requests waiting for an answer that will not come by itself.
    int hanging();
    // Holds this thread until hanging() reaches n (or five seconds pass).
    bool waitForHanging(int n);
    // Requests counted and the most held at once since the last call.
    std::pair<int, int> takeCounts();

private:
    class Caller;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_function = nullptr;
    bool m_done = false;
    QEventLoop* m_loop = nullptr;
    Caller* m_caller = nullptr;
    FakeSearchEngine* m_engine = nullptr;
    std::thread m_thread;
};

} // namespace testsupport
