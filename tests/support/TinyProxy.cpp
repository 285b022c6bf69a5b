#include "support/TinyProxy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace testsupport {

namespace {

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

bool TinyProxy::available()
{
    return QFileInfo(QString::fromLatin1(Program)).isExecutable();
}

TinyProxy::TinyProxy(const QString& user, const QString& password)
{
    if (!available()) {
        m_error = QStringLiteral("tinyproxy is not installed");
        return;
    }
    m_port = freeLoopbackPort();
    const QString conf = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    const QString logFile = m_dir.filePath(QStringLiteral("tinyproxy.log"));
    QByteArray text;
    // tinyproxy will not keep running as root; it drops to an unprivileged user then.
    if (::geteuid() == 0)
        text += "User nobody\nGroup nogroup\n";
    text += "Port " + QByteArray::number(m_port) + "\n";
    text += "Listen 127.0.0.1\n";
    text += "Timeout 30\n";
    text += "LogFile \"" + QFile::encodeName(logFile) + "\"\n";
    text += "LogLevel Info\n";
    text += "MaxClients 50\n";
    text += "Allow 127.0.0.1\n";
    text += "ViaProxyName \"tinyproxy\"\n";
    if (!user.isEmpty())
        text += "BasicAuth " + user.toUtf8() + ' ' + password.toUtf8() + "\n";
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        m_error = QStringLiteral("cannot write the proxy's configuration");
        return;
    }
    file.close();
    // The unprivileged proxy must read its configuration and append to its log here;
    // nobody else may list or change the folder.
    QFile log(logFile);
    log.open(QIODevice::WriteOnly);
    log.close();
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner | QFileDevice::ExeOther);
    QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QFile::setPermissions(logFile,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther);

    m_process.setProgram(QString::fromLatin1(Program));
    m_process.setArguments({QStringLiteral("-d"), QStringLiteral("-c"), conf});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(3000)) {
        m_error = QStringLiteral("tinyproxy did not start: ") + m_process.errorString();
        return;
    }
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("tinyproxy stopped: ") + QString::fromLocal8Bit(m_process.readAll());
            return;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(200))
            return;
        QThread::msleep(20);
    }
    m_error = QStringLiteral("tinyproxy does not accept connections");
}

TinyProxy::~TinyProxy()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

bool TinyProxy::isRunning() const
{
    return m_error.isEmpty() && m_process.state() == QProcess::Running;
}

QString TinyProxy::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("tinyproxy.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace testsupport
