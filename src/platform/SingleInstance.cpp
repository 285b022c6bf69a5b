#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>

namespace platform {

namespace {

const QByteArray kRequest = QByteArrayLiteral("show\n");
const QByteArray kAnswer = QByteArrayLiteral("shown\n");

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder),
      m_lock(QDir(folder).filePath(QStringLiteral(".zenthal-orvanta.lock")))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::serverName(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? QDir::cleanPath(folder) : canonical).toUtf8();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("zenthal-orvanta-") + hash);
}

SingleInstance::Outcome SingleInstance::start()
{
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
    return askHolder() ? Outcome::Activated : Outcome::Unreachable;
}

bool SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    // The lock says no other copy listens there: a socket left by a killed copy goes.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return m_server->listen(name);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequest(socket); });
    }
}

void SingleInstance::onRequest(QLocalSocket* socket)
{
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine(64);
    if (line == kRequest) {
        Q_EMIT activationRequested();
        socket->write(kAnswer);
        socket->flush();
    }
    socket->disconnectFromServer();
}

bool SingleInstance::askHolder()
{
    const QString name = serverName(m_folder);
    QLocalSocket socket;
    // The holder listens right after it takes the lock: a start in between waits a moment.
    const QDeadlineTimer connectBy(m_waits.connectMs);
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(connectBy.remainingTime(), 0))))
            break;
        if (connectBy.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(kRequest);
    if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(m_waits.answerMs))
        return false;
    const QDeadlineTimer answerBy(m_waits.answerMs);
    while (!socket.canReadLine()) {
        if (answerBy.hasExpired() ||
            !socket.waitForReadyRead(int(std::max<qint64>(answerBy.remainingTime(), 1))))
            return false;
    }
    return socket.readLine(64) == kAnswer;
}

} // namespace platform
