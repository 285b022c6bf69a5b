#include "platform/FolderLock.h"

#include "platform/SaveFailures.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<FolderLock::NativeLock> nativeLockCall{nullptr};

int nativeLock(int fd, int operation)
{
    const FolderLock::NativeLock call = nativeLockCall.load();
    int result;
    do {
        result = call ? call(fd, operation) : ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// A /proc file of a process, whole; empty with error set when it cannot be read.
QByteArray procFile(const QByteArray& path, int* error)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return {};
    }
    QByteArray text;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : 0;
            break;
        }
        text.append(buffer, n);
    }
    ::close(fd);
    return text;
}

// When the process started, in clock ticks after the boot (the 22nd field of its stat file):
// with the boot, it tells the process from a later one given the same number.
QByteArray startTime(qint64 pid, int* error)
{
    *error = 0;
    const QByteArray stat = procFile("/proc/" + QByteArray::number(pid) + "/stat", error);
    // The fields after the command name, which may hold blanks and brackets of its own.
    const qsizetype nameEnd = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(nameEnd + 1).simplified().split(' ');
    if (nameEnd < 0 || fields.size() < 20) {
        if (*error == 0)
            *error = EINVAL;
        return {};
    }
    return fields[19];
}

// This process as its lock names it: process number, program, host, machine and boot (the
// lines of an earlier version's lock), then its start time.
QByteArray ownLockText()
{
    int error = 0;
    const qint64 pid = ::getpid();
    return QByteArray::number(pid) + '\n' + procFile("/proc/self/comm", &error).trimmed() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n' + startTime(pid, &error) + '\n';
}

struct LockText
{
    qint64 pid = 0;
    QByteArray program;
    QString host;
    QByteArray machine;
    QByteArray boot;
    QByteArray started; // empty in an earlier version's lock
};

bool parse(const QByteArray& text, LockText* lock)
{
    if (!text.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    if (lines.size() < 5)
        return false;
    bool number = false;
    lock->pid = lines[0].toLongLong(&number);
    lock->program = lines[1];
    lock->host = QString::fromUtf8(lines[2]);
    lock->machine = lines[3];
    lock->boot = lines[4];
    lock->started = lines.value(5);
    return number && lock->pid > 0;
}

bool sameMachine(const LockText& lock)
{
    const QByteArray machine = QSysInfo::machineUniqueId();
    if (!lock.machine.isEmpty() && !machine.isEmpty())
        return lock.machine == machine;
    return lock.host == QSysInfo::machineHostName();
}

// Whether the process the lock names runs on this machine in this boot.
bool runs(const LockText& lock)
{
    const auto pid = pid_t(lock.pid);
    if (pid != lock.pid || (::kill(pid, 0) != 0 && errno == ESRCH))
        return false;
    int error = 0;
    const QByteArray started = startTime(lock.pid, &error);
    // Hidden from this user (a /proc mounted with hidepid): it runs, as far as can be told.
    if (started.isEmpty())
        return error != ENOENT && error != ESRCH;
    if (!lock.started.isEmpty())
        return started == lock.started;
    // An earlier version's lock names the program, cut as the system cuts its name.
    const QByteArray comm = procFile("/proc/" + QByteArray::number(lock.pid) + "/comm", &error).trimmed();
    return comm.isEmpty() || comm == lock.program.left(15);
}

QByteArray readAll(int fd, int* error)
{
    QByteArray text;
    char buffer[512];
    while (text.size() < 4096) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            *error = errno;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return text;
}

bool writeAll(int fd, const QByteArray& text)
{
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Makes a lock file that names this process; its descriptor, or -1 with errno set.
int createLockFile(const QByteArray& path)
{
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // Synced, so that a power cut leaves a lock that names its holder, not an empty one.
    if (!writeAll(fd, ownLockText()) || ::fdatasync(fd) != 0) {
        const int code = errno;
        ::unlink(path.constData());
        ::close(fd);
        errno = code;
        return -1;
    }
    // Refused by some network file systems, where the text alone tells a running holder. A
    // start that reads the new lock holds it for a moment.
    for (int attempt = 0; attempt < 20 && nativeLock(fd, LOCK_EX | LOCK_NB) == EWOULDBLOCK; ++attempt)
        QThread::msleep(10);
    return fd;
}

bool namesFile(const QByteArray& path, dev_t device, ino_t inode)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

} // namespace

// A lock file found in place, and whether its holder runs.
struct FolderLock::Judged
{
    enum Verdict { Gone, Running, Ended, OtherMachine, Undecided } verdict = Gone;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    QByteArray text;
    QString host;
    int error = 0;

    // Whether path still names the file judged. A file's number is given again to a new
    // file once the old one is gone, so its text is compared too, and its change time unless
    // it was renamed since (which sets that time).
    bool isAt(const QByteArray& path, bool renamed = false) const
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return false;
        struct stat info;
        int failure = 0;
        const bool same =
            ::fstat(fd, &info) == 0 && info.st_dev == device && info.st_ino == inode &&
            (renamed || (info.st_ctim.tv_sec == changed.tv_sec && info.st_ctim.tv_nsec == changed.tv_nsec)) &&
            readAll(fd, &failure) == text && failure == 0;
        ::close(fd);
        return same;
    }

    explicit Judged(const QByteArray& path)
    {
        // A lock that does not yet name its holder is read again for a moment: its holder
        // may be writing it. Never waiting on a pipe put in its place.
        for (int look = 0;; ++look) {
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd < 0) {
                error = errno;
                verdict = error == ENOENT ? Gone : Undecided;
                return;
            }
            struct stat info;
            error = ::fstat(fd, &info) == 0 ? 0 : errno;
            text = error == 0 ? readAll(fd, &error) : QByteArray();
            const bool held = error == 0 && nativeLock(fd, LOCK_EX | LOCK_NB) == EWOULDBLOCK;
            ::close(fd);
            if (error != 0) {
                verdict = Undecided;
                return;
            }
            device = info.st_dev;
            inode = info.st_ino;
            changed = info.st_ctim;
            LockText lock;
            const bool named = parse(text, &lock);
            if (!named && !held && look < 20) {
                QThread::msleep(50);
                continue;
            }
            if (named && !sameMachine(lock)) {
                host = lock.host;
                verdict = OtherMachine;
            } else if (held) {
                verdict = Running;
            } else if (!named) {
                // Nothing of ours writes such a file: the lock of a copy that has gone.
                verdict = Ended;
            } else if (!lock.boot.isEmpty() && lock.boot != QSysInfo::bootUniqueId()) {
                verdict = Ended;
            } else {
                verdict = runs(lock) ? Running : Ended;
            }
            return;
        }
    }
};

