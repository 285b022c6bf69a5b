#pragma once

#include "platform/WriteHook.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// A disk whose writes the test holds. Every file write of the program passes through it (the
// seam under the whole-file write and PlainFile) and is recorded with the thread that makes it;
// while the gate is closed, a write made off the window's thread waits there until it opens,
// as on a disk that takes its time. A write on the window's thread is recorded and goes on:
// holding it would stop the test itself. Installed while it lives; it goes once the write
// queue has ended what it holds.
class SlowDisk : public platform::WriteHook
{
public:
    SlowDisk();
    ~SlowDisk() override;
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    void close();
    void open();
    // Writes waiting at the gate now.
    int held() const;
    // The files written on the window's thread since the last clear, in order.
    QStringList windowThreadWrites() const;
    void clear();

private:
    void beforeWrite(Step step, const QString& path) override;

    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_closed = false;
    int m_held = 0;
    QStringList m_windowThreadWrites;
};

} // namespace testsupport
