#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace platform {

// The temporary file a whole-file write fills before it renames it over the file it
// replaces. It is held under an exclusive lock from its creation until that rename (or its
// removal), so that a sweep of the leftovers of killed writers, in this or in another running
// copy of the program, leaves it alone. The system lets go of the lock of a killed writer, so
// its leftover goes at the next sweep.
class PartialFile
{
public:
    PartialFile() = default;
    // Removes the file unless it has replaced its target.
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // How many random letters and digits create() puts after the prefix.
    static constexpr int RandomLength = 6;

    // Creates prefix followed by RandomLength random letters and digits as a new file, with
    // mode less the umask, not passed on to child processes. On failure error() tells why.
    bool create(const QByteArray& prefix, mode_t mode);
    int descriptor() const { return m_fd; }
    // The file's name as the system takes it.
    const QByteArray& name() const { return m_name; }
    // Renames the file over target and lets go of it; on failure the file is removed and
    // error() tells why.
    bool replace(const QByteArray& target);
    // The errno of the last failure; 0 when there was none.
    int error() const { return m_error; }

private:
    void discard();

    int m_fd = -1;
    QByteArray m_name;
    int m_error = 0;
};

// Removes the file at path when no writer holds it: it is a regular file (not a link) whose
// lock can be taken. True when it was removed.
bool removeUnheldPartialFile(const QString& path);

} // namespace platform