void FolderLock::setNativeLockForTest(NativeLock call)
{
    nativeLockCall = call;
}

FolderLock::FolderLock(const QString& fileName) : m_fileName(fileName), m_name(QFile::encodeName(fileName)) {}

FolderLock::~FolderLock()
{
    unlock();
}

FolderLock::State FolderLock::tryLock()
{
    if (m_fd >= 0)
        return State::Held;
    m_holderHost.clear();
    m_holderId.clear();
    m_error.clear();
    // Each round either takes the folder or finds a lock there; a round is repeated only
    // when that lock went, or another start was taking it over, meanwhile.
    for (int round = 0; round < 200; ++round) {
        m_fd = createLockFile(m_name);
        if (m_fd >= 0)
            return State::Held;
        if (errno != EEXIST) {
            m_error = systemErrorText(errno);
            return State::NotWritable;
        }
        const Judged judged(m_name);
        switch (judged.verdict) {
        case Judged::Gone:
            continue;
        case Judged::Running:
            m_holderId = judged.text;
            return State::Running;
        case Judged::OtherMachine:
            m_holderHost = judged.host;
            return State::OtherMachine;
        case Judged::Undecided:
            m_error = systemErrorText(judged.error);
            return State::Undecided;
        case Judged::Ended:
            break;
        }
        switch (takeOver(judged)) {
        case Removal::Removed:
        case Removal::Replaced:
            continue;
        case Removal::Busy:
            QThread::msleep(10);
            continue;
        case Removal::NotWritable:
            return State::NotWritable;
        case Removal::Failed:
            return State::Undecided;
        }
    }
    m_error = systemErrorText(EAGAIN);
    return State::Undecided;
}

FolderLock::Removal FolderLock::takeOver(const Judged& judged)
{
    const auto failed = [this](int code) {
        m_error = systemErrorText(code);
        return code == EACCES || code == EROFS ? Removal::NotWritable : Removal::Failed;
    };
    // One start at a time takes a lock over: it holds a second lock file meanwhile, made
    // and judged as the folder's is.
    const QByteArray guardName = m_name + ".takeover";
    const int guard = createLockFile(guardName);
    if (guard < 0) {
        if (errno != EEXIST)
            return failed(errno);
        const Judged other(guardName);
        if (other.verdict == Judged::Running || other.verdict == Judged::OtherMachine)
            return Removal::Busy;
        if (other.verdict == Judged::Undecided) {
            m_error = systemErrorText(other.error);
            return Removal::Failed;
        }
        if (other.verdict == Judged::Gone)
            return Removal::Replaced;
        // Left by a start that ended while it took a lock over: renamed aside, and removed
        // only when it is the file judged, so that another start's stays.
        QByteArray aside = guardName + ".ended-";
        for (int i = 0; i < 6; ++i)
            aside.append(char('a' + QRandomGenerator::global()->bounded(26)));
        if (std::rename(guardName.constData(), aside.constData()) != 0)
            return errno == ENOENT ? Removal::Replaced : failed(errno);
        if (other.isAt(aside, true))
            ::unlink(aside.constData());
        else if (::link(aside.constData(), guardName.constData()) == 0 || errno == EEXIST)
            ::unlink(aside.constData());
        else
            std::rename(aside.constData(), guardName.constData());
        return Removal::Replaced;
    }
    // While the guard is held no other start removes the folder's lock, and none can make
    // one while it is there: the lock goes only when it is still the one judged.
    Removal removal = Removal::Replaced;
    if (judged.isAt(m_name)) {
        if (::unlink(m_name.constData()) == 0)
            removal = Removal::Removed;
        else if (errno != ENOENT)
            removal = failed(errno);
    }
    ::unlink(guardName.constData());
    ::close(guard);
    return removal;
}

void FolderLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed only while it is still this holder's file.
    struct stat open;
    if (::fstat(m_fd, &open) == 0 && namesFile(m_name, open.st_dev, open.st_ino))
        ::unlink(m_name.constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace platform
