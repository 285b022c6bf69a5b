#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Replaces path with bytes in one step (temporary file, then rename), so a failure
// leaves the previous file whole. Creates the parent folder. An existing file keeps its
// permissions unless others are given. On failure returns false and, when error is
// given, a description of what went wrong.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         QFileDevice::Permissions permissions = {});

// The temporary file of an atomic write is named "<file name>.zo-partial-XXXXXX" beside
// its file; one a crash left behind is recognised by this name.
bool isAtomicWriteLeftover(const QString& fileName);
// Removes the leftovers directly in folder (not in its subfolders); returns how many.
int removeAtomicWriteLeftovers(const QString& folder);

} // namespace platform
