#pragma once

#include <QString>

namespace platform {

// A file that cannot be read as what it should hold is never written over: it is renamed
// beside itself to "<name>-damaged-<yyyy-MM-dd-HHmmss>.<suffix>" (Clock's time; "-2", "-3"
// ... added when that name is taken), so that the user keeps it whole. Returns the new
// path, or "" when it could not be renamed.
QString setDamagedFileAside(const QString& path);

} // namespace platform
