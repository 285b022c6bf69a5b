#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

class DealerSettings;
class MainWindowHost;

// The start-up sequence and the program's global values.
namespace startup {

inline const QString appTitle = QStringLiteral("Zenthal Orvanta");
inline const QString registryBase =
    QStringLiteral("Software\\Nurvo Loramid\\") + QStringLiteral("Zenthal Orvanta V4");
inline const QString engineDataFileName = QStringLiteral("zoreng4.dat");

struct Version
{
    int major;
    int minor;
    int revision;
};
Version appVersion();
// "4.0.10": every part a plain number, as the settings store it.
QString versionText();

// Global values; built by initGlobals (called by run), then only read, except
// firstRun (set by the first settings read without a stored version) and
// newLookupFlag (set when a lookup run starts, cleared by the result parser).
extern QString preferenceKeyPath;
extern QString engineKeyPath;
extern QString engineDataFile;
extern bool firstRun;
extern bool newLookupFlag;
// The dealer and link settings, created and read by run.
extern std::shared_ptr<DealerSettings> dealerSettings;

void initGlobals();

// Deletes the program folder's error log (its name in any letter case) when it is larger
// than 32000 bytes.
void trimErrorLog();
// Removes the temporary files that writes cut short by a crash left in the program's own
// folders: the config folder, the program folder, its folders and theirs (projects, engines).
void removeWriteLeftovers();
// Removes from tempFolder the folders "zenthal-orvanta-XXXXXX" in which earlier versions
// checked a downloaded engine definitions file and which a kill left behind: only the
// user's own, holding nothing but that check's file, and untouched for ten minutes (so
// that a check under way in another copy of the program keeps its folder). Returns how many.
int removeOldCheckFolders(const QString& tempFolder);
// CR LF, "<title> - Version: 4.0.05", CR LF, " Time: <general date>", CR LF, 36 "-".
QString runHeader();
QString runHeader(const Version& v, const QDateTime& now);

// The installed default engine definitions file.
QString installedEngineDataFile();
// Copies the installed default engine definitions file to engineDataFile when none is
// there, so that a first start has engines to offer; an existing file (a downloaded one)
// is never replaced. True when a file is there afterwards; a failed copy is logged.
bool installEngineDataFile();

// The start-up procedure up to the application object. Returns 0 when the program should
// go on, non-zero when start-up failed (after telling the user).
int run();
// The whole start-up: run(), then the application object with the main window as its host,
// which keeps it, and the main window's load. Returns as run() does.
int run(MainWindowHost& mainWindow);

} // namespace startup
