#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A real mail server for tests: aiosmtpd (tests/support/smtp_server.py, run by
// /usr/bin/python3) on a free port of 127.0.0.1. It stores every message it accepts, as
// received, with its envelope, and logs the commands EHLO, STARTTLS, AUTH, MAIL and QUIT (with
// " tls" when they came over TLS). Stopped when deleted (and when the test process dies).
class MailServer
{
public:
    struct Options
    {
        QString certificate; // PEM files for STARTTLS or TLS from the start
        QString key;
        bool startTls = false;
        bool implicitTls = false;
        QString user; // accepts AUTH with this log-in when not empty
        QString password;
        QStringList refuse;  // recipients it refuses
        bool silent = false; // accepts connections, never greets
        int delayDataMs = 0; // waits before answering the end of a message
        int delayQuitMs = 0; // waits before answering QUIT
        quint16 port = 0;    // 0: a free port
    };

    static constexpr const char* Python = "/usr/bin/python3";

    MailServer();
    explicit MailServer(const Options& options);
    ~MailServer();
    MailServer(const MailServer&) = delete;
    MailServer& operator=(const MailServer&) = delete;

    static bool available();
    bool isRunning() const;
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }

    // The messages stored so far, in arrival order.
    int messageCount() const;
    QString messageFile(int index) const;
    QByteArray rawMessage(int index) const;
    // {"mail_from": ..., "rcpt_tos": [...]}
    QJsonObject envelope(int index) const;
    // The logged commands, one a line.
    QStringList commands() const;

    // The message parsed by Python's email package (tests/support/mail_parse.py): the tree
    // of parts with decoded headers and bytes. An empty object when parsing failed.
    static QJsonObject parse(const QString& path);

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// A self-signed certificate for 127.0.0.1 (made by /usr/bin/openssl in folder).
struct TestCertificate
{
    explicit TestCertificate(const QString& folder);
    QString certificate;
    QString key;
    QString error; // "" when made
};

} // namespace testsupport
