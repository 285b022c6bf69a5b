/*
 * Writes files through raw descriptors with no buffering. open creates the file and either
 * truncates it or appends to it; write hands its parts to writeParts, which loops over writev
 * until every non-empty part is taken; close releases the descriptor. Each failure's errno is kept
 * in m_error for error(). WriteHook::before runs ahead of the create, write and remove steps with
 * the encoded path. fileReadError and removeFileIfPresent work on a path alone, without an object.
 */
#include "platform/PlainFile.h"

#include "platform/WriteHook.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

PlainFile::~PlainFile()
{
    // A close failure here only lands in m_error, which nobody can read once the object is gone.
    close();
}

// The moved-from object is left with descriptor -1, so its destructor closes nothing twice.
PlainFile::PlainFile(PlainFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(std::exchange(other.m_error, 0)),
      m_name(std::exchange(other.m_name, {}))
{
}

PlainFile& PlainFile::operator=(PlainFile&& other) noexcept
{
    // Without this guard, close() would shut the very descriptor that is then taken from itself.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_error = std::exchange(other.m_error, 0);
        m_name = std::exchange(other.m_name, {});
    }
    return *this;
}

bool PlainFile::open(const QString& path, Mode mode)
{
    close();
    // Cleared first so that a failure of the previous file is not reported for this one.
    m_error = 0;
    // Kept so that later writes pass the same byte path to WriteHook.
    m_name = QFile::encodeName(path);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Replace ? O_TRUNC : O_APPEND);
    WriteHook::before(WriteHook::Step::Create, m_name);
    // Retried only when a signal interrupts the open; errno is read right after the loop, before
    // any other call.
    do {
        m_fd = ::open(m_name.constData(), flags, 0666);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        m_error = errno;
    return m_fd >= 0;
}

bool PlainFile::write(std::initializer_list<QByteArrayView> parts)
{
    // The hook runs only for an open file; a closed one fails with EBADF and no hook.
    if (m_fd >= 0)
        WriteHook::before(WriteHook::Step::Write, m_name);
    const int code = m_fd < 0 ? EBADF : writeParts(m_fd, parts);
    // On success m_error is kept, so error() still tells the last failure.
    if (code != 0)
        m_error = code;
    return code == 0;
}

int writeParts(int fd, std::initializer_list<QByteArrayView> parts)
{
    // Empty parts are dropped, so a call whose parts are all empty writes nothing and returns 0 at
    // once.
    std::vector<iovec> chunks;
    chunks.reserve(parts.size());
    for (const QByteArrayView part : parts) {
        if (!part.isEmpty())
            chunks.push_back(iovec{const_cast<char*>(part.data()), size_t(part.size())});
    }
    iovec* next = chunks.data();
    int left = int(chunks.size());
    while (left > 0) {
        const ssize_t n = ::writev(fd, next, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Zero bytes taken while data remains is reported as a full disk; otherwise the loop would
        // spin.
        if (n == 0)
            return ENOSPC;
        // A short write: go on after the bytes the system took.
        size_t taken = size_t(n);
        // Example: chunks of 3 and 4 bytes, and writev takes 5. The first chunk is skipped,
        // leaving 2 taken, so the second chunk starts 2 bytes later with 2 bytes left.
        while (left > 0 && taken >= next->iov_len) {
            taken -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + taken;
            next->iov_len -= taken;
        }
    }
    return 0;
}

bool PlainFile::close()
{
    // A file already closed gives false and leaves m_error as it is.
    if (m_fd < 0)
        return false;
    // The descriptor is gone after close even when it reports EINTR, so it is never retried.
    const int result = ::close(std::exchange(m_fd, -1));
    if (result != 0 && errno != EINTR) {
        m_error = errno;
        return false;
    }
    return true;
}

int fileReadError(const QString& path)
{
    // Not blocking: a pipe in the file's place must not hold the caller.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The errno of open is returned as is, e.g. ENOENT or EACCES.
    if (fd < 0)
        return errno;
    struct stat info;
    int code = 0;
    // fstat on the open descriptor checks the very file that was opened, with links followed.
    if (::fstat(fd, &info) != 0)
        code = errno;
    else if (S_ISDIR(info.st_mode))
        code = EISDIR;
    else if (!S_ISREG(info.st_mode))
        code = EINVAL;
    ::close(fd);
    return code;
}

bool removeFileIfPresent(const QString& path, int* error)
{
    const QByteArray name = QFile::encodeName(path);
    WriteHook::before(WriteHook::Step::Remove, name);
    // ENOENT and ENOTDIR both mean nothing is at path, which counts as removed.
    if (::unlink(name.constData()) == 0 || errno == ENOENT || errno == ENOTDIR)
        return true;
    // Saved first because QFileInfo::exists may change errno.
    const int code = errno;
    // A file that cannot even be looked at (a folder without search permission) counts as
    // none: opening it fails next and tells that.
    if (!QFileInfo::exists(path))
        return true;
    // error is written only on failure.
    if (error)
        *error = code;
    return false;
}

} // namespace platform
