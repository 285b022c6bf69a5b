/*
 * Tests SmtpSender end to end against local SMTP server processes started by MailServer, and
 * through TinyProxy where a proxy is needed, checking the outcome code and text, the error
 * signals, what the server logged and stored, and the log kept by TestEnv. initTestCase runs first
 * and makes the test certificate and one shared plain server. The input checks (invalidAddress,
 * headerInjection, badPorts) send to that shared server and compare its message and command counts
 * before and after, because earlier tests add to them. The other tests start their own server
 * where they need one, with MailServer::Options set for the case: STARTTLS, implicit TLS, log-in,
 * refused recipients, silence, or a long wait at the end of the message or at QUIT. Most sends go
 * through sendAndWait and are judged from its SendOutcome; the timing tests add WaitWatch, and the
 * cancel and delete tests drive sendMail, cancel and destruction by hand and count the signals
 * afterwards.
 */
#include "MailTestSupport.h"
#include "reports/SmtpSender.h"
#include "support/MailServer.h"
#include "support/TestEnv.h"
#include "support/TinyProxy.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace mailtest;
using testsupport::MailServer;
using testsupport::TestCertificate;
using testsupport::TestEnv;
using testsupport::TinyProxy;

namespace {

// The one password the servers and the proxy expect. The wrong-password rows are built from it, so
// the checks that it never shows in the outcome text or the log cover those rows too.
const QString kPassword = QStringLiteral("S3cret-pw");

// True once the server has logged an EHLO in either of the two spellings it uses, the second being
// the one logged inside TLS. authenticationNeedsTls uses it to show that the server was reached,
// so its failure is not a failed connect.
bool connected(const MailServer& server)
{
    return server.commands().contains(QStringLiteral("EHLO")) ||
           server.commands().contains(QStringLiteral("EHLO tls"));
}

// A wait of the server's that no test sits through: a send or a stop that ends while the
// server still waits shows that the program did not wait for the server's answer.
constexpr int kServerWaitMs = 60000;

// Whether the server sits in its wait at step: the message is stored and the end of the
// message not answered yet, or QUIT is logged and not answered yet.
bool waitingAt(const MailServer& server, const QString& step)
{
    // QUIT being logged ends the message wait and starts the quit wait, so the two steps are told
    // apart by this one flag.
    const bool quit = server.commands().contains(QStringLiteral("QUIT"));
    // Any step other than "message" counts as quit. Example: with "message", one stored message
    // and no QUIT gives true; once QUIT is logged it gives false. messageCount() == 1 ties the
    // check to a server's first message, which fits the fresh server each timing test starts.
    return step == u"message" ? server.messageCount() == 1 && !quit : quit;
}

// Looks, from this thread's event loop, for the server sitting in its wait at each of the
// steps while the send is still under way. A thread held by the exchange could look only
// once the send had ended, and would see none of them.
class WaitWatch
{
public:
    // The server is captured by reference in the timer slot, so it must outlive the watch. Steps
    // are copied, so the caller's list may be a temporary.
    WaitWatch(const MailServer& server, const SmtpSender& sender, const QStringList& steps)
    {
        // Using m_timer as the context object drops these connections when the watch is destroyed.
        // sendMailError also ends the watch, so after a refusal the later steps are no longer
        // looked for, even though completed has not come yet.
        QObject::connect(&sender, &SmtpSender::completed, &m_timer, [this] { m_ended = true; });
        QObject::connect(&sender, &SmtpSender::sendMailError, &m_timer, [this] { m_ended = true; });
        // No context object is given: the timer itself is the sender, so the slot cannot outlive
        // the watch.
        QObject::connect(&m_timer, &QTimer::timeout, [this, &server, steps] {
            for (const QString& step : steps) {
                // A step is recorded at most once, and only while no end signal has come. A wait
                // seen only after the send had ended is not recorded, so seen() lists only waits
                // during which this event loop was still running.
                if (!m_ended && !m_seen.contains(step) && waitingAt(server, step))
                    m_seen.append(step);
            }
        });
        // Polls every 20 ms. A 2000 ms server wait gives about 100 chances to see it, and nothing
        // is seen unless the caller spins the event loop, as sendAndWait or qWait do.
        m_timer.start(20);
    }
    // Steps appear in the order first seen, so callers comparing with a list also check order,
    // e.g. message before quit.
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    // Set by the first completed or sendMailError and never cleared; one watch covers one send.
    bool m_ended = false;
    // The steps seen in a wait so far, without duplicates.
    QStringList m_seen;
};

// The server's slow step, as table data.
MailServer::Options slowAt(const QString& step, int ms)
{
    // Exactly one delay is set and the rest stay at their defaults. Example: slowAt("quit", 60000)
    // sets only delayQuitMs to 60000, and any step name other than "message" lands there.
    MailServer::Options options;
    if (step == u"message")
        options.delayDataMs = ms;
    else
        options.delayQuitMs = ms;
    return options;
}

} // namespace

