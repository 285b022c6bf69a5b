/*
 * Maps a project name to the paths of its folder, project file, keyword list and per-engine
 * results files under the data root's "Projects" folder. Every path is built from folder(), so a
 * name that childPath refuses makes each function return an empty string or list. settingsFile and
 * resultsFile rename files that would clash with "Keywords.dat" or with each other, and
 * resultsFiles leaves out those same names.
 */
#include "foundation/ProjectFiles.h"

#include "platform/AppPaths.h"
#include "platform/DamagedFile.h"
#include "platform/PathName.h"

#include <QDir>
#include <QFileInfo>

namespace ProjectFiles {

QString projectsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("Projects"));
}

QString folder(const QString& projectName)
{
    return platform::childPath(projectsFolder(), projectName);
}

QString makeFolder(const QString& projectName)
{
    const QString path = folder(projectName);
    // mkpath also creates a missing Projects folder, and it succeeds when the folder is already
    // there.
    if (path.isEmpty() || !QDir().mkpath(path))
        return {};
    return path;
}

QString settingsFile(const QString& projectName)
{
    const QString path = folder(projectName);
    if (path.isEmpty())
        return {};
    // The folder also holds the keyword list "Keywords.dat"; a project of that name must
    // not share it.
    if (projectName.compare(QLatin1String("Keywords"), Qt::CaseInsensitive) == 0)
        return platform::childPath(path, projectName + QStringLiteral(" project"), QStringLiteral(".dat"));
    return platform::childPath(path, projectName, QStringLiteral(".dat"));
}

QString keywordListFile(const QString& projectName)
{
    const QString path = folder(projectName);
    return path.isEmpty() ? QString() : platform::childPath(path, QStringLiteral("Keywords.dat"));
}

QString resultsFile(const QString& projectName, const QString& engine)
{
    const QString path = folder(projectName);
    // For engine "Foo (v1.2)" the stem is "Foo v12", giving "Foo v12.dat"; an engine "Alpha" in
    // project "Alpha" gives "Alpha results.dat".
    QString stem = engineFileStem(engine);
    if (path.isEmpty() || stem.isEmpty())
        return {};
    // An engine named like the project or like the keyword list must not overwrite them.
    if (stem.compare(projectName, Qt::CaseInsensitive) == 0 ||
        stem.compare(QLatin1String("Keywords"), Qt::CaseInsensitive) == 0)
        stem += QStringLiteral(" results");
    return platform::childPath(path, stem, QStringLiteral(".dat"));
}

QStringList resultsFiles(const QString& projectName)
{
    const QString path = folder(projectName);
    if (path.isEmpty())
        return {};
    // The project file's name is derived again here, so a project named "Keywords" also skips
    // "Keywords project.dat".
    const QString settings = QFileInfo(settingsFile(projectName)).fileName();
    QStringList files;
    const QFileInfoList entries =
        QDir(path).entryInfoList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name != settings && name != QLatin1String("Keywords.dat") && !platform::isDamagedFileName(name))
            files.append(entry.filePath());
    }
    return files;
}

QString engineFileStem(const QString& engine)
{
    QString stem = engine;
    // An engine name made only of these characters yields an empty stem, which resultsFile
    // refuses.
    stem.remove(u'(').remove(u')').remove(u',').remove(u'.');
    return stem;
}

} // namespace ProjectFiles
