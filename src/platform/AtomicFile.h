#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <initializer_list>

namespace platform {

// Whether a whole-file write waits until its data and its rename are on disk. Records that a
// later run writes again need not wait: a write that fails still leaves the earlier file
// whole, though a power loss soon after may lose either.
enum class Sync { Synced, Unsynced };

// Replaces path with bytes in one step (temporary file, then rename), so a failure
// leaves the previous file whole. Creates the parent folder. A chain of links is followed
// to its end: that file is replaced and every link stays. An existing file keeps its
// permissions unless others are given; a new one gets 0666 less the user's umask. On
// failure returns false and, when error is given, a description of what went wrong.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         QFileDevice::Permissions permissions = {});
// The same for a file written as parts one after the other, so that a big text is not
// copied to be joined.
bool writeFileAtomically(const QString& path, std::initializer_list<QByteArrayView> parts,
                         QString* error = nullptr, QFileDevice::Permissions permissions = {},
                         Sync sync = Sync::Synced);

// The temporary file of an atomic write is named "<file name>.zo-partial-XXXXXX" beside
// its file, a long file name cut so that the whole stays within the system's 255 bytes;
// one a crash left behind is recognised by this name.
bool isAtomicWriteLeftover(const QString& fileName);
// Removes the leftovers directly in folder (not in its subfolders) that no writer, of this
// or of another running copy, is still writing; returns how many.
int removeAtomicWriteLeftovers(const QString& folder);

} // namespace platform