// Qt Test runs the private slots in declaration order, initTestCase first; each slot named with
// _data feeds rows to the slot of the same name.
class TestMailTransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void plainAndCopies();
    void startTls_data();
    void startTls();
    void tlsFromTheStart();
    void authentication_data();
    void authentication();
    void authenticationNeedsTls();
    void proxy_data();
    void proxy();
    void serverDown();
    void silentServer();
    void refusedRecipient();
    void refusalNamesTheServerCodeOnce();
    void invalidAddress_data();
    void invalidAddress();
    void headerInjection_data();
    void headerInjection();
    void badPorts_data();
    void badPorts();
    void attachmentNameStaysParameter();
    void cancelMidSend();
    void deleteMidSend();
    void secondSendRefused();
    void staysResponsiveWhileServerWaits();
    void slowStep_data();
    void slowStep();
    void failureToldWithinStallLimit_data();
    void failureToldWithinStallLimit();
    void stopWhileServerWaits_data();
    void stopWhileServerWaits();

private:
    // One plain server for the cases that must not reach it.
    std::unique_ptr<MailServer> m_shared;
    // Holds the certificate files. Declared before m_cert, so it is destroyed after it and the
    // files stay in place while m_cert exists.
    QTemporaryDir m_certDir;
    // Certificate and key paths handed to the TLS servers. A sender trusts them only through
    // setExtraCaFile.
    std::unique_ptr<TestCertificate> m_cert;
};

void TestMailTransport::initTestCase()
{
    // A skip in initTestCase skips every test in the class, since all of them need a server or the
    // certificate.
    if (!MailServer::available())
        QSKIP("python3-aiosmtpd is not installed");
    m_cert = std::make_unique<TestCertificate>(m_certDir.path());
    // An empty error text is how TestCertificate reports success.
    QVERIFY2(m_cert->error.isEmpty(), qPrintable(m_cert->error));
    m_shared = std::make_unique<MailServer>();
    // Checked once here; the shared server is not restarted, and tests that use it only read its
    // counts.
    QVERIFY2(m_shared->isRunning(), qPrintable(m_shared->error()));
}

// One send with a Cc list split by a semicolon and holding a quoted display name that contains a
// comma. The envelope must carry the To address and both Cc addresses in that order, and the Cc
// header must come back joined by ", " with the quoted name kept whole.
void TestMailTransport::plainAndCopies()
{
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    sender.message().setCc(QStringLiteral("carl@example.com; \"Dee, D\" <dee@example.com>"));
    address(sender, server);
    const SendOutcome outcome = sendAndWait(sender);
    QVERIFY(!outcome.raisedInsideCall);
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code, 0);
    QCOMPARE(outcome.text, QString());
    QCOMPARE(server.messageCount(), 1);
    QCOMPARE(server.envelope(0).value("mail_from").toString(), QStringLiteral("ann@example.com"));
    QCOMPARE(server.envelope(0).value("rcpt_tos").toArray().toVariantList(),
             (QVariantList{"bob@example.com", "carl@example.com", "dee@example.com"}));
    const QJsonObject mail = MailServer::parse(server.messageFile(0));
    QCOMPARE(headerOf(mail, "Cc"), QStringLiteral("carl@example.com, \"Dee, D\" <dee@example.com>"));
    // After completion the sender must no longer report a send under way.
    QVERIFY(!sender.sending());
}

void TestMailTransport::startTls_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("trusted") << true;
    QTest::newRow("untrusted") << false;
}

// Both rows use a STARTTLS server with the test certificate; only the trusted row adds the
// certificate as an extra CA.
void TestMailTransport::startTls()
{
    QFETCH(bool, trusted);
    TestEnv env;
    MailServer::Options options;
    options.startTls = true;
    options.certificate = m_cert->certificate;
    options.key = m_cert->key;
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    if (trusted)
        sender.setExtraCaFile(m_cert->certificate);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    // STARTTLS is expected in both rows, so the untrusted row fails after the upgrade starts, not
    // by skipping TLS.
    QVERIFY(server.commands().contains(QStringLiteral("STARTTLS")));
    if (trusted) {
        QCOMPARE(outcome.code, 0);
        QCOMPARE(server.messageCount(), 1);
        // The server logs commands received inside TLS with a " tls" suffix, so this shows the
        // mail went out after the upgrade.
        QVERIFY(server.commands().contains(QStringLiteral("MAIL tls")));
    } else {
        QVERIFY(outcome.code != 0);
        QVERIFY2(outcome.text.startsWith(QStringLiteral("Error on Connect: ")), qPrintable(outcome.text));
        // Connect failures end with the server's host, here always 127.0.0.1.
        QVERIFY(outcome.text.endsWith(QStringLiteral(" server: 127.0.0.1")));
        QCOMPARE(server.messageCount(), 0);
        // Joining the log and searching as text catches MAIL in either spelling, plain or with the
        // TLS suffix.
        QVERIFY(!server.commands().join(u' ').contains(QStringLiteral("MAIL")));
    }
}

