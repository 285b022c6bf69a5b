#pragma once

#include <QString>
#include <optional>

// Where every report file lives, and how report files are read and written. Project and
// engine names come from outside, so each becomes a path component only through
// platform::childPath: a report never lands outside its project's report folder.
//
// A project's report folder is reports/<project>/ in the program folder. It holds the
// project reports below, the engine reports of the keyword window and, written by the
// result parser, each keyword's raw result pages and HTML fragment.
namespace ReportFiles {

// The program folder's "reports" folder.
QString reportsFolder();
// reports/<project>; "" when the name cannot be a folder name.
QString projectFolder(const QString& projectName);
// Creates reports/ and reports/<project> when missing; the folder, or "" when refused or
// not made.
QString makeProjectFolder(const QString& projectName);

// The project reports: "enginesummary.html", "keywordsummary.html", "rankingdetail.html"
// and the index page "menu.html" ("" when the project name is refused).
QString engineSummaryFile(const QString& projectName);
QString keywordSummaryFile(const QString& projectName);
QString rankingDetailFile(const QString& projectName);
QString indexFile(const QString& projectName);
// An engine's detail page: the engine name followed by "Details.html".
QString engineDetailsFile(const QString& projectName, const QString& engine);
// The keyword window's engine reports: the engine name followed by ".html" (the fragment
// the keyword summary takes in) and ".txt". An engine named like one of the project
// reports gets " engine" added, so that it cannot replace that report.
QString engineFragmentFile(const QString& projectName, const QString& engine);
QString engineTextFile(const QString& projectName, const QString& engine);
// A keyword's fragment of its last lookup on the engine (the result parser's file).
QString keywordFragmentFile(const QString& projectName, const QString& engine, const QString& keyword);
// The keyword window's spreadsheet report: reports/<engine>/<project>.xlsx, in a folder named
// after the engine (not the project); "" when either name is refused.
QString spreadsheetFile(const QString& engine, const QString& projectName);
// The engine's stored results of the project (the keyword list's results file).
QString resultsFile(const QString& projectName, const QString& engine);

// A plain file lookup: an existing regular file that is not hidden.
bool isPlainFile(const QString& path);
// The whole file as text (UTF-8 when valid, else Windows-1252); nullopt when it cannot be
// opened or read.
std::optional<QString> read(const QString& path);

// The whole file as the UTF-8 bytes that writing read(path) would give; nullopt as read.
std::optional<QByteArray> readAsWritten(const QString& path);

// Replaces the file atomically: the page starts with a UTF-8 charset declaration, then
// text and one CR LF. On failure the previous file stays whole, the "Save File" message
// naming the file is shown unless unattended (platform::reportSaveFailure), and false is
// returned.
bool savePage(const QString& path, const QString& text, bool unattended);
// savePage for a page already encoded, with the charset declaration and the closing CR LF
// in it; a big page is written without a copy.
bool savePageBytes(const QString& path, const QByteArray& page, bool unattended);
// The same without the charset declaration (fragments and plain text).
bool saveText(const QString& path, const QString& text, bool unattended);

// The charset declaration every report page starts with.
inline const QString charsetDeclaration = QStringLiteral("<meta charset=\"utf-8\">");

} // namespace ReportFiles
