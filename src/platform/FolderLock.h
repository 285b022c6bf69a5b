#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// The lock file that gives a folder to one running copy of the program. It names its holder
// (process number and start time, host, machine and boot), so that the lock of a copy that
// has gone is told from that of a running one, and taken over, on any file system: one that
// refuses native locks too, and whoever owns the file (removing it takes the folder's write
// permission, not the file's). The holder also keeps a native lock on it where the file system
// has them, which tells a running holder on any machine that shares the folder.
class FolderLock
{
public:
    enum class State {
        Held,         // this process holds the folder
        Running,      // a copy on this machine holds it and runs: holderId() tells which
        OtherMachine, // written on another machine (holderHost()): whether it runs cannot be told
        Undecided,    // the lock file cannot be read, or a gone copy's cannot be removed: error()
        NotWritable,  // the folder cannot be written: no lock is made (error())
    };

    explicit FolderLock(const QString& fileName);
    // Lets go of the folder.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the folder when it is free or its holder has gone; otherwise tells who holds it.
    State tryLock();
    // Removes the lock file, when it is still this holder's.
    void unlock();

    const QString& fileName() const { return m_fileName; }
    // After OtherMachine: the host that wrote the lock.
    const QString& holderHost() const { return m_holderHost; }
    // After Running: the lock's text, which is the same for as long as the same copy holds it.
    const QByteArray& holderId() const { return m_holderId; }
    // After Undecided or NotWritable: the system's reason.
    const QString& error() const { return m_error; }

    // The native lock call (flock's signature); tests put one that refuses (ENOLCK) in its
    // place, as a network file system without its lock service does. Null restores flock.
    using NativeLock = int (*)(int fd, int operation);
    static void setNativeLockForTest(NativeLock call);

private:
    struct Judged;
    enum class Removal { Removed, Replaced, Busy, NotWritable, Failed };

    Removal takeOver(const Judged& judged);

    QString m_fileName;
    QByteArray m_name;
    int m_fd = -1;
    QString m_holderHost;
    QByteArray m_holderId;
    QString m_error;
};

} // namespace platform