// The server speaks TLS from its first byte on port 465; the test is skipped rather than failed
// when that port is taken.
void TestMailTransport::tlsFromTheStart()
{
    TestEnv env;
    MailServer::Options options;
    options.implicitTls = true;
    options.certificate = m_cert->certificate;
    options.key = m_cert->key;
    options.port = 465;
    MailServer server(options);
    if (!server.isRunning())
        QSKIP("port 465 of 127.0.0.1 is not free");
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    sender.setExtraCaFile(m_cert->certificate);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code, 0);
    QCOMPARE(server.messageCount(), 1);
    // No STARTTLS may appear, since the link is encrypted before any command.
    QVERIFY(!server.commands().contains(QStringLiteral("STARTTLS")));
}

void TestMailTransport::authentication_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << kPassword << true;
    // The wrong password contains the right one, so the leak checks in authentication cover it
    // too.
    QTest::newRow("wrong") << QStringLiteral("wrong-%1").arg(kPassword) << false;
}

// Log-in over STARTTLS as user "ann"; the row decides whether the password matches the server's.
void TestMailTransport::authentication()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    TestEnv env;
    MailServer::Options options;
    options.startTls = true;
    options.certificate = m_cert->certificate;
    options.key = m_cert->key;
    options.user = QStringLiteral("ann");
    options.password = kPassword;
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    sender.setExtraCaFile(m_cert->certificate);
    sender.setAuthentication(true);
    sender.setUserName(QStringLiteral("ann"));
    sender.setPassword(password);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    // AUTH is logged with the TLS suffix in both rows: the credentials went out only inside TLS.
    QVERIFY(server.commands().contains(QStringLiteral("AUTH tls")));
    // Success of the send must follow the row's expectation exactly, and the message count must
    // match it.
    QCOMPARE(outcome.code == 0, accepted);
    QCOMPARE(server.messageCount(), accepted ? 1 : 0);
    if (!accepted)
        QVERIFY2(outcome.text.startsWith(QStringLiteral("Error on Connect: ")), qPrintable(outcome.text));
    QVERIFY(!outcome.text.contains(kPassword));
    // Neither the outcome text nor anything TestEnv logged may contain the password, for the right
    // or the wrong one.
    QVERIFY(!env.log().contains(kPassword));
}

// The server requires a log-in but offers no TLS; the sender is told to authenticate, so it must
// give up rather than send the credentials in clear.
void TestMailTransport::authenticationNeedsTls()
{
    TestEnv env;
    MailServer::Options options;
    options.user = QStringLiteral("ann");
    options.password = kPassword;
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    sender.setAuthentication(true);
    sender.setUserName(QStringLiteral("ann"));
    sender.setPassword(kPassword);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    QVERIFY(outcome.code != 0);
    QVERIFY2(outcome.text.startsWith(QStringLiteral("Error on Connect: ")), qPrintable(outcome.text));
    QVERIFY(connected(server));
    // The log-in never went out in clear.
    QVERIFY(!server.commands().join(u' ').contains(QStringLiteral("AUTH")));
    QCOMPARE(server.messageCount(), 0);
}

void TestMailTransport::proxy_data()
{
    // proxyUser empty starts a proxy with no log-in; otherwise the proxy expects that user with
    // kPassword.
    QTest::addColumn<QString>("proxyUser");
    // givenUser and givenPassword go through setUserName and setPassword with setAuthentication
    // left unset; the rows expect them to be the proxy log-in.
    QTest::addColumn<QString>("givenUser");
    QTest::addColumn<QString>("givenPassword");
    QTest::addColumn<bool>("sent");
    QTest::newRow("open proxy") << ""
                                << ""
                                << "" << true;
    QTest::newRow("log-in") << "ann"
                            << "ann" << kPassword << true;
    QTest::newRow("wrong log-in") << "ann"
                                  << "ann"
                                  << "nope" << false;
    QTest::newRow("no log-in") << "ann"
                               << ""
                               << "" << false;
}

