#include "lookup/ResultFiles.h"

#include "platform/AppPaths.h"
#include "platform/PathName.h"

#include <QDir>

namespace ResultFiles {

namespace {

// An empty engine or project name puts the files into the parent folder itself, as the
// joined path of such a name always did.
QString subFolder(const QString& folder, const QString& name)
{
    return name.isEmpty() ? folder : platform::childPath(folder, name);
}

QString inFolder(const QString& folder, const QString& name, const QString& suffix)
{
    return folder.isEmpty() ? QString() : platform::childPath(folder, name, suffix);
}

} // namespace

QString resultsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("Results"));
}

QString reportsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("reports"));
}

QString keywordStem(const QString& keyword)
{
    QString stem = keyword;
    stem.replace(u' ', u'_');
    return stem;
}

QString listingFile(const QString& engine, const QString& keyword)
{
    return inFolder(subFolder(resultsFolder(), engine), keyword, QStringLiteral(".dat"));
}

QString pageFile(const QString& project, const QString& engine, const QString& keyword, int page)
{
    if (keyword.isEmpty())
        return {};
    return inFolder(subFolder(reportsFolder(), project),
                    engine + u'_' + keywordStem(keyword) + QStringLiteral("_p") + QString::number(page),
                    QStringLiteral(".html"));
}

QString fragmentFile(const QString& project, const QString& engine, const QString& keyword)
{
    if (keyword.isEmpty())
        return {};
    return inFolder(subFolder(reportsFolder(), project), engine + u'_' + keywordStem(keyword),
                    QStringLiteral(".html"));
}

} // namespace ResultFiles
