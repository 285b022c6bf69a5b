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

QString ResultsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("Results"));
}

QString ReportsFolder()
{
    return QDir(platform::dataRoot()).filePath(QStringLiteral("reports"));
}

QString KeywordStem(const QString& keyword)
{
    QString stem = keyword;
    stem.replace(u' ', u'_');
    return stem;
}

QString ResultListFile(const QString& engine, const QString& keyword)
{
    return inFolder(subFolder(ResultsFolder(), engine), keyword, QStringLiteral(".dat"));
}

QString ResultPageFile(const QString& account, const QString& engine, const QString& keyword, int page)
{
    if (keyword.isEmpty())
        return {};
    return inFolder(subFolder(ReportsFolder(), account),
                    engine + u'_' + KeywordStem(keyword) + QStringLiteral("_p") + QString::number(page),
                    QStringLiteral(".html"));
}

QString KeywordReportFile(const QString& account, const QString& engine, const QString& keyword)
{
    if (keyword.isEmpty())
        return {};
    return inFolder(subFolder(ReportsFolder(), account), engine + u'_' + KeywordStem(keyword),
                    QStringLiteral(".html"));
}

} // namespace ResultFiles