// Each row sends through TinyProxy to a fresh plain server; the log-in rows pass or fail depending
// on the credentials the sender gives the proxy.
void TestMailTransport::proxy()
{
    QFETCH(QString, proxyUser);
    QFETCH(QString, givenUser);
    QFETCH(QString, givenPassword);
    QFETCH(bool, sent);
    if (!TinyProxy::available())
        QSKIP("tinyproxy is not installed");
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    // The proxy gets a password only when it has a user.
    TinyProxy proxy(proxyUser, proxyUser.isEmpty() ? QString() : kPassword);
    QVERIFY2(proxy.isRunning(), qPrintable(proxy.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    sender.setProxy(QStringLiteral("127.0.0.1"));
    // The proxy port is passed as text, like the server port.
    sender.setProxyPort(QString::number(proxy.port()));
    sender.setUserName(givenUser);
    sender.setPassword(givenPassword);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code == 0, sent);
    QCOMPARE(server.messageCount(), sent ? 1 : 0);
    // CONNECT is logged in every row, so even the refused rows went through the proxy.
    QVERIFY(proxy.log().contains(QStringLiteral("CONNECT")));
    if (!sent)
        QVERIFY2(outcome.text.startsWith(QStringLiteral("Error on Connect: ")), qPrintable(outcome.text));
    QVERIFY(!outcome.text.contains(kPassword));
    // The proxy credentials must not leak into the outcome text or the log.
    QVERIFY(!env.log().contains(kPassword));
}

void TestMailTransport::serverDown()
{
    TestEnv env;
    // Filled from a listener bound to port 0, which lets the system pick a free port.
    quint16 port = 0;
    {
        // The probe is closed at the end of this block, so nothing listens on the port when the
        // sender tries it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    SmtpSender sender;
    fill(sender.message());
    sender.setHost(QStringLiteral("127.0.0.1"));
    sender.setPort(QString::number(port));
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code, 7); // could not connect
    // Connect failures keep the "Error on Connect: " prefix and end with the host.
    QVERIFY2(outcome.text.startsWith(QStringLiteral("Error on Connect: ")), qPrintable(outcome.text));
    QVERIFY(outcome.text.endsWith(QStringLiteral(" server: 127.0.0.1")));
}

void TestMailTransport::silentServer()
{
    TestEnv env;
    MailServer::Options options;
    options.silent = true;
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    // 700 ms stall limit, so the timeout comes long before sendAndWait's 30000 limit.
    sender.setStallTimeout(700);
    // The server never greets: only the stall limit set here ends the send, well before
    // the default one (60 s) would.
    const SendOutcome outcome = sendAndWait(sender, 30000);
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code, 28); // timed out
    QVERIFY2(outcome.text.startsWith(QStringLiteral("Error on Connect: ")), qPrintable(outcome.text));
}

// The only recipient is refused. The refusal comes as one sendMailError entry in outcome.errors,
// while completed still reports 0 and no message is stored.
void TestMailTransport::refusedRecipient()
{
    TestEnv env;
    MailServer::Options options;
    options.refuse = {QStringLiteral("bad@example.com")};
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    sender.message().setToRecipient(QStringLiteral("bad@example.com"));
    address(sender, server);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.errors.size(), 1);
    // Each entry is a (code, text) pair; the refusal code must be non-zero.
    QVERIFY(outcome.errors.first().first != 0);
    const QString text = outcome.errors.first().second;
    // Recipient refusals name the step and the refused address in angle brackets before the
    // server's reply.
    QVERIFY2(text.startsWith(QStringLiteral("Error on SendMail <bad@example.com>: ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Recipient address rejected")), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral(" server: 127.0.0.1")));
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code, 0);
    QCOMPARE(server.messageCount(), 0);
}

// The text of a refusal is curl's step and the server's reply, the reply's code once.
void TestMailTransport::refusalNamesTheServerCodeOnce()
{
    TestEnv env;
    MailServer::Options options;
    options.refuse = {QStringLiteral("bad@example.com")};
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    sender.message().setToRecipient(QStringLiteral("bad@example.com"));
    address(sender, server);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.errors.size(), 1);
    const QString text = outcome.errors.first().second;
    // The server's reply must appear whole: code, enhanced status, address and reason, then "
    // server: ".
    QVERIFY2(
        text.contains(QStringLiteral(": 550 5.1.1 <bad@example.com>: Recipient address rejected server: ")),
        qPrintable(text));
    // Counting over the whole text fails if any prefix repeats the reply code.
    QVERIFY2(text.count(QStringLiteral("550")) == 1, qPrintable(text));
}

