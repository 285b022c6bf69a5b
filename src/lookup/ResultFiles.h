#pragma once

#include <QString>

// Where the result files of a keyword live. Engine, project and keyword names come from
// outside, so each becomes a path component only through platform::childPath; every writer
// and reader of these files takes its path from here.
namespace ResultFiles {

// The program folder's "Results" and "reports" folders.
QString resultsFolder();
QString reportsFolder();

// The keyword text with every blank made "_", as the page and fragment names carry it.
QString keywordStem(const QString& keyword);

// The "Results" and "reports" folders as read at one moment: a lookup run reads them once
// rather than once per file (each read makes sure the data folder exists).
struct Folders
{
    QString results;
    QString reports;
    bool isEmpty() const { return results.isEmpty() && reports.isEmpty(); }
    static Folders current();
};

// Results/<engine>/<keyword>.dat: the result listing of a keyword.
QString listingFile(const QString& engine, const QString& keyword);
QString listingFile(const Folders& folders, const QString& engine, const QString& keyword);
// reports/<project>/<engine>_<keyword_>_p<page>.html: one raw result page.
QString pageFile(const QString& project, const QString& engine, const QString& keyword, int page);
QString pageFile(const Folders& folders, const QString& project, const QString& engine,
                 const QString& keyword, int page);
// The name alone of that page file ("" when it has none), without reading any folder.
QString pageFileName(const QString& engine, const QString& keyword, int page);
// reports/<project>/<engine>_<keyword_>.html: the keyword's HTML fragment.
QString fragmentFile(const QString& project, const QString& engine, const QString& keyword);
QString fragmentFile(const Folders& folders, const QString& project, const QString& engine,
                     const QString& keyword);

} // namespace ResultFiles
