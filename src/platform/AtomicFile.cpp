#include "platform/AtomicFile.h"

#include "platform/PlainFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QLatin1String kPartialMarker(".zo-partial-");

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

bool fail(QString* error, int code)
{
    if (error)
        *error = systemError(code);
    return false;
}

mode_t modeOf(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner)
        m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner)
        m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner)
        m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup)
        m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup)
        m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup)
        m |= S_IXGRP;
    if (p & QFileDevice::ReadOther)
        m |= S_IROTH;
    if (p & QFileDevice::WriteOther)
        m |= S_IWOTH;
    if (p & QFileDevice::ExeOther)
        m |= S_IXOTH;
    return m;
}

// 0, or the error of writing the folder to disk. A folder that cannot be opened for it
// (no read permission) or a file system that cannot sync one (EINVAL) keeps what it can.
int syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int code = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return code == EINVAL ? 0 : code;
}

// Creates prefix followed by six random letters and digits as a new file, close-on-exec
// (a program started meanwhile does not hold it open), with mode less the umask. Returns
// the descriptor, or -1 with errno set.
int createTemporary(const QByteArray& prefix, mode_t mode, QByteArray* name)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = prefix;
        for (int i = 0; i < 6; ++i)
            name->append(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        int fd;
        do {
            fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         QFileDevice::Permissions permissions)
{
    return writeFileAtomically(path, {QByteArrayView(bytes)}, error, permissions);
}

bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts, QString* error,
                         QFileDevice::Permissions permissions)
{
    // A link is followed, so that the file it names is the one replaced.
    QString target = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(target).isSymLink())
        target = QFileInfo(target).symLinkTarget();
    QDir().mkpath(QFileInfo(target).absolutePath());

    bool explicitMode = permissions != QFileDevice::Permissions();
    mode_t mode = explicitMode ? modeOf(permissions) : mode_t(0);
    struct stat existing;
    if (!explicitMode && ::stat(QFile::encodeName(target).constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        explicitMode = true;
    }

    // A new file is made 0666 and the system takes off what the user's umask (or the
    // folder's default ACL) withholds: the umask is never read, since reading it means
    // setting it, for the whole process, under a writer on another thread. A file whose
    // mode is set afterwards starts 0600, so that nobody opens it before it has its mode.
    QByteArray temp;
    const int fd =
        createTemporary(QFile::encodeName(target + kPartialMarker), explicitMode ? 0600 : 0666, &temp);
    if (fd < 0)
        return fail(error, errno);
    const auto abandon = [&](int code) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(error, code);
    };
    if (explicitMode && ::fchmod(fd, mode) != 0)
        return abandon(errno);
    // The data must be on disk before the rename makes it the file.
    if (const int code = writeParts(fd, parts))
        return abandon(code);
    if (::fdatasync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return fail(error, code);
    }
    if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        return fail(error, code);
    }
    // The rename itself lives in the folder: only once the folder is on disk does the new
    // file survive a power loss.
    if (const int code = syncFolder(QFileInfo(target).absolutePath()))
        return fail(error, code);
    return true;
}

bool isAtomicWriteLeftover(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^.+\\.zo-partial-[A-Za-z0-9]{6}$"));
    return pattern.match(fileName).hasMatch();
}

int removeAtomicWriteLeftovers(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*") + kPartialMarker + QStringLiteral("*")},
                                            QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (isAtomicWriteLeftover(name) && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

} // namespace platform
