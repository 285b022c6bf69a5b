#include "platform/WriteHook.h"

#include <QFile>
#include <atomic>

namespace platform {

namespace {

std::atomic<WriteHook*> g_hook{nullptr};

} // namespace

void WriteHook::install(WriteHook* hook)
{
    g_hook.store(hook, std::memory_order_release);
}

void WriteHook::before(Step step, const QByteArray& path)
{
    // Without a hook, a write costs one load more.
    if (WriteHook* hook = g_hook.load(std::memory_order_acquire))
        hook->beforeWrite(step, QFile::decodeName(path));
}

} // namespace platform
