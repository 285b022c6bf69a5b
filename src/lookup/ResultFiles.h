#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace platform {
class PlainFile;
}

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

// One line of the listing: address, ";#", title, ";#", the page number and CR LF. The address
// and title are plain text; their "&", "#", CR and LF are written as references (&amp; &#35;
// &#13; &#10;), so no value holds ";#" or a line break, whatever the page wrote.
QString listingLine(const QString& address, const QString& title, int page);
struct ListingItem
{
    QString address;
    QString title;
    QString page;
};
// A listing line (without its line end) read back: its values with their references
// decoded once; nothing when the line does not split into three. Listings of older runs hold
// the page's own texts, references included, and read back as the page meant them.
std::optional<ListingItem> readListingLine(QStringView line);

// Writers for these files. A new lookup rewrites them, so they are written without a sync
// to disk; a missing folder is made on the first write that needs it. Each returns whether
// it succeeded.
// The page file: the bytes as received, then CR LF, replacing an older file of that name.
// On failure error, when given, receives the errno.
bool writePage(const QString& path, const QByteArray& bytes, int* error = nullptr);
// Opens the listing or the fragment for appending.
bool openForAppend(platform::PlainFile& file, const QString& path);

} // namespace ResultFiles