void TestMailTransport::invalidAddress_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<bool>("valid");
    // The rows draw the line at two characters before the at sign: "ab@x" is accepted, "a@x", "@x"
    // and "ax" are not.
    QTest::newRow("two before the at sign") << "ab@x" << true;
    QTest::newRow("one before it") << "a@x" << false;
    QTest::newRow("none before it") << "@x" << false;
    QTest::newRow("no at sign") << "ax" << false;
}

// Runs against the shared server, so the counts are taken first and later compared as differences.
void TestMailTransport::invalidAddress()
{
    QFETCH(QString, recipient);
    QFETCH(bool, valid);
    TestEnv env;
    const MailServer& server = *m_shared;
    const int messages = server.messageCount();
    const qsizetype commands = server.commands().size();
    SmtpSender sender;
    fill(sender.message());
    sender.message().setToRecipient(recipient);
    address(sender, server);
    const SendOutcome outcome = sendAndWait(sender);
    QVERIFY(!outcome.raisedInsideCall);
    QCOMPARE(outcome.completed, 1);
    if (valid) {
        QCOMPARE(outcome.code, 0);
        // A valid address reaches the shared server and adds exactly one message.
        QCOMPARE(server.messageCount(), messages + 1);
    } else {
        QCOMPARE(outcome.code, 30003);
        // Rejected addresses are reported with the address as given.
        QCOMPARE(outcome.text, QStringLiteral("Invalid email address: ") + recipient);
        // An unchanged command count shows the sender never connected.
        QCOMPARE(server.commands().size(), commands); // never connected
    }
}

void TestMailTransport::headerInjection_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // Five fields times four endings make 20 rows; each value starts as a valid address and then
    // adds CR LF, LF, CR, or a trailing NUL.
    for (const char* field : {"From", "To", "CC", "Subject", "Reply-To"}) {
        QTest::addRow("%s CR LF", field)
            << QString::fromLatin1(field) << QStringLiteral("xy@example.com\r\nBcc: e@x.com");
        QTest::addRow("%s LF", field)
            << QString::fromLatin1(field) << QStringLiteral("xy@example.com\nBcc: e@x.com");
        QTest::addRow("%s CR", field)
            << QString::fromLatin1(field) << QStringLiteral("xy@example.com\rBcc: e@x.com");
        QTest::addRow("%s NUL", field)
            << QString::fromLatin1(field) << QStringLiteral("xy@example.com") + QChar(0);
    }
}

// Each bad value must be caught before connecting, with a fixed code and a text naming the field.
void TestMailTransport::headerInjection()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    TestEnv env;
    const MailServer& server = *m_shared;
    const qsizetype commands = server.commands().size();
    SmtpSender sender;
    fill(sender.message());
    MailMessage& m = sender.message();
    // The last branch takes every field not matched before it, here Reply-To; "CC" is spelled as
    // in the rows.
    if (field == u"From")
        m.setFrom(value);
    else if (field == u"To")
        m.setToRecipient(value);
    else if (field == u"CC")
        m.setCc(value);
    else if (field == u"Subject")
        m.setSubject(value);
    else
        m.setReplyTo(value);
    address(sender, server);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code, 30004);
    QCOMPARE(outcome.text,
             QStringLiteral("SendMail_Error: Line break or NUL in %1 SMTP Server: 127.0.0.1 Port: %2")
                 .arg(field)
                 .arg(server.port()));
    QVERIFY(env.log().contains(
        QStringLiteral("SendMail_Error: Line break or NUL in %1SMTP Server: ").arg(field)));
    // Same command count as before: the check happens before any connection.
    QCOMPARE(server.commands().size(), commands); // never connected
}

void TestMailTransport::badPorts_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("proxyPort");
    QTest::addColumn<QString>("description");
    // Each row gives the port, proxy host and proxy port as text, and the description expected in
    // the error; an empty description means the send must succeed.
    QTest::newRow("port not a number") << "abc"
                                       << ""
                                       << ""
                                       << "Type mismatch";
    QTest::newRow("empty port") << ""
                                << ""
                                << ""
                                << "Type mismatch";
    QTest::newRow("port 0") << "0"
                            << ""
                            << ""
                            << "Invalid property value";
    QTest::newRow("port 70000") << "70000"
                                << ""
                                << ""
                                << "Invalid property value";
    QTest::newRow("proxy port not a number") << "25"
                                             << "127.0.0.1"
                                             << "x"
                                             << "Type mismatch";
    // A proxy port is read only when a proxy host is set, so "x" here is not an error.
    QTest::newRow("proxy port ignored without proxy") << "25"
                                                      << ""
                                                      << "x"
                                                      << "";
}

