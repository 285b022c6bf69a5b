#include "platform/DamagedFile.h"

#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

QString setDamagedFileAside(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName() + QStringLiteral("-damaged-") +
                         Clock::now().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString target = info.dir().filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = info.dir().filePath(stem + u'-' + QString::number(n) + suffix);
    return QFile::rename(path, target) ? target : QString();
}

} // namespace platform
