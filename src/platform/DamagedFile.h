#pragma once

#include <QString>

namespace platform {

// A file that cannot be read as what it should hold is never written over: it is renamed
// beside itself to "<name>-damaged-<yyyy-MM-dd-HHmmss>.<suffix>" (Clock's time; "-2", "-3"
// ... added when that name is taken), so that the user keeps it whole. Returns the new
// path, or "" when it could not be renamed.
QString setDamagedFileAside(const QString& path);

// The same kept as a copy, for a file that stays in use (what could be read of it is used):
// the copy is made under the same name, with the file's permissions, and the file is left
// where it is. When a copy with the same bytes is already there, that copy is the answer
// and none is made, so that a file read again and again while it stays damaged is kept
// once. Returns the copy's path, or "" when the file could not be read or copied.
QString copyDamagedFileAside(const QString& path);

// Whether fileName (without its folder) is one that the two functions above give.
bool isDamagedFileName(const QString& fileName);

} // namespace platform