void TestMailTransport::badPorts()
{
    QFETCH(QString, port);
    QFETCH(QString, proxy);
    QFETCH(QString, proxyPort);
    QFETCH(QString, description);
    TestEnv env;
    const MailServer& server = *m_shared;
    SmtpSender sender;
    fill(sender.message());
    sender.setHost(QStringLiteral("127.0.0.1"));
    // For the success row the port column is not used: the shared server's real port is sent
    // instead, so the send can reach it.
    sender.setPort(description.isEmpty() ? QString::number(server.port()) : port);
    sender.setProxy(proxy);
    sender.setProxyPort(proxyPort);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    if (description.isEmpty()) {
        QCOMPARE(outcome.code, 0);
        // The success row has nothing more to check.
        return;
    }
    QCOMPARE(outcome.code, 30004);
    QCOMPARE(outcome.text,
             QStringLiteral("SendMail_Error: %1 SMTP Server: 127.0.0.1 Port: %2").arg(description, port));
    QVERIFY(env.log().contains(
        QStringLiteral("SendMail_Error: %1SMTP Server: 127.0.0.1 Port: %2\r\n").arg(description, port)));
}

// The attachment's file name holds a quote, CR LF and a Bcc header. It must stay part of the file
// name, not break out into headers or recipients.
void TestMailTransport::attachmentNameStaysParameter()
{
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    // The file is created on disk under this exact name.
    const QString name = QStringLiteral("a\"\r\nBcc: x.txt");
    TestEnv::writeFile(env.path(name), "hostile");
    SmtpSender sender;
    fill(sender.message());
    sender.message().setAttachments(QStringList{env.path(name)});
    address(sender, server);
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.code, 0);
    const QJsonObject mail = MailServer::parse(server.messageFile(0));
    QCOMPARE(headerOf(mail, "Bcc"), QString());
    // Part {1} is the one the test reads as the attachment; it must not gain a Bcc header either.
    QCOMPARE(headerOf(part(mail, {1}), "Bcc"), QString());
    QCOMPARE(part(mail, {1}).value("filename").toString(), name);
    QCOMPARE(partBytes(part(mail, {1})), QByteArray("hostile"));
    // One envelope recipient: the injected Bcc added no address.
    QCOMPARE(server.envelope(0).value("rcpt_tos").toArray().size(), 1);
}

// The server never greets, so the send hangs until the 400 ms stall limit; the test cancels inside
// that window and checks that exactly one completion comes.
void TestMailTransport::cancelMidSend()
{
    TestEnv env;
    MailServer::Options options;
    options.silent = true;
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    sender.setStallTimeout(400);
    QSignalSpy done(&sender, &SmtpSender::completed);
    QSignalSpy refused(&sender, &SmtpSender::sendMailError);
    // Cancelling with no send under way must raise nothing; the final counts prove it.
    sender.cancel(); // nothing runs yet
    sender.sendMail();
    QTest::qWait(100);
    // After 100 ms against a silent server the send is still under way.
    QVERIFY(sender.sending());
    sender.cancel();
    // The cancel is reported later from the event loop, not inside the cancel call.
    QCOMPARE(done.count(), 0); // raised from the event loop
    // A second cancel while the first is still pending must not add a second completion.
    sender.cancel();
    QVERIFY(done.wait(30000));
    // Past the stall limit: the stopped exchange raises nothing more.
    QTest::qWait(800);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toInt(), 30006);
    QCOMPARE(done.first().at(1).toString(), QStringLiteral("Stop, cancel by user."));
    // A cancel is reported only through completed, never as a send error.
    QCOMPARE(refused.count(), 0);
    // Cancelling after the end is again a no-op.
    sender.cancel();
    QTest::qWait(50);
    QCOMPARE(done.count(), 1);
}

// Two rounds: a silent server with the send given 100 ms to start, and a normal server with the
// sender deleted right after sendMail. Neither may emit anything after deletion.
void TestMailTransport::deleteMidSend()
{
    TestEnv env;
    int events = 0;
    for (const bool silent : {true, false}) {
        MailServer::Options options;
        options.silent = silent;
        MailServer server(options);
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        auto* sender = new SmtpSender;
        fill(sender->message());
        address(*sender, server);
        sender->setStallTimeout(300);
        // The lambdas capture events by reference; they can only run while sender exists, and
        // deletion drops the connections.
        connect(sender, &SmtpSender::completed, this, [&] { ++events; });
        connect(sender, &SmtpSender::sendMailError, this, [&] { ++events; });
        sender->sendMail();
        QTest::qWait(silent ? 100 : 0);
        delete sender;
        // Twice the 300 ms stall limit, so any late signal from the deleted sender would have
        // arrived.
        QTest::qWait(600);
    }
    QCOMPARE(events, 0);
}

