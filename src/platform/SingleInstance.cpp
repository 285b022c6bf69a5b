#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <algorithm>
#include <climits>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray kRequest = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");
const QByteArray kClosing = QByteArrayLiteral("closing\n");

// The user of the process at the other end of a local socket; none when it cannot be told.
uid_t peerUser(qintptr socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (socket < 0 || ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return uid_t(-1);
    return credentials.uid;
}

int remaining(const QDeadlineTimer& deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, INT_MAX));
}

} // namespace

// The holder's socket, on its own thread. A request to come forward is passed to the
// holder's thread, which brings the window forward before the answer goes; a request while
// the copy is closing is answered at once, and its connection kept until the copy ends.
class SingleInstance::Listener : public QObject
{
public:
    explicit Listener(SingleInstance* owner) : m_owner(owner) {}

    bool listen(const QString& name)
    {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] { onNewConnection(); });
        return m_server->listen(name);
    }
    void stopListening()
    {
        if (m_server)
            m_server->close();
    }

private:
    void onNewConnection()
    {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // Anyone may reach a name in the abstract namespace: only this user is answered.
            if (peerUser(socket->socketDescriptor()) != ::geteuid()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequest(socket); });
        }
    }

    void onRequest(QLocalSocket* socket)
    {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kClosing.size())
                socket->abort();
            return;
        }
        const QByteArray line = socket->readLine(64);
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        if (line != kRequest) {
            socket->disconnectFromServer();
            return;
        }
        if (m_owner->m_closing) {
            answer(socket, true);
            return;
        }
        const QPointer<QLocalSocket> asker(socket);
        QMetaObject::invokeMethod(
            m_owner,
            [this, owner = m_owner, asker] {
                const bool closing = owner->m_closing;
                if (!closing)
                    Q_EMIT owner->activationRequested();
                QMetaObject::invokeMethod(
                    this,
                    [this, asker, closing] {
                        if (asker)
                            answer(asker, closing);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    void answer(QLocalSocket* socket, bool closing)
    {
        socket->write(closing ? kClosing : kShown);
        socket->flush();
        // The start that waits for a closing copy learns of its end when this connection goes.
        if (!closing)
            socket->disconnectFromServer();
    }

    SingleInstance* m_owner;
    QLocalServer* m_server = nullptr;
};

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder),
      m_lock(QDir(folder).filePath(QStringLiteral(".zenthal-orvanta.lock")))
{
    m_thread.setObjectName(QStringLiteral("single-instance"));
}

SingleInstance::~SingleInstance()
{
    // No later start may reach this copy once its lock has gone; those that wait go on
    // once it has.
    if (m_listener)
        QMetaObject::invokeMethod(
            m_listener, [listener = m_listener] { listener->stopListening(); }, Qt::BlockingQueuedConnection);
    m_lock.unlock();
    m_thread.quit();
    m_thread.wait();
}

QString SingleInstance::serverName(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? QDir::cleanPath(folder) : canonical).toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    return QStringLiteral("zenthal-orvanta-%1-%2").arg(::geteuid()).arg(hash);
}

SingleInstance::Outcome SingleInstance::start()
{
    bool toldClosing = false;
    QDeadlineTimer closingBy;
    // The holder that did not answer: asked again only while it is closing.
    std::optional<QByteArray> unanswered;
    for (;;) {
        switch (m_lock.tryLock()) {
        case FolderLock::State::Held:
            listen();
            return Outcome::First;
        case FolderLock::State::NotWritable:
            return Outcome::Unlocked;
        case FolderLock::State::OtherMachine:
            return Outcome::OtherMachine;
        case FolderLock::State::Undecided:
            return Outcome::Undecided;
        case FolderLock::State::Running:
            break;
        }
        if (unanswered == m_lock.holderId()) {
            if (!toldClosing)
                return Outcome::Unreachable;
            if (closingBy.hasExpired())
                return Outcome::StillClosing;
            QThread::msleep(100);
        }
        QLocalSocket socket;
        switch (askHolder(socket)) {
        case Answer::Shown:
            return Outcome::Activated;
        case Answer::Closing:
            if (!toldClosing)
                closingBy.setRemainingTime(m_waits.closingMs);
            toldClosing = true;
            if (closingBy.hasExpired())
                return Outcome::StillClosing;
            // The closing copy lets go of the connection once it has let go of the folder.
            socket.waitForDisconnected(remaining(closingBy));
            unanswered.reset();
            break;
        case Answer::None:
            // It may have ended meanwhile: its lock tells.
            unanswered = m_lock.holderId();
            break;
        }
    }
}

bool SingleInstance::listen()
{
    m_listener = new Listener(this);
    m_listener->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    m_thread.start();
    bool listening = false;
    const QString name = serverName(m_folder);
    QMetaObject::invokeMethod(
        m_listener, [this, name, &listening] { listening = m_listener->listen(name); },
        Qt::BlockingQueuedConnection);
    return listening;
}

SingleInstance::Answer SingleInstance::askHolder(QLocalSocket& socket)
{
    const QString name = serverName(m_folder);
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    // The holder listens right after it takes the lock: a start in between waits a moment.
    const QDeadlineTimer connectBy(m_waits.connectMs);
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(connectBy.remainingTime(), 0))))
            break;
        if (connectBy.hasExpired())
            return Answer::None;
        QThread::msleep(50);
    }
    // Another user's process under this name is no copy of this user's.
    if (peerUser(socket.socketDescriptor()) != ::geteuid())
        return Answer::None;
    socket.write(kRequest);
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(m_waits.answerMs))
        return Answer::None;
    const QDeadlineTimer answerBy(m_waits.answerMs);
    while (!socket.canReadLine()) {
        if (answerBy.hasExpired() || !socket.waitForReadyRead(remaining(answerBy)))
            return Answer::None;
    }
    const QByteArray answer = socket.readLine(64);
    if (answer == kShown)
        return Answer::Shown;
    return answer == kClosing ? Answer::Closing : Answer::None;
}

} // namespace platform
