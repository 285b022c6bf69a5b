#include "platform/PartialFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Whether name still names the file open as fd: a sweep may have removed it, and a writer
// made a new one by that name, since fd was opened.
bool namesOpenFile(const QByteArray& name, int fd)
{
    struct stat named, open;
    return ::lstat(name.constData(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

int lockFile(int fd, int how)
{
    int result;
    do {
        result = ::flock(fd, how);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

} // namespace

PartialFile::~PartialFile()
{
    discard();
}

void PartialFile::discard()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that no sweep can take the name in between.
    ::unlink(m_name.constData());
    ::close(std::exchange(m_fd, -1));
}

bool PartialFile::create(const QByteArray& prefix, mode_t mode)
{
    discard();
    m_error = 0;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_name = prefix;
        for (int i = 0; i < RandomLength; ++i)
            m_name.append(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        int fd;
        do {
            fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = errno;
            return false;
        }
        // A sweep that took the file between its creation and this lock has removed it or
        // is about to: once the lock is ours, the name tells which. On a file system without
        // locks the write goes on unprotected; no sweep removes a file it cannot lock there.
        lockFile(fd, LOCK_EX);
        if (namesOpenFile(m_name, fd)) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    m_error = EEXIST;
    return false;
}

bool PartialFile::replace(const QByteArray& target)
{
    if (m_fd < 0) {
        m_error = EBADF;
        return false;
    }
    // Renamed while still held: a sweep that opened the file by its old name finds the name
    // gone once it has the lock.
    if (std::rename(m_name.constData(), target.constData()) != 0) {
        m_error = errno;
        discard();
        return false;
    }
    // The bytes were made durable before the rename; closing can no longer lose them.
    ::close(std::exchange(m_fd, -1));
    return true;
}

bool removeUnheldPartialFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Opened for writing where that is allowed: some network file systems lock only such.
    // Never through a link, and never waiting on a pipe.
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.constData(), O_RDWR | flags);
    if (fd < 0 && errno == EACCES)
        fd = ::open(name.constData(), O_RDONLY | flags);
    if (fd < 0)
        return false;
    struct stat info;
    const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                         lockFile(fd, LOCK_EX | LOCK_NB) == 0 && namesOpenFile(name, fd) &&
                         ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace platform
