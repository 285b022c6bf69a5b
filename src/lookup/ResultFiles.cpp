/*
 * Builds the paths of a keyword's listing, raw result pages and HTML fragment under the data
 * root's "Results" and "reports" folders. subFolder picks the engine or project folder, and
 * inFolder joins the file name through childPath. inFolder gives an empty path when the folder is
 * empty, so a writer given that path reports a bad name. The overloads without Folders read the
 * data root on every call, while the Folders overloads use folders read earlier. Page and fragment
 * names both begin with the engine, "_" and the keyword stem, so a page file's name differs from
 * its fragment's only by "_p" and the page number.
 */
#include "lookup/ResultFiles.h"

#include "platform/AppPaths.h"
#include "platform/PathName.h"

#include <QDir>
#include <QFileInfo>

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
    // Only blanks change: "red running shoes" gives "red_running_shoes", and any other character
    // is left for childPath to handle.
    QString stem = keyword;
    stem.replace(u' ', u'_');
    return stem;
}

Folders Folders::current()
{
    const QDir root(platform::dataRoot());
    return Folders{root.filePath(QStringLiteral("Results")), root.filePath(QStringLiteral("reports"))};
}

QString listingFile(const QString& engine, const QString& keyword)
{
    // A listing reads only the results folder, so the reports folder is left empty here; the page
    // and fragment overloads below leave results empty in the same way.
    return listingFile(Folders{resultsFolder(), QString()}, engine, keyword);
}

QString listingFile(const Folders& folders, const QString& engine, const QString& keyword)
{
    return inFolder(subFolder(folders.results, engine), keyword, QStringLiteral(".dat"));
}

namespace {
QString pageName(const QString& engine, const QString& keyword, int page)
{
    // Example: engine "Web", keyword "red shoes", page 2 gives "Web_red_shoes_p2".
    return engine + u'_' + keywordStem(keyword) + QStringLiteral("_p") + QString::number(page);
}
} // namespace

QString pageFile(const QString& project, const QString& engine, const QString& keyword, int page)
{
    return pageFile(Folders{QString(), reportsFolder()}, project, engine, keyword, page);
}

QString pageFile(const Folders& folders, const QString& project, const QString& engine,
                 const QString& keyword, int page)
{
    // An empty keyword gives no path at all, so the write fails for the folder rather than writing
    // a file with no keyword part.
    if (keyword.isEmpty())
        return {};
    return inFolder(subFolder(folders.reports, project), pageName(engine, keyword, page),
                    QStringLiteral(".html"));
}

// inFolder is given a folder only so that it returns a path rather than "" for an empty folder;
// only the name is then kept.
QString pageFileName(const QString& engine, const QString& keyword, int page)
{
    if (keyword.isEmpty())
        return {};
    // Any absolute folder gives the same name.
    return QFileInfo(inFolder(QStringLiteral("/"), pageName(engine, keyword, page), QStringLiteral(".html")))
        .fileName();
}

QString fragmentFile(const QString& project, const QString& engine, const QString& keyword)
{
    return fragmentFile(Folders{QString(), reportsFolder()}, project, engine, keyword);
}

QString fragmentFile(const Folders& folders, const QString& project, const QString& engine,
                     const QString& keyword)
{
    if (keyword.isEmpty())
        return {};
    return inFolder(subFolder(folders.reports, project), engine + u'_' + keywordStem(keyword),
                    QStringLiteral(".html"));
}

} // namespace ResultFiles
