#pragma once

#include "platform/FolderLock.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace platform {

// One running copy of the program per folder. The copy that takes the folder's lock file
// listens on a local socket named after the folder; a later copy finds the lock held, asks
// that copy to come forward and ends. A lock whose process has gone (a killed copy) is
// taken over; a lock held on a folder that cannot be written is not needed, as no copy
// can change its files.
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
    };

    // How long a later start waits: for the holder's socket to be there (it listens right
    // after it takes the lock) and for its answer.
    struct Waits
    {
        int connectMs = 3000;
        int answerMs = 10000;
    };

    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the folder's lock, or asks the copy that holds it to come forward.
    Outcome start();
    void setWaits(const Waits& waits) { m_waits = waits; }

    QString lockFileName() const { return m_lock.fileName(); }
    QString holderHost() const { return m_lock.holderHost(); }
    QString lockError() const { return m_lock.error(); }
    // The socket the holder of folder listens on: in the user's runtime folder, named after
    // the folder's canonical path.
    static QString serverName(const QString& folder);

Q_SIGNALS:
    // A later start asked this copy to come forward.
    void activationRequested();

private:
    bool listen();
    bool askHolder();
    void onNewConnection();
    void onRequest(QLocalSocket* socket);

    QString m_folder;
    FolderLock m_lock;
    QLocalServer* m_server = nullptr;
    Waits m_waits;
};

} // namespace platform
