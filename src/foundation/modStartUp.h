#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

class clsRegister;

// The start-up sequence and the program's global values.
namespace modStartUp {

inline const QString AppTitle = QStringLiteral("Zenthal Orvanta");
inline const QString RegistryBase =
    QStringLiteral("Software\\Nurvo Loramid\\") + QStringLiteral("Zenthal Orvanta V4");
inline const QString EngineDataFileName = QStringLiteral("zoreng4.dat");

struct Version
{
    int major;
    int minor;
    int revision;
};
Version AppVersion();
// "4.0.10": every part a plain number, as the settings store it.
QString VersionText();

// Global values; built by InitGlobals (called by Main), then only read, except
// FirstRun (set by the first settings read without a stored version) and
// NewLookupFlag (set when a lookup run starts, cleared by the result parser).
extern QString PreferenceKeyPath;
extern QString EngineKeyPath;
extern QString EngineDataFile;
extern bool FirstRun;
extern bool NewLookupFlag;
// The dealer and link settings, created and read by Main.
extern std::shared_ptr<clsRegister> RegisterObject;

void InitGlobals();

// Deletes the program folder's error log (its name in any letter case) when it is larger
// than 32000 bytes.
void TrimErrorLog();
// CR LF, "<title> - Version: 4.0.05", CR LF, " Time: <general date>", CR LF, 36 "-".
QString RunHeader();
QString RunHeader(const Version& v, const QDateTime& now);

// From one HTML page: the meta keywords, meta description and title (each set only when
// found; the caller passes them empty) and the visible text (always set). Meta tags are
// recognised with their attributes in any order and either quote.
void retrieveMetaTag(const QString& sHTML, QString& sKeywords, QString& sDescription, QString& sTitle,
                     QString& sBody);

// Copies the installed default engine definitions file to EngineDataFile when none is
// there, so that a first start has engines to offer; an existing file (a downloaded one)
// is never replaced. True when a file is there afterwards; a failed copy is logged.
bool InstallEngineDataFile();

// The start-up procedure. Returns 0 when the program should go on to its event loop,
// non-zero when start-up failed (after telling the user).
int Main();

} // namespace modStartUp
