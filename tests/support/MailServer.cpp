/*
 * Runs the Python SMTP script as a child process and reads back what it stores in a private
 * temporary folder. The constructor turns Options into command-line flags and starts python. It
 * then waits for the script's first stdout line, which must be the port it listens on. Any failure
 * is kept in m_error rather than thrown. The accessors read the files the script leaves in the
 * folder: <n>.eml, <n>.json and commands.log. TestCertificate runs openssl to make the PEM pair
 * that the TLS options point at.
 */
#include "support/MailServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

namespace {

// The path is a script under the test support folder, fixed at build time.
QString script(const char* name)
{
    return QStringLiteral(ZO_TEST_SUPPORT_DIR "/") + QLatin1String(name);
}

// The result is empty when the file cannot be opened, so a missing message or log reads as empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool MailServer::available()
{
    QProcess probe;
    // The check succeeds only if python imports aiosmtpd and exits normally with code 0 within 10
    // seconds.
    probe.start(QString::fromLatin1(Python), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

MailServer::MailServer() : MailServer(Options{}) {}

MailServer::MailServer(const Options& options)
{
    // The temporary folder is the script's first argument; it is where messages, envelopes and the
    // command log are stored.
    QStringList arguments{script("smtp_server.py"), m_dir.path()};
    if (options.startTls)
        arguments << QStringLiteral("--starttls") << options.certificate << options.key;
    if (options.implicitTls)
        arguments << QStringLiteral("--tls") << options.certificate << options.key;
    if (!options.user.isEmpty())
        arguments << QStringLiteral("--auth") << options.user << options.password;
    for (const QString& address : options.refuse)
        arguments << QStringLiteral("--refuse") << address;
    if (options.silent)
        arguments << QStringLiteral("--silent");
    if (options.delayDataMs > 0)
        arguments << QStringLiteral("--delay-data") << QString::number(options.delayDataMs);
    if (options.delayQuitMs > 0)
        arguments << QStringLiteral("--delay-quit") << QString::number(options.delayQuitMs);
    // With port 0, no --port flag is passed.
    if (options.port != 0)
        arguments << QStringLiteral("--port") << QString::number(options.port);
    m_process.setProgram(QString::fromLatin1(Python));
    m_process.setArguments(arguments);
    // The server goes with the test process, also when the test crashes.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return;
    }
    // Generous: python and its mail modules start slowly on a busy machine.
    const QDeadlineTimer deadline(60000);
    // The loop stops on the first complete line, after 60 seconds, or when the process is no
    // longer running.
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    bool ok = false;
    // The first line must parse as a non-zero number to count as the port. If it does not, stderr
    // goes into the error text.
    m_port = quint16(m_process.readLine().trimmed().toUInt(&ok));
    if (!ok || m_port == 0)
        m_error = QStringLiteral("the mail server did not start: ") +
                  QString::fromLocal8Bit(m_process.readAllStandardError());
}

MailServer::~MailServer()
{
    // There is nothing to stop if the process never started or has already exited.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Stdin is closed first and the process gets 3 seconds to end. Only after that is it killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

bool MailServer::isRunning() const
{
    // A process that runs but never reported a valid port still counts as not running.
    return m_error.isEmpty() && m_process.state() == QProcess::Running;
}

int MailServer::messageCount() const
{
    // Only *.eml files are counted.
    return int(QDir(m_dir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

QString MailServer::messageFile(int index) const
{
    // Indexes are 0-based but the files are numbered from 1, so index 0 is "1.eml".
    return m_dir.filePath(QString::number(index + 1) + QStringLiteral(".eml"));
}

QByteArray MailServer::rawMessage(int index) const
{
    return readAll(messageFile(index));
}

QJsonObject MailServer::envelope(int index) const
{
    // A missing or invalid envelope file gives an empty object.
    return QJsonDocument::fromJson(
               readAll(m_dir.filePath(QString::number(index + 1) + QStringLiteral(".json"))))
        .object();
}

QStringList MailServer::commands() const
{
    // Empty lines are dropped, so an absent log gives an empty list.
    return QString::fromLatin1(readAll(m_dir.filePath(QStringLiteral("commands.log"))))
        .split(u'\n', Qt::SkipEmptyParts);
}

QJsonObject MailServer::parse(const QString& path)
{
    QProcess parser;
    parser.start(QString::fromLatin1(Python), {script("mail_parse.py"), path});
    // A timeout after 20 seconds or a non-zero exit code gives an empty object.
    if (!parser.waitForFinished(20000) || parser.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
}

TestCertificate::TestCertificate(const QString& folder)
{
    // Both paths are set before openssl runs, so they are filled in even when making the
    // certificate fails.
    certificate = QDir(folder).filePath(QStringLiteral("cert.pem"));
    key = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // This makes a P-256 EC key with no passphrase (-nodes) and a certificate valid for 2 days,
    // with subject and subjectAltName both set to 127.0.0.1.
    openssl.start(
        QStringLiteral("/usr/bin/openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // The error text carries openssl's merged stdout and stderr.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0 || !QFileInfo::exists(certificate))
        error = QStringLiteral("openssl could not make a certificate: ") +
                QString::fromLocal8Bit(openssl.readAll());
}

} // namespace testsupport
