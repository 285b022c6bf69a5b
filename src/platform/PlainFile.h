#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <initializer_list>

namespace platform {

// A file written straight through the system calls: no buffer, no sync, one descriptor the
// object owns and closes. For files a later run rewrites anyway, where each system call on
// the window's thread counts.
class PlainFile
{
public:
    enum class Mode {
        Replace, // created, or emptied when it exists
        Append,  // created, or written after what it holds
    };

    PlainFile() = default;
    ~PlainFile();
    PlainFile(PlainFile&& other) noexcept;
    PlainFile& operator=(PlainFile&& other) noexcept;
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    // Opens path for writing, closing what was open before. A new file gets mode 0666 less
    // the umask; the descriptor is not passed on to child processes. On failure error()
    // tells why.
    bool open(const QString& path, Mode mode);
    bool isOpen() const { return m_fd >= 0; }
    // Writes the parts one after the other, in a single system call when the system takes
    // them whole. False when not every byte was written.
    bool write(std::initializer_list<QByteArrayView> parts);
    // False when the file was not open or the system reported an error on closing (the
    // bytes written may then not have reached the file).
    bool close();
    // The errno of the last failure; 0 when there was none.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_name; // the path as the system takes it
};

// Writes the parts to fd one after the other, going on after short writes and interruptions.
// Returns 0 when every byte was written, else the errno of the failure.
int writeParts(int fd, std::initializer_list<QByteArrayView> parts);

// 0 when path is a file that can be opened for reading (links followed), else the errno of
// why not: ENOENT when nothing is there, also at the end of a chain of links; ELOOP for a
// loop of links, EACCES, EISDIR for a folder, EINVAL for another kind of file.
int fileReadError(const QString& path);

// Removes the file at path. True when it is gone, also when there was none to be seen;
// otherwise error, when given, receives the errno of the failure.
bool removeFileIfPresent(const QString& path, int* error = nullptr);

} // namespace platform
