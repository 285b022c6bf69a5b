/*
 * Works out the program's data, config and installed-data folders from XDG variables, an override
 * variable, the executable's place and build-time paths, making the writable ones on demand. It
 * also tests whether a folder takes new files and finds a file's name regardless of letter case.
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace platform {

namespace {
QString envOr(const char* name, const QString& fallback)
{
    // A variable that is set but empty counts as unset, so the home-based default applies.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString ensured(const QString& path)
{
    // mkpath's result is ignored: a folder that cannot be made is still returned, and the failure
    // shows when a file there is opened.
    QDir().mkpath(path);
    return path;
}
} // namespace

QString dataRoot()
{
    const QString base = envOr("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
    // cleanPath drops a trailing or doubled slash that the variable may carry, so "/x/" gives
    // "/x/zenthal-orvanta".
    return ensured(QDir::cleanPath(base + "/zenthal-orvanta"));
}

QString configDir()
{
    const QString base = envOr("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
    return ensured(QDir::cleanPath(base + "/zenthal-orvanta")) + "/";
}

QString installedDataDir()
{
    const QString overridden = qEnvironmentVariable("ZO_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    // An installed copy keeps its data beside it, whatever prefix it was installed under.
    static const QString executableDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString beside = QDir::cleanPath(executableDir + QStringLiteral("/../share/zenthal-orvanta"));
    if (QFileInfo(beside).isDir())
        return beside;
    // Run from the build tree: the source tree's data, not an older installed copy.
    const QString buildDir = QFileInfo(QStringLiteral(ZO_BUILD_DIR)).canonicalFilePath();
    // The added "/" on both sides keeps a sibling such as "/b/build2" from matching a build folder
    // "/b/build"; an empty result means the build folder no longer exists.
    if (!buildDir.isEmpty() && (executableDir + u'/').startsWith(buildDir + u'/'))
        return QStringLiteral(ZO_SOURCE_DATA_DIR);
    return QStringLiteral(ZO_INSTALL_DATA_DIR);
}

QString dataFile(const QString& name)
{
    return QDir(dataRoot()).filePath(name);
}

QString folderWriteError(const QString& folder)
{
    // QTemporaryFile puts random characters in place of XXXXXX and deletes the file when probe
    // goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zo-write-check-XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    return QString();
}

QString resolveCaseInsensitive(const QString& folder, const QString& name)
{
    QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    // Hidden entries are listed too, so a name starting with a dot can match; when several differ
    // only in case, the first listed wins.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    // With no match the name comes back as the caller spelt it, so a new file is made under that
    // spelling.
    return dir.filePath(name);
}

} // namespace platform
