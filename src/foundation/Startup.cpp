/*
 * Runs the program's start-up and holds its global values. run() builds the globals, checks the
 * data folder, clears stale files and writes a run header to the error log. It then installs the
 * default engine file, loads the dealer settings and shows the splash. Any AppError or
 * std::exception along the way ends in a logged error and a message to the user.
 * run(MainWindowHost&) adds the project list, but only when that first part succeeded.
 */
#include "foundation/Startup.h"

#include "foundation/DataFolderStart.h"
#include "foundation/DealerSettings.h"
#include "foundation/ErrorLog.h"
#include "foundation/ProjectList.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <exception>
#include <unistd.h>

namespace startup {

QString preferenceKeyPath;
QString engineKeyPath;
QString engineDataFile;
bool firstRun = false;
bool newLookupFlag = false;
std::shared_ptr<DealerSettings> dealerSettings;

Version appVersion()
{
    return {ZO_VERSION_MAJOR, ZO_VERSION_MINOR, ZO_VERSION_PATCH};
}

QString versionText()
{
    const Version v = appVersion();
    // {4, 0, 10} becomes "4.0.10" with no padding, unlike runHeader.
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

void initGlobals()
{
    preferenceKeyPath = registryBase + QStringLiteral("\\Preference");
    engineKeyPath = registryBase + QStringLiteral("\\Engine");
    // Joined by plain concatenation, not by a path join.
    engineDataFile = platform::configDir() + engineDataFileName;
}

void trimErrorLog()
{
    const QString path = ErrorLog::path();
    const QFileInfo info(path);
    // A log of 32001 bytes is removed; one of exactly 32000 bytes stays.
    if (info.exists() && info.size() > 32000) {
        // The log is closed first so it is not held open while its file is removed.
        ErrorLog::close();
        QFile::remove(path);
    }
}

void removeWriteLeftovers()
{
    platform::removeAtomicWriteLeftovers(platform::configDir());
    const QString root = platform::dataRoot();
    platform::removeAtomicWriteLeftovers(root);
    // Hidden folders are included and symlinked ones skipped, so the walk does not enter linked
    // folders.
    const auto subFolders = [](const QString& folder) {
        QStringList out;
        const QDir dir(folder);
        for (const QString& name :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
            out.append(dir.filePath(name));
        return out;
    };
    // Reaches two levels below the data root and no deeper.
    for (const QString& folder : subFolders(root)) {
        platform::removeAtomicWriteLeftovers(folder);
        for (const QString& inner : subFolders(folder))
            platform::removeAtomicWriteLeftovers(inner);
    }
}

namespace {

// The copy the engine-data check wrote, or a write of it cut short.
bool isCheckFile(const QDir& folder, const QString& name)
{
    const QString checkFile = QStringLiteral("check.dat");
    const QFileInfo info(folder.filePath(name));
    const bool checkName =
        name == checkFile || (name.startsWith(checkFile) && platform::isAtomicWriteLeftover(name));
    return checkName && info.isFile() && !info.isSymLink();
}

} // namespace

int removeOldCheckFolders(const QString& tempFolder)
{
    static const QRegularExpression folderName(QStringLiteral("^zenthal-orvanta-[A-Za-z0-9]{6}$"));
    // Ten minutes back, in UTC, matching the folder times it is compared with.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-10 * 60);
    int removed = 0;
    const QDir temp(tempFolder);
    for (const QFileInfo& folder : temp.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!folderName.match(folder.fileName()).hasMatch() || folder.ownerId() != ::getuid() ||
            folder.lastModified().toUTC() > before)
            continue;
        QDir dir(folder.filePath());
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        // An empty folder passes all_of and is removed too. removeRecursively runs only after
        // every entry passed, and only a successful removal is counted.
        if (std::all_of(names.cbegin(), names.cend(),
                        [&](const QString& name) { return isCheckFile(dir, name); }) &&
            dir.removeRecursively())
            ++removed;
    }
    return removed;
}

QString runHeader()
{
    return runHeader(appVersion(), platform::Clock::now());
}

QString runHeader(const Version& v, const QDateTime& now)
{
    // Revision 5 becomes "05", so the header reads "4.0.05".
    const QString revision = QStringLiteral("%1").arg(v.revision, 2, 10, QLatin1Char('0'));
    return QStringLiteral("\r\n%1 - Version: %2.%3.%4\r\n Time: %5\r\n%6")
        .arg(appTitle)
        .arg(v.major)
        .arg(v.minor)
        .arg(revision, platform::generalDate(now), QString(36, u'-'));
}

QString installedEngineDataFile()
{
    return QDir(platform::installedDataDir()).filePath(engineDataFileName);
}

bool installEngineDataFile()
{
    // Any existing file counts, without comparing it to the installed one.
    if (QFileInfo::exists(engineDataFile))
        return true;
    const QString source = installedEngineDataFile();
    QFile in(source);
    QString error;
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString() + QStringLiteral(" (") + source + QStringLiteral(")");
    } else if (platform::writeFileAtomically(engineDataFile, in.readAll(), &error)) {
        return true;
    }
    ErrorLog::write(QStringLiteral("modStartUp_InstallEngineDataFile error:  ") + error);
    return false;
}

int run()
{
    try {
        // Runs first, because later steps such as installEngineDataFile read engineDataFile.
        initGlobals();
        // Without its folder the program could keep no project or result.
        if (!QFileInfo(platform::dataRoot()).isDir())
            throw platform::AppError(platform::err::PathNotFound);
        // Checked before the steps that remove or write files.
        checkDataFolderWritable();
        trimErrorLog();
        removeWriteLeftovers();
        // The returned count is not used here.
        removeOldCheckFolders(QDir::tempPath());
        ErrorLog::write(runHeader());
        installEngineDataFile();
        dealerSettings = std::make_shared<DealerSettings>();
        dealerSettings->load();

        platform::ui::splash().show();
        // Lets the splash window paint before run returns.
        QCoreApplication::processEvents();
        platform::setBusyCursor(true);
        return 0;
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("modStartUp_Main error:  ") + e.description());
    } catch (const std::exception&) {
        ErrorLog::write(QStringLiteral("modStartUp_Main error:  ") +
                        platform::errorDescription(platform::err::InvalidCall));
    }
    // Reached only after a caught error; the splash is closed and the busy cursor cleared before
    // the message box so neither covers it.
    platform::ui::splash().close();
    platform::setBusyCursor(false);
    platform::showMessage(QStringLiteral("The program could not start. See Error.log in ") +
                              platform::dataRoot() + QStringLiteral(" for details."),
                          platform::mb::Critical, appTitle);
    return 1;
}

int run(MainWindowHost& mainWindow)
{
    const int status = run();
    // A failed start returns before the project list exists, so the window is never asked to load.
    if (status != 0)
        return status;
    // The application object hands itself to the window, which owns it from then on; the
    // window's load runs to its end inside display and reports its own failures.
    ProjectList* app = new ProjectList(mainWindow);
    // display only asks the host window to load.
    app->display();
    return 0;
}

} // namespace startup