// A second sendMail while the first runs is refused through the log and emits nothing; the first
// goes on alone.
void TestMailTransport::secondSendRefused()
{
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    QSignalSpy done(&sender, &SmtpSender::completed);
    sender.sendMail();
    sender.sendMail();
    QVERIFY(done.wait(20000));
    // Extra time to catch a second completion that would have come late.
    QTest::qWait(200);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toInt(), 0);
    QCOMPARE(server.messageCount(), 1);
    QVERIFY(env.log().contains(QStringLiteral("SendMail_Error: a send is already under way")));
    // Once ended, the same sender sends again.
    QCOMPARE(sendAndWait(sender).code, 0);
    QCOMPARE(server.messageCount(), 2);
}

// The server waits 2000 ms at the end of the message and again at QUIT. The send must last through
// both while this thread's event loop keeps running.
void TestMailTransport::staysResponsiveWhileServerWaits()
{
    TestEnv env;
    MailServer::Options options;
    options.delayDataMs = 2000;
    options.delayQuitMs = 2000;
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    QElapsedTimer clock;
    clock.start();
    // Built before the send, so its timer runs during sendAndWait.
    const WaitWatch watch(server, sender, {QStringLiteral("message"), QStringLiteral("quit")});
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code, 0);
    QCOMPARE(server.messageCount(), 1);
    // Both of the server's waits passed during the send...
    QVERIFY(clock.elapsed() >= 4000);
    // ...and this thread went on answering events through each of them.
    QCOMPARE(watch.seen(), QStringList({QStringLiteral("message"), QStringLiteral("quit")}));
}

void TestMailTransport::slowStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("refused");
    // No reply to the message: it may not have arrived, so the send failed.
    QTest::newRow("end of message") << "message" << true;
    // The message was accepted; a slow good-bye does not undo that.
    QTest::newRow("QUIT") << "quit" << false;
}

// The server waits 60 s at the step while the stall limit is 2000 ms. The send must end through
// the stall limit, and only a wait at the message is a failure.
void TestMailTransport::slowStep()
{
    QFETCH(QString, step);
    QFETCH(bool, refused);
    TestEnv env;
    MailServer server(slowAt(step, kServerWaitMs));
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    sender.setStallTimeout(2000);
    QElapsedTimer clock;
    clock.start();
    const WaitWatch watch(server, sender, {step});
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    // completed reports 0 in both rows; any failure comes only through outcome.errors.
    QCOMPARE(outcome.code, 0);
    // The stall limit ended the wait, not the server's answer; this thread answered
    // events all along.
    QVERIFY2(clock.elapsed() < kServerWaitMs, qPrintable(QString::number(clock.elapsed())));
    // The wait was seen while the send was still running, so this thread was never blocked.
    QCOMPARE(watch.seen(), QStringList{step});
    QCOMPARE(outcome.errors.size(), refused ? 1 : 0);
    if (refused) {
        // Code 28 is the stall timeout here too.
        QCOMPARE(outcome.errors.first().first, 28); // timed out
        QVERIFY2(
            outcome.errors.first().second.startsWith(QStringLiteral("Error on SendMail <bob@example.com>: ")),
            qPrintable(outcome.errors.first().second));
    }
}

void TestMailTransport::failureToldWithinStallLimit_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("refuse");
    // How many stall limits pass before the failure is told.
    QTest::addColumn<int>("stalls");
    // The answer to the message never comes: one stall limit, then the failure.
    QTest::newRow("silent after the message") << "message" << false << 1;
    // The recipient is refused, QUIT is never answered: the refusal is the failure.
    QTest::newRow("refusal, silent at QUIT") << "quit" << true << 0;
}

