/*
 * Runs tinyproxy as a child process for tests. The constructor picks a loopback port, writes a
 * configuration into its temporary folder, starts the program in the foreground and polls the port
 * until it accepts a connection. Each failure ends construction early and leaves its reason in
 * m_error, which isRunning and error report. The destructor stops a running proxy, and log reads
 * back the log file that the configuration names.
 */
#include "support/TinyProxy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

namespace {

// Listening on port 0 lets the system pick an unused port. The probe closes when it goes out of
// scope, which leaves the number for the proxy to take.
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
    text += "Port " + QByteArray::number(m_port) + "\n";
    text += "Listen 127.0.0.1\n";
    text += "Timeout 30\n";
    text += "LogFile \"" + QFile::encodeName(logFile) + "\"\n";
    text += "LogLevel Info\n";
    text += "MaxClients 50\n";
    text += "Allow 127.0.0.1\n";
    text += "ViaProxyName \"tinyproxy\"\n";
    // Only a non-empty user turns on basic authentication; the password goes in as given, even
    // when it is empty.
    if (!user.isEmpty())
        text += "BasicAuth " + user.toUtf8() + ' ' + password.toUtf8() + "\n";
    QFile file(conf);
    // A short write counts as a failure too, so the proxy never starts from a partial
    // configuration.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        m_error = QStringLiteral("cannot write the proxy's configuration");
        return;
    }
    file.close();
    m_process.setProgram(QString::fromLatin1(Program));
    // -d keeps tinyproxy in the foreground, so the process handle tracks the proxy itself. Merged
    // channels let readAll return its error output when it stops.
    m_process.setArguments({QStringLiteral("-d"), QStringLiteral("-c"), conf});
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The proxy goes with the test process, also when the test crashes.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(3000)) {
        m_error = QStringLiteral("tinyproxy did not start: ") + m_process.errorString();
        return;
    }
    // Generous: only a proxy that never listens should fail the test.
    const QDeadlineTimer deadline(30000);
    // Each round first checks that the process is alive. A proxy that exits on a bad configuration
    // then fails at once with its output, not only after the deadline.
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
    // Sends a terminate request first; kill follows only when the proxy has not exited within
    // three seconds.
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
