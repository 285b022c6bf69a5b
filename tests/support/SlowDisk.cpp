/*
 * Puts a gate in the program's write hook. Writes from worker threads block while the gate is
 * closed; writes on the application thread are only recorded. One mutex guards all the state, and
 * the condition variable wakes held writes when open() is called.
 */
#include "support/SlowDisk.h"

#include "platform/WriteQueue.h"

#include <QCoreApplication>
#include <QThread>

namespace testsupport {

SlowDisk::SlowDisk()
{
    platform::WriteHook::install(this);
}

SlowDisk::~SlowDisk()
{
    // The order matters. Opening releases held writes, the write queue is drained, and only then
    // is the hook removed, before this object goes.
    open();
    platform::writequeue::waitForDone();
    platform::WriteHook::install(nullptr);
}

void SlowDisk::close()
{
    const std::lock_guard lock(m_mutex);
    m_closed = true;
}

void SlowDisk::open()
{
    const std::lock_guard lock(m_mutex);
    m_closed = false;
    // notify_all wakes every held write at once, not just one.
    m_opened.notify_all();
}

int SlowDisk::held() const
{
    const std::lock_guard lock(m_mutex);
    return m_held;
}

QStringList SlowDisk::windowThreadWrites() const
{
    const std::lock_guard lock(m_mutex);
    return m_windowThreadWrites;
}

void SlowDisk::clear()
{
    const std::lock_guard lock(m_mutex);
    m_windowThreadWrites.clear();
}

void SlowDisk::beforeWrite(Step, const QString& path)
{
    std::unique_lock lock(m_mutex);
    // Writes on the application's main thread are only recorded and never wait.
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_windowThreadWrites.append(path);
        return;
    }
    ++m_held;
    // The predicate covers spurious wakeups and a gate that is already open. wait releases the
    // mutex, so held(), open() and the others can still run.
    m_opened.wait(lock, [this] { return !m_closed; });
    --m_held;
}

} // namespace testsupport
