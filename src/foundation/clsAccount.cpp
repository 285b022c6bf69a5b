#include "foundation/clsAccount.h"

#include "platform/AppPaths.h"
#include "platform/PathName.h"

#include <QDir>

QString clsAccount::ProjectsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("Projects"));
}

QString clsAccount::ProjectFolder(const QString& sAccountName)
{
    return platform::childPath(ProjectsFolder(), sAccountName);
}

QString clsAccount::MakeProjectFolder(const QString& sAccountName)
{
    const QString folder = ProjectFolder(sAccountName);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder;
}

QString clsAccount::ProjectSettingsFile(const QString& sAccountName)
{
    const QString folder = ProjectFolder(sAccountName);
    return folder.isEmpty() ? QString() : platform::childPath(folder, sAccountName, QStringLiteral(".dat"));
}
