#pragma once

#include <QString>

namespace platform {

// A name that comes from outside (project, engine, keyword) as one path component:
// the characters a Windows file name cannot hold (\ / : * ? " < > |), control
// characters, "%" and a leading "." are written as %XX (UTF-8 bytes); the result is
// kept under 255 bytes (a long name keeps a short hash of the whole). "" stays "".
QString safeName(const QString& name);

// folder/safeName(name) + suffix, or "" when name is empty or the result would not be
// a direct child of folder.
QString childPath(const QString& folder, const QString& name, const QString& suffix = QString());

} // namespace platform
