#include "platform/AtomicFile.h"

#include "platform/PartialFile.h"
#include "platform/PlainFile.h"
#include "platform/WriteHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QLatin1String kPartialMarker(".zo-partial-");
// The longest file name the system takes, in bytes.
constexpr qsizetype kMaxNameBytes = 255;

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

// Follows the links that path ends in to the file at the end of the chain: a relative target
// is taken from its link's folder, an absolute one as it stands. Returns 0, or ELOOP after as
// many links as the system follows in one name, or the error of reading a link.
int followLinks(QByteArray* path)
{
    constexpr int kMaxLinks = 40;
    for (int links = 0;; ++links) {
        struct stat info;
        // What cannot be looked at is where the chain ends; writing there tells why.
        if (::lstat(path->constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0;
        if (links == kMaxLinks)
            return ELOOP;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path->constData(), target, sizeof target);
        if (length < 0)
            return errno;
        if (size_t(length) == sizeof target)
            return ENAMETOOLONG;
        if (length > 0 && target[0] == '/')
            *path = QByteArray(target, length);
        else
            *path = path->left(path->lastIndexOf('/') + 1).append(target, length);
    }
}

// The temporary file's name beside target: the target's name and the marker, the name cut
// (before a whole character) where the marker and the random characters would take
// the whole past the system's limit, so that every name a file may have can be written.
QByteArray partialPrefix(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray name = target.mid(slash + 1);
    const qsizetype room = kMaxNameBytes - kPartialMarker.size() - PartialFile::RandomLength;
    if (name.size() > room) {
        qsizetype cut = room;
        // Never inside a character's UTF-8 bytes: the sweep reads the name back as text.
        while (cut > 1 && (uchar(name.at(cut)) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return target.left(slash + 1) + name + kPartialMarker.latin1();
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         QFileDevice::Permissions permissions)
{
    return writeFileAtomically(path, {QByteArrayView(bytes)}, error, permissions);
}

bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts, QString* error,
                         QFileDevice::Permissions permissions, Sync sync)
{
    // Links are followed, so that the file at the end of the chain is the one replaced and
    // every link stays.
    QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (const int code = followLinks(&target))
        return fail(error, code);
    const QByteArray folder = target.left(std::max(target.lastIndexOf('/'), qsizetype(1)));
    if (const QString folderName = QFile::decodeName(folder); !QFileInfo(folderName).isDir()) {
        WriteHook::before(WriteHook::Step::Folder, target);
        QDir().mkpath(folderName);
    }

    bool explicitMode = permissions != QFileDevice::Permissions();
    mode_t mode = explicitMode ? modeOf(permissions) : mode_t(0);
    struct stat existing;
    if (!explicitMode && ::stat(target.constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
        explicitMode = true;
    }

    // A new file is made 0666 and the system takes off what the user's umask, or the
    // folder's default ACL, withholds: the umask is never read, since reading it means
    // setting it, for the whole process, under a writer on another thread. A file whose
    // mode is set afterwards starts 0600, so that nobody opens it before it has its mode;
    // it gets that mode last, so that a sweep can open the leftover of a killed writer.
    PartialFile temp;
    WriteHook::before(WriteHook::Step::Create, target);
    if (!temp.create(partialPrefix(target), explicitMode ? 0600 : 0666))
        return fail(error, temp.error());
    // The data must be on disk before the rename makes it the file.
    WriteHook::before(WriteHook::Step::Write, target);
    if (const int code = writeParts(temp.descriptor(), parts))
        return fail(error, code);
    if (sync == Sync::Synced) {
        WriteHook::before(WriteHook::Step::Sync, target);
        if (::fdatasync(temp.descriptor()) != 0)
            return fail(error, errno);
    }
    if (explicitMode) {
        WriteHook::before(WriteHook::Step::Mode, target);
        if (::fchmod(temp.descriptor(), mode) != 0)
            return fail(error, errno);
    }
    WriteHook::before(WriteHook::Step::Rename, target);
    if (!temp.replace(target))
        return fail(error, temp.error());
    // The rename itself lives in the folder: only once the folder is on disk does the new
    // file survive a power loss.
    if (sync == Sync::Unsynced)
        return true;
    WriteHook::before(WriteHook::Step::Sync, target);
    if (const int code = syncFolder(QFile::decodeName(folder)))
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
        // One that a writer, of this or another running copy, still holds is being written.
        if (isAtomicWriteLeftover(name) && removeUnheldPartialFile(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

} // namespace platform
