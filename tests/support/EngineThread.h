#pragma once

#include "support/FakeSearchEngine.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <utility>

// The fake engine in its own thread, so that serving never waits for the client's work.
class EngineThread
{
public:
    explicit EngineThread(const std::function<void(testsupport::FakeSearchEngine&)>& setup)
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        call([&] {
            m_engine = new testsupport::FakeSearchEngine;
            setup(*m_engine);
        });
    }
    ~EngineThread()
    {
        call([&] { delete m_engine; });
        m_thread.quit();
        m_thread.wait();
    }
    void call(const std::function<void()>& f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }
    quint16 port()
    {
        quint16 p = 0;
        call([&] { p = m_engine->port(); });
        return p;
    }
    // Requests waiting for an answer that will not come by itself.
    int hanging()
    {
        int n = 0;
        call([&] { n = m_engine->hangingCount(); });
        return n;
    }
    // Requests counted and the most held at once since the last reset.
    std::pair<int, int> takeCounts()
    {
        std::pair<int, int> counts;
        call([&] {
            counts = {m_engine->requestCount(), m_engine->maxHeld()};
            m_engine->clearRequests();
            m_engine->resetMaxHeld();
        });
        return counts;
    }

private:
    QThread m_thread;
    QObject m_context;
    testsupport::FakeSearchEngine* m_engine = nullptr;
};
