#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A seam under every file the program writes: the whole-file write and PlainFile call the
// installed hook before each system call that changes the disk, on the thread that makes the
// call, with the file the write is for (for a whole-file write, the file it replaces). Tests
// install one to see on which thread each write runs, or to hold writes as a slow disk would.
class WriteHook
{
public:
    enum class Step {
        Folder, // a missing folder made
        Create, // a file created (or emptied)
        Write,  // bytes written
        Sync,   // data, or a folder's entries, made durable
        Mode,   // permissions set
        Rename, // a written file put in the place of the one it replaces
        Remove, // a file removed
    };

    virtual ~WriteHook() = default;
    virtual void beforeWrite(Step step, const QString& path) = 0;

    // Installs hook, or removes it (nullptr). Install it before the writes it is to see begin,
    // and remove it only once they have ended: it is called from every thread that writes.
    static void install(WriteHook* hook);
    // Calls the installed hook, if any; path as the system takes it.
    static void before(Step step, const QByteArray& path);
};

} // namespace platform
