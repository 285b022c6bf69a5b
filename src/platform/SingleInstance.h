#pragma once

#include "platform/FolderLock.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>

class QLocalSocket;

namespace platform {

// One running copy of the program per folder. The copy that takes the folder's lock file
// listens on a local socket whose address depends only on the user and the folder, so that a
// later start of the same user finds it from any session; the later start asks it to come
// forward and ends, or, while it is closing, waits for it to end and then takes the folder.
// The socket is answered on a thread of its own: a copy busy with its files at its end still
// says that it is closing. The lock of a copy that has gone is taken over; a lock held on a
// folder that cannot be written is not needed, as no copy can change its files.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        First,        // this copy holds the folder and answers later starts
        Unlocked,     // the lock file cannot be made (a folder that cannot be written): goes on
        Activated,    // another copy holds the folder and has come forward: this start ends
        Unreachable,  // another copy holds the folder but did not answer: this start ends
        OtherMachine, // the lock was written on another machine (holderHost()): this start ends
        Undecided,    // the lock cannot be read, or a gone copy's removed (lockError()): ends
        StillClosing, // the copy that holds the folder did not end within the wait: ends
    };

    // How long a later start waits: for the holder's socket to be there (it listens right
    // after it takes the lock), for its answer, and for a copy that is closing to end.
    struct Waits
    {
        int connectMs = 3000;
        int answerMs = 10000;
        int closingMs = 30000;
    };

    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    // Lets go of the folder, then of the starts that wait for it.
    ~SingleInstance() override;

    // Takes the folder's lock, or asks the copy that holds it to come forward.
    Outcome start();
    void setWaits(const Waits& waits) { m_waits = waits; }
    // From now on later starts are told that this copy is closing, and wait for its end.
    void setClosing() { m_closing = true; }

    QString lockFileName() const { return m_lock.fileName(); }
    QString holderHost() const { return m_lock.holderHost(); }
    QString lockError() const { return m_lock.error(); }
    // The socket the holder of folder listens on, in the abstract namespace (no file): the
    // user's number and a hash of the folder's canonical path. Only the same user is
    // answered, and only the same user's answer is taken.
    static QString serverName(const QString& folder);

Q_SIGNALS:
    // A later start asked this copy to come forward.
    void activationRequested();

private:
    class Listener;
    enum class Answer { Shown, Closing, None };

    bool listen();
    Answer askHolder(QLocalSocket& socket);

    QString m_folder;
    FolderLock m_lock;
    Waits m_waits;
    std::atomic<bool> m_closing{false};
    QThread m_thread;
    Listener* m_listener = nullptr;
};

} // namespace platform
