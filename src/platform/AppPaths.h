#pragma once

#include <QString>

namespace platform {

// The program folder: $XDG_DATA_HOME/zenthal-orvanta (created when missing).
QString dataRoot();
// The config folder (engine definitions, dealer settings, domain list, settings store),
// always ending in "/".
QString configDir();
// Read-only installed defaults (engine definitions, templates, help page, grid icons):
// share/zenthal-orvanta beside the program's bin folder; for a program run from the build
// tree, the source tree's data; otherwise the folder under the configured install prefix.
QString installedDataDir();
// A child of the data root, e.g. dataFile("Error.log").
QString dataFile(const QString& name);

// Why no file can be made in folder, as the system says it ("" when one can): a file is
// made there and removed at once.
QString folderWriteError(const QString& folder);

// An existing entry of folder whose name equals name without regard to letter case,
// or folder/name when there is none.
QString resolveCaseInsensitive(const QString& folder, const QString& name);

} // namespace platform
