#pragma once

#include "foundation/Collection.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

// The small free functions the whole program shares.
namespace modCommon {

// Appends sMsg and CR LF to the program folder's "Error.log", flushed at once. A log that
// cannot be opened is tried again by the next entry. Never throws.
void WriteErrorLog(const QString& sMsg);
// Closes the log (the next entry opens it again); for the trim at start and for tests.
void CloseErrorLog();
// The log's current path (resolved without regard to letter case).
QString ErrorLogPath();

// Opens a web address (http/https; "http://" added when there is no scheme) or a local
// file in its associated program. Non-zero on success.
int ShellOpen(const QString& sFile, long nShowCmd = 1);
// The folder that stands in for the Windows directory, ending in "/".
QString GetWindowsDir();
QString TrimNull(const QString& s);

// One INI value; "" for a missing file, section or key and for an empty value.
QString ReadIni(const QString& sFile, const QString& sSection, const QString& sKey);
// Writes one value; "1" on success, "0" when refused (unsafe name, logged) or not written.
QString WriteIni(const QString& sFile, const QString& sSection, const QString& sKey, const QString& sValue);

// Top-left corner that centres a window of the given inner size, slightly above the middle.
QPoint CenterForm(const QSize& inner, const QSize& screen);

QString CleanWhitespace(const QString& s);
QString GetHostFromURL(const QString& sURL);
bool IsValidDomain(const QString& s);
bool IsCollectionItem(const QString& sItem, const Collection* oColl);
Collection SplitToCollection(const QString& sText, const QString& sDelim);
bool IsValidEmail(const QString& s);
// The file's non-empty lines, trimmed, first occurrence kept; nullopt for an empty or
// missing file.
std::optional<Collection> LoadListFile(const QString& sFileName);
bool StripCountSuffix(QString& s);
bool StrToBool(const QString& s);
// Reads an engine's on/off value; a text that is no Boolean counts as on (logged).
bool IsEngineSelected(const QString& sEngineName);

} // namespace modCommon
