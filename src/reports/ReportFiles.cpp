/*
 * Maps project and engine names to the path of each report file, and reads and writes those files.
 * Most path getters build on projectFolder, which passes names through platform::childPath and
 * gives "" when a name is refused. The writers all go through save, which fails quietly on an
 * empty path, so a refused name never reaches the disk. Reads go through readBytes and are then
 * either decoded to text or converted to the program's text bytes. Writes are atomic, and a
 * failure is shown only when the run is attended.
 */
#include "reports/ReportFiles.h"

#include "foundation/ProjectFiles.h"
#include "lookup/ResultFiles.h"
#include "platform/AtomicFile.h"
#include "platform/PathName.h"
#include "platform/SaveFailures.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ReportFiles {

namespace {

// Gives "" when the project name is refused, so callers see one failure value whichever name was
// bad.
QString inProjectFolder(const QString& projectName, const QString& name, const QString& suffix = QString())
{
    const QString folder = projectFolder(projectName);
    return folder.isEmpty() ? QString() : platform::childPath(folder, name, suffix);
}

// An engine fragment named like a project report would replace it.
QString engineStem(const QString& engine)
{
    // The comparison ignores letter case: an engine called "Menu" becomes "Menu engine", so its
    // fragment "Menu engine.html" cannot overwrite "menu.html" on a file system that ignores case.
    static const QString reserved[] = {QStringLiteral("menu"), QStringLiteral("enginesummary"),
                                       QStringLiteral("keywordsummary"), QStringLiteral("rankingdetail")};
    for (const QString& name : reserved) {
        if (engine.compare(name, Qt::CaseInsensitive) == 0)
            return engine + QStringLiteral(" engine");
    }
    return engine;
}

// The one writer behind all save functions. An empty path (a refused name) fails without any
// message, even when attended. Only a failed atomic write is reported, and only when the run is
// attended.
bool save(const QString& path, std::initializer_list<QByteArrayView> parts, bool unattended)
{
    if (path.isEmpty())
        return false;
    QString error;
    if (platform::writeFileAtomically(path, parts, &error))
        return true;
    if (!unattended)
        platform::reportSaveFailure(path, error);
    return false;
}

// A file that opens but fails while being read also gives nullopt, so a partial read is never
// taken as the file's content.
std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

QString reportsFolder()
{
    return ResultFiles::reportsFolder();
}

QString projectFolder(const QString& projectName)
{
    return platform::childPath(reportsFolder(), projectName);
}

QString makeProjectFolder(const QString& projectName)
{
    const QString folder = projectFolder(projectName);
    // mkpath also creates a missing reports folder, and a folder that already exists counts as
    // success.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return folder;
}

QString spreadsheetFile(const QString& engine, const QString& projectName)
{
    // The spreadsheet goes in a per-engine folder directly under reports, so the engine name must
    // be accepted as a folder name before the project name is added.
    const QString engineFolder = platform::childPath(reportsFolder(), engine);
    return engineFolder.isEmpty() ? QString()
                                  : platform::childPath(engineFolder, projectName, QStringLiteral(".xlsx"));
}

QString engineSummaryFile(const QString& projectName)
{
    return inProjectFolder(projectName, QStringLiteral("enginesummary.html"));
}

QString keywordSummaryFile(const QString& projectName)
{
    return inProjectFolder(projectName, QStringLiteral("keywordsummary.html"));
}

QString rankingDetailFile(const QString& projectName)
{
    return inProjectFolder(projectName, QStringLiteral("rankingdetail.html"));
}

QString indexFile(const QString& projectName)
{
    return inProjectFolder(projectName, QStringLiteral("menu.html"));
}

QString engineDetailsFile(const QString& projectName, const QString& engine)
{
    if (engine.isEmpty())
        return {};
    return inProjectFolder(projectName, engine, QStringLiteral("Details.html"));
}

QString engineFragmentFile(const QString& projectName, const QString& engine)
{
    // Only the fragment name goes through engineStem; the text file and the detail page keep the
    // engine name as given.
    return inProjectFolder(projectName, engineStem(engine), QStringLiteral(".html"));
}

QString engineTextFile(const QString& projectName, const QString& engine)
{
    return inProjectFolder(projectName, engine, QStringLiteral(".txt"));
}

QString keywordFragmentFile(const QString& projectName, const QString& engine, const QString& keyword)
{
    // A project name that the report folder refuses gives "" here, before ResultFiles builds the
    // parser's path.
    if (projectFolder(projectName).isEmpty())
        return {};
    return ResultFiles::fragmentFile(projectName, engine, keyword);
}

QString resultsFile(const QString& projectName, const QString& engine)
{
    return ProjectFiles::resultsFile(projectName, engine);
}

bool isPlainFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Follows QFileInfo::isFile, so a folder with that name gives false.
    return QFileInfo(path).isFile();
}

std::optional<QString> read(const QString& path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    return platform::decodeText(*bytes);
}

std::optional<QByteArray> readAsWritten(const QString& path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    // Same bytes as read() gets, but returned in the program's text encoding instead of being
    // decoded to a QString.
    return platform::toProgramText(*bytes);
}

bool savePageBytes(const QString& path, const QByteArray& page, bool unattended)
{
    return save(path, {page}, unattended);
}

bool savePage(const QString& path, const QString& text, bool unattended)
{
    // Encoded once and written in parts: a page of many keywords is not copied to be joined.
    static const QByteArray declaration = platform::encodeText(charsetDeclaration);
    // Parts are written in order: declaration, body, then one CR LF. This is the layout that
    // savePageBytes expects a pre-encoded page to contain already.
    return save(path, {declaration, platform::encodeText(text), "\r\n"}, unattended);
}

bool saveText(const QString& path, const QString& text, bool unattended)
{
    // Same parts as savePage, without the declaration.
    return save(path, {platform::encodeText(text), "\r\n"}, unattended);
}

} // namespace ReportFiles
