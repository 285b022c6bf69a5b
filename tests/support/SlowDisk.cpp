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
    open();
    platform::writequeue::waitForDone();
    platform::WriteHook::install(nullptr);
}

void SlowDisk::close()
{
    const QMutexLocker lock(&m_mutex);
    m_closed = true;
}

void SlowDisk::open()
{
    const QMutexLocker lock(&m_mutex);
    m_closed = false;
    m_opened.wakeAll();
}

int SlowDisk::held() const
{
    const QMutexLocker lock(&m_mutex);
    return m_held;
}

QStringList SlowDisk::windowThreadWrites() const
{
    const QMutexLocker lock(&m_mutex);
    return m_windowThreadWrites;
}

void SlowDisk::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_windowThreadWrites.clear();
}

void SlowDisk::beforeWrite(Step, const QString& path)
{
    QMutexLocker lock(&m_mutex);
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_windowThreadWrites.append(path);
        return;
    }
    ++m_held;
    while (m_closed)
        m_opened.wait(&m_mutex);
    --m_held;
}

} // namespace testsupport