// A failed send says so when the failure is known: after a failure the answer to QUIT is
// not waited for, so that a silent server does not double the time to the message.
void TestMailTransport::failureToldWithinStallLimit()
{
    // The failure time is read from the first sendMailError and must fall between stalls and
    // stalls+1 stall limits.
    QFETCH(QString, step);
    QFETCH(bool, refuse);
    QFETCH(int, stalls);
    TestEnv env;
    MailServer::Options options = slowAt(step, kServerWaitMs);
    if (refuse)
        options.refuse = QStringList{QStringLiteral("bob@example.com")};
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    SmtpSender sender;
    fill(sender.message());
    address(sender, server);
    const int stallMs = 2000;
    sender.setStallTimeout(stallMs);
    QElapsedTimer clock;
    // Stays -1 if no error comes, which then fails the lower bound check.
    qint64 failedAt = -1;
    // The slot is connected before the clock starts and the send begins, so no early error is
    // missed.
    connect(&sender, &SmtpSender::sendMailError, this, [&] { failedAt = clock.elapsed(); });
    clock.start();
    const SendOutcome outcome = sendAndWait(sender);
    QCOMPARE(outcome.completed, 1);
    QCOMPARE(outcome.code, 0);
    QCOMPARE(outcome.errors.size(), 1);
    // The refusal row and the silent-message row expect different error codes.
    QCOMPARE(outcome.errors.first().first, refuse ? 55 : 28);
    // With stallMs 2000: the silent message row needs 2000 <= failedAt < 4000, the refusal row 0
    // <= failedAt < 2000.
    QVERIFY2(failedAt >= qint64(stalls) * stallMs, qPrintable(QString::number(failedAt)));
    QVERIFY2(
        failedAt < qint64(stalls + 1) * stallMs,
        qPrintable(QStringLiteral("failure told after %1 ms, stall limit %2 ms").arg(failedAt).arg(stallMs)));
    // The good-bye still went out (a server held in its wait for the message reads it only
    // after that wait).
    if (refuse)
        QTRY_VERIFY(server.commands().contains(QStringLiteral("QUIT")));
}

void TestMailTransport::stopWhileServerWaits_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("destroy");
    // Two steps times cancel or delete give four rows.
    for (const char* step : {"message", "quit"}) {
        QTest::addRow("cancel at %s", step) << QString::fromLatin1(step) << false;
        QTest::addRow("delete at %s", step) << QString::fromLatin1(step) << true;
    }
}

// The send is stopped while the server sits in its 60 s wait. A stop by cancel must report
// Cancelled once and leave the sender able to send at once; a stop by deletion must return fast
// and emit nothing.
void TestMailTransport::stopWhileServerWaits()
{
    QFETCH(QString, step);
    QFETCH(bool, destroy);
    TestEnv env;
    MailServer server(slowAt(step, kServerWaitMs));
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    // Held in unique_ptr so that reset() destroys it mid-send.
    auto sender = std::make_unique<SmtpSender>();
    fill(sender->message());
    address(*sender, server);
    QList<int> events;
    // Completion codes are kept as they are and error codes negated, so one list keeps both the
    // order and the kind of every signal.
    connect(sender.get(), &SmtpSender::completed, this, [&](int code) { events.append(code); });
    connect(sender.get(), &SmtpSender::sendMailError, this, [&](int code) { events.append(-code); });
    sender->sendMail();
    // Up to 30 s to reach the server's wait at the chosen step.
    QTRY_VERIFY_WITH_TIMEOUT(waitingAt(server, step), 30000);
    QTest::qWait(100); // well inside curl's wait for the reply
    QElapsedTimer clock;
    clock.start();
    if (destroy) {
        // Destroying the sender during the wait must not block until the server answers.
        sender.reset();
        // The worker thread ended at once, not with the server's reply.
        QVERIFY2(clock.elapsed() < kServerWaitMs, qPrintable(QString::number(clock.elapsed())));
        // 300 ms for any signal from the destroyed sender to surface.
        QTest::qWait(300);
        QCOMPARE(events, QList<int>());
        return;
    }
    sender->cancel();
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 30000);
    // One completion carrying Cancelled, and no error signal.
    QCOMPARE(events, QList<int>{SmtpSender::Cancelled});
    QVERIFY(!sender->sending());
    // The stopped exchange raises nothing more, and the sender sends again at once.
    QTest::qWait(300);
    QCOMPARE(events.size(), 1);
    // A second server with no delays, so the reused sender's send ends quickly.
    MailServer quick;
    QVERIFY2(quick.isRunning(), qPrintable(quick.error()));
    address(*sender, quick);
    const SendOutcome again = sendAndWait(*sender);
    QCOMPARE(again.code, 0);
    QCOMPARE(quick.messageCount(), 1);
    // Neither the stop nor the second send waited for the first server's answer.
    QVERIFY2(clock.elapsed() < kServerWaitMs, qPrintable(QString::number(clock.elapsed())));
    // The Cancelled event and the second send's completion, with no error from either.
    QCOMPARE(events.size(), 2);
}

// Runs the tests with a console-only application object, no GUI.
QTEST_GUILESS_MAIN(TestMailTransport)
#include "tst_mailtransport.moc"
