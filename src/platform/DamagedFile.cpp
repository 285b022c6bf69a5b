/*
 * Moves or copies a damaged file to a name beside it that carries "-damaged-" and the time from
 * Clock, with a number added when that name is taken. Before it copies, it looks for an earlier
 * damaged copy with the same bytes and returns that instead, so a file found damaged on every run
 * is kept only once. isDamagedFileName recognises these names by their pattern.
 */
#include "platform/DamagedFile.h"

#include "platform/AtomicFile.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {

const QString kMark = QStringLiteral("-damaged-");

QString suffixOf(const QFileInfo& info)
{
    // A file with no suffix gets none back, so the name does not end in a bare dot.
    return info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
}

// The first free "<name>-damaged-<time>[-n].<suffix>" beside the file.
QString freeDamagedName(const QFileInfo& info)
{
    const QString stem =
        info.completeBaseName() + kMark + Clock::now().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString suffix = suffixOf(info);
    QString target = info.dir().filePath(stem + suffix);
    // A dangling link also counts as taken: exists() is false for it, but a rename onto it would
    // replace the link. Numbering starts at 2, giving stem, stem-2, stem-3.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = info.dir().filePath(stem + u'-' + QString::number(n) + suffix);
    return target;
}

QByteArray readWhole(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    QByteArray bytes = file.readAll();
    *ok = file.error() == QFileDevice::NoError;
    return bytes;
}

// An earlier copy of the file that holds bytes, or "".
QString sameCopy(const QFileInfo& info, const QByteArray& bytes)
{
    const QString prefix = info.completeBaseName() + kMark;
    const QString suffix = suffixOf(info);
    const QFileInfoList entries = info.dir().entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // The cheap checks come first (prefix, suffix, pattern, size), so only a candidate of the
        // same size is read and compared byte for byte.
        if (!name.startsWith(prefix) || !name.endsWith(suffix) || !isDamagedFileName(name) ||
            entry.size() != bytes.size())
            continue;
        bool ok = false;
        if (readWhole(entry.filePath(), &ok) == bytes && ok)
            return entry.filePath();
    }
    return {};
}

} // namespace

QString setDamagedFileAside(const QString& path)
{
    const QString target = freeDamagedName(QFileInfo(path));
    // Gives "" when the rename fails, for instance across file systems or without permission on
    // the folder.
    return QFile::rename(path, target) ? target : QString();
}

QString copyDamagedFileAside(const QString& path)
{
    const QFileInfo info(path);
    bool ok = false;
    const QByteArray bytes = readWhole(path, &ok);
    if (!ok)
        return {};
    const QString earlier = sameCopy(info, bytes);
    if (!earlier.isEmpty())
        return earlier;
    const QString target = freeDamagedName(info);
    // The copy keeps the original's permissions and is written atomically, so the marked name
    // never holds half a copy; "" when the write fails.
    return writeFileAtomically(target, bytes, nullptr, QFile::permissions(path)) ? target : QString();
}

bool isDamagedFileName(const QString& fileName)
{
    // Matches any name with "-damaged-", a four-two-two digit date, a six-digit time, an optional
    // "-n" and an optional last suffix.
    static const QRegularExpression name(
        QStringLiteral("^.*-damaged-\\d{4}-\\d{2}-\\d{2}-\\d{6}(-\\d+)?(\\.[^.]*)?$"));
    return name.match(fileName).hasMatch();
}

} // namespace platform
