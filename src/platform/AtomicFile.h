#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Replaces path with bytes in one step (temporary file, then rename), so a failure
// leaves the previous file whole. Creates the parent folder. On failure returns false
// and, when error is given, a description of what went wrong.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         QFileDevice::Permissions permissions = {});

} // namespace platform
