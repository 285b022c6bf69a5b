/*
 * Tests SendReportDialog, which mails a project's report pages through SmtpSender. Each test makes
 * its own TestEnv, which records message boxes, queued answers, the log and the busy cursor. When
 * mail must arrive, the test starts a local MailServer and points the SMTP preferences at it with
 * useServer. It then clicks Send and waits for the one box that ends a send. Checks compare what
 * the server received (envelope, parsed parts, raw header lines) with the dialog's controls,
 * attachmentList() and lastSender(), and with the unattended ReportMail path.
 */
#include "MailTestSupport.h"
#include "RecordingHost.h"
#include "lookup/ResultFiles.h"
#include "reports/RankingDetailsReport.h"
#include "reports/ReportFiles.h"
#include "reports/ReportMail.h"
#include "reports/SendReportDialog.h"
#include "reports/SmtpSender.h"
#include "support/MailServer.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

using namespace mailtest;
using testsupport::MailServer;
using testsupport::setPreference;
using testsupport::TestEnv;

namespace {

// Finds a control by object name; a missing one stops the run with qFatal, so callers dereference
// the result without checking.
template <typename T> T* child(QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QLineEdit* edit(QWidget& w, const char* name)
{
    return child<QLineEdit>(w, name);
}

// Project whose fields seed the dialog: recipient, subject and CC fill the edits and the report
// flags tick the boxes. Ranking details is given as the string "True" and still comes out ticked
// in loadsTexts; keyword summary is off.
Project project()
{
    Project p;
    p.setName(QStringLiteral("Acme Shop"));
    p.setReportTo(QStringLiteral("boss@example.com"));
    p.setSubject(QStringLiteral("Weekly ranking"));
    p.setCc(QStringLiteral("team@example.com"));
    p.setEngineSummaryReport(true);
    p.setKeywordSummaryReport(false);
    p.setRankingDetailReport(QStringLiteral("True"));
    p.setExcludeUnranked(true);
    return p;
}

void useServer(const MailServer& server)
{
    setPreference(QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1"));
    setPreference(QStringLiteral("SMTPPort"), QString::number(server.port()));
    setPreference(QStringLiteral("Email"), QStringLiteral("ann@example.com"));
    setPreference(QStringLiteral("ReporterName"), QStringLiteral("Ann Reporter"));
}

// Folder the dialog looks in for attachments: the reports folder plus the project name.
QString reportFolder()
{
    return QDir(ResultFiles::reportsFolder()).filePath(QStringLiteral("Acme Shop"));
}

// Clicks Send and waits for the result box.
bool sendAndWaitForBox(SendReportDialog& dialog, TestEnv& env, qsizetype boxes)
{
    QTest::mouseClick(child<QPushButton>(dialog, "sendButton"), Qt::LeftButton);
    const bool arrived = QTest::qWaitFor([&] { return env.messages().shown.size() >= boxes; }, 20000);
    // True only when exactly that many boxes arrived within 20 seconds, so an extra box, such as a
    // second result, fails the caller.
    return arrived && env.messages().shown.size() == boxes;
}

} // namespace

class TestSendReportDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loadsTexts_data();
    void loadsTexts();
    void invalidRecipient();
    void attachments_data();
    void attachments();
    void proxyRules_data();
    void proxyRules();
    void success();
    void failureThenSuccess();
    void failureAnsweredYesCloses();
    void sendingLocksTheDialog();
    void reporterNameAsOneMailbox_data();
    void reporterNameAsOneMailbox();
    void typedSender_data();
    void typedSender();
    void rankingDetailsArriveWithTheirPages();
};

void TestSendReportDialog::initTestCase()
{
    // QSKIP in initTestCase skips every test of this class when MailServer cannot run.
    if (!MailServer::available())
        QSKIP("python3-aiosmtpd is not installed");
}

void TestSendReportDialog::loadsTexts_data()
{
    // With a reporter name the From edit shows it quoted before the address in angle brackets;
    // without one, the bare address.
    QTest::addColumn<QString>("reporter");
    QTest::addColumn<QString>("from");
    QTest::newRow("with a reporter name") << "Ann Reporter"
                                          << "\"Ann Reporter\" <ann@example.com>";
    QTest::newRow("without") << ""
                             << "ann@example.com";
}

void TestSendReportDialog::loadsTexts()
{
    QFETCH(QString, reporter);
    QFETCH(QString, from);
    TestEnv env;
    setPreference(QStringLiteral("Email"), QStringLiteral("ann@example.com"));
    if (!reporter.isEmpty())
        setPreference(QStringLiteral("ReporterName"), reporter);
    // Texts are loaded when the dialog is built; it need not be shown for these checks.
    SendReportDialog dialog(project());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Send Report"));
    QCOMPARE(edit(dialog, "fromEdit")->text(), from);
    QCOMPARE(edit(dialog, "recipientEdit")->text(), QStringLiteral("boss@example.com"));
    QCOMPARE(edit(dialog, "subjectEdit")->text(), QStringLiteral("Weekly ranking"));
    QCOMPARE(edit(dialog, "ccEdit")->text(), QStringLiteral("team@example.com"));
    QCOMPARE(
        child<QPlainTextEdit>(dialog, "messageEdit")->toPlainText(),
        QStringLiteral("Your Orvanta reports have been attached. Please save all the attachment files  in to "
                       "a directory, and view your reports by opening the report menu file menu.html with "
                       "your web browser."));
    QVERIFY(child<QCheckBox>(dialog, "engineSummaryCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(dialog, "keywordSummaryCheck")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "rankingDetailsCheck")->isChecked());
    QVERIFY(child<QCheckBox>(dialog, "removeUnrankedCheck")->isChecked());
    // Neither format radio is ticked at start.
    QVERIFY(!child<QRadioButton>(dialog, "htmlFormatRadio")->isChecked());
    QVERIFY(!child<QRadioButton>(dialog, "textFormatRadio")->isChecked());
    QCOMPARE(child<QLabel>(dialog, "statusLabel")->text(), QString());
    // Captions are compared as one list, double spaces and & accelerators included.
    const QStringList captions{child<QLabel>(dialog, "fromLabel")->text(),
                               child<QLabel>(dialog, "recipientLabel")->text(),
                               child<QLabel>(dialog, "subjectLabel")->text(),
                               child<QLabel>(dialog, "ccLabel")->text(),
                               child<QLabel>(dialog, "reportTypeLabel")->text(),
                               child<QLabel>(dialog, "formatLabel")->text(),
                               child<QCheckBox>(dialog, "engineSummaryCheck")->text(),
                               child<QCheckBox>(dialog, "removeUnrankedCheck")->text(),
                               child<QPushButton>(dialog, "sendButton")->text(),
                               child<QPushButton>(dialog, "cancelButton")->text()};
    QCOMPARE(captions,
             (QStringList{"From:", "Send  to:", "Subject:", "CC:", "Select the reports you want to send",
                          "Email Report Format:", "Engine->Keyword summary report",
                          "Do not include non-ranking keywords in the report", "&Send", "&Cancel"}));
    // Only with ZO_SHOTS set: shows the dialog and saves a picture of it.
    if (qEnvironmentVariableIsSet("ZO_SHOTS")) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        dialog.grab().save(QStringLiteral("/tmp/shots/sendreport.png"));
    }
}

void TestSendReportDialog::invalidRecipient()
{
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    useServer(server);
    SendReportDialog dialog(project());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    edit(dialog, "recipientEdit")->setText(QStringLiteral("a@example.com"));
    // Focus goes to Send first, so the focus check below proves the dialog moved it back to the
    // recipient edit.
    child<QPushButton>(dialog, "sendButton")->setFocus();
    QTest::mouseClick(child<QPushButton>(dialog, "sendButton"), Qt::LeftButton);
    // The dialog refuses this recipient before sending: one box with style 64 and title Account,
    // no SmtpSender made, and not sending.
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Please enter a valid email address."));
    QCOMPARE(env.messages().shown[0].style, 64);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Account"));
    QCOMPARE(dialog.focusWidget(), edit(dialog, "recipientEdit"));
    QVERIFY(dialog.lastSender() == nullptr);
    QVERIFY(!dialog.isSending());
    // 200 ms gives any stray connection time to reach the server, which must have logged no
    // command.
    QTest::qWait(200);
    QVERIFY(server.commands().isEmpty());
    QVERIFY(dialog.isVisible());
}

void TestSendReportDialog::attachments_data()
{
    // Expected names, in order, end with an empty entry. The index page comes first and is listed
    // even when missing; a report is listed only when its box is ticked and its file exists, under
    // its on-disk name in whatever case.
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("keywordTicked");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no report written") << QStringList() << true << QStringList{"menu.html", ""};
    QTest::newRow("written, names in any case")
        << QStringList{"Menu.html", "EngineSummary.html", "keywordsummary.html", "RankingDetail.html"}
        << false << QStringList{"Menu.html", "EngineSummary.html", "RankingDetail.html", ""};
    QTest::newRow("all ticked and written")
        << QStringList{"enginesummary.html", "keywordsummary.html", "rankingdetail.html"} << true
        << QStringList{"menu.html", "enginesummary.html", "keywordsummary.html", "rankingdetail.html", ""};
}

void TestSendReportDialog::attachments()
{
    QFETCH(QStringList, present);
    QFETCH(bool, keywordTicked);
    QFETCH(QStringList, expected);
    TestEnv env;
    for (const QString& name : present)
        TestEnv::writeFile(QDir(reportFolder()).filePath(name), "<html>" + name.toUtf8() + "</html>");
    SendReportDialog dialog(project());
    child<QCheckBox>(dialog, "keywordSummaryCheck")->setChecked(keywordTicked);
    QStringList names;
    // Every non-empty path lies in the project's report folder; the empty entry is kept as an
    // empty name.
    for (const QString& path : dialog.attachmentList()) {
        if (!path.isEmpty())
            QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(reportFolder()).absoluteFilePath());
        names.append(path.isEmpty() ? QString() : QFileInfo(path).fileName());
    }
    QCOMPARE(names, expected);

    // What arrives: the files that exist, byte for byte.
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    useServer(server);
    // A second dialog with the same box states does the sending.
    SendReportDialog sending(project());
    child<QCheckBox>(sending, "keywordSummaryCheck")->setChecked(keywordTicked);
    QVERIFY(sendAndWaitForBox(sending, env, 1));
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Report has been sent successfully."));
    const QJsonObject mail = MailServer::parse(server.messageFile(0));
    QCOMPARE(mail.value("type").toString(), QStringLiteral("multipart/mixed"));
    QStringList arrived;
    const QJsonArray parts = mail.value("parts").toArray();
    // Part 0 is the message text, so attachments start at 1; each must hold exactly the bytes
    // written above.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString name = parts[i].toObject().value("filename").toString();
        arrived.append(name);
        QCOMPARE(partBytes(parts[i].toObject()), "<html>" + name.toUtf8() + "</html>");
    }
    // What should arrive is the expected list without its empty entry and without the index page
    // when it was never written. Row one: {menu.html, ""} leaves menu.html, which is absent, so
    // nothing is attached.
    QStringList existing = expected;
    existing.removeAll(QString());
    if (!present.contains(existing.first()))
        existing.removeFirst(); // the index page is offered even when missing
    QCOMPARE(arrived, existing);
}

void TestSendReportDialog::proxyRules_data()
{
    // In these rows only AccessType 2 with a named proxy host hands a proxy to the sender, and the
    // user name and stored password go with it only when a user name is set. PORT becomes the
    // closed port.
    QTest::addColumn<QString>("accessType");
    QTest::addColumn<QString>("proxyHost");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("expected"); // proxy, port, user, password
    QTest::newRow("direct, a proxy still stored") << "1"
                                                  << "127.0.0.1"
                                                  << "ann" << QStringList{"", "", "", ""};
    QTest::newRow("proxy chosen, none named") << "2"
                                              << ""
                                              << "ann" << QStringList{"", "", "", ""};
    QTest::newRow("proxy without log-in") << "2"
                                          << "127.0.0.1"
                                          << "" << QStringList{"127.0.0.1", "PORT", "", ""};
    QTest::newRow("proxy with log-in") << "2"
                                       << "127.0.0.1"
                                       << "ann" << QStringList{"127.0.0.1", "PORT", "ann", "pa55-word"};
}

void TestSendReportDialog::proxyRules()
{
    QFETCH(QString, accessType);
    QFETCH(QString, proxyHost);
    QFETCH(QString, user);
    QFETCH(QStringList, expected);
    TestEnv env;
    // Nothing listens on the proxy port: each send ends at once.
    quint16 closedPort = 0;
    {
        // Listening on port 0 gets a free port; leaving the block closes the listener, so that
        // port then refuses connections.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    setPreference(QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1"));
    setPreference(QStringLiteral("SMTPPort"), QString::number(closedPort));
    setPreference(QStringLiteral("Email"), QStringLiteral("ann@example.com"));
    // The proxy port is the same closed port as the SMTP port.
    setPreference(QStringLiteral("AccessType"), accessType);
    setPreference(QStringLiteral("Proxy"), proxyHost);
    setPreference(QStringLiteral("Port"), QString::number(closedPort));
    setPreference(QStringLiteral("Auth_Username"), user);
    testsupport::setProxyPassword(QStringLiteral("pa55-word"));
    expected.replaceInStrings(QStringLiteral("PORT"), QString::number(closedPort));
    SendReportDialog dialog(project());
    QVERIFY(sendAndWaitForBox(dialog, env, 1));
    // lastSender() keeps the sender of the last send, so its settings can be read after the
    // failure.
    const SmtpSender* sender = dialog.lastSender();
    QVERIFY(sender);
    QCOMPARE((QStringList{sender->proxy(), sender->proxyPort(), sender->userName(), sender->password()}),
             expected);
    QCOMPARE(sender->host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(sender->port(), QString::number(closedPort));
    // Connecting to the closed port fails, and that error is the single box waited for.
    QVERIFY(env.messages().shown[0].text.startsWith(QStringLiteral("Error: Error on Connect: ")));
    // The proxy password never appears in the log, whatever the row.
    QVERIFY(!env.log().contains(QStringLiteral("pa55-word")));
}

void TestSendReportDialog::success()
{
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    useServer(server);
    SendReportDialog dialog(project());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A subject of only spaces is replaced: the mail's Subject below is built from the project
    // name.
    edit(dialog, "subjectEdit")->setText(QStringLiteral("   "));
    QVERIFY(sendAndWaitForBox(dialog, env, 1));
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Report has been sent successfully."));
    QCOMPARE(env.messages().shown[0].style, 0);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Send Report"));
    // Success closes the dialog as accepted.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // After 100 ms there is still one box: nothing follows the success message.
    QTest::qWait(100);
    QCOMPARE(env.messages().shown.size(), 1);
    QVERIFY(!env.cursor().busy);

    QCOMPARE(server.messageCount(), 1);
    // The envelope sender is the bare address, and both the recipient and the CC are envelope
    // recipients.
    QCOMPARE(server.envelope(0).value("mail_from").toString(), QStringLiteral("ann@example.com"));
    QCOMPARE(server.envelope(0).value("rcpt_tos").toArray().toVariantList(),
             (QVariantList{"boss@example.com", "team@example.com"}));
    const QJsonObject mail = MailServer::parse(server.messageFile(0));
    QCOMPARE(headerOf(mail, "Subject"), QStringLiteral("Orvanta Report for Acme Shop"));
    QCOMPARE(headerOf(mail, "From"), QStringLiteral("Ann Reporter <ann@example.com>"));
    // Priority header and a plain-text first part holding the message text.
    QCOMPARE(headerOf(mail, "X-Priority"), QStringLiteral("1"));
    QCOMPARE(part(mail, {0}).value("type").toString(), QStringLiteral("text/plain"));
    QVERIFY(part(mail, {0}).value("text").toString().startsWith(QStringLiteral("Your Orvanta reports")));
}

void TestSendReportDialog::failureThenSuccess()
{
    TestEnv env;
    MailServer::Options options;
    options.refuse = {QStringLiteral("boss@example.com")};
    MailServer server(options);
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    useServer(server);
    SendReportDialog dialog(project());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Answer queued before clicking: the failure box asks whether to close and takes No from the
    // queue, which keeps the dialog open.
    env.messages().answers.enqueue(platform::mb::AnswerNo);
    QVERIFY(sendAndWaitForBox(dialog, env, 1));
    const testsupport::ShownMessage failure = env.messages().shown[0];
    // Style 36 and text ending with the SMTP server and the close question mark the failure box;
    // the style is checked as given.
    QCOMPARE(failure.style, 36);
    QCOMPARE(failure.title, QStringLiteral("Send Report"));
    QVERIFY2(failure.text.startsWith(QStringLiteral("Error: Error on SendMail <boss@example.com>: ")),
             qPrintable(failure.text));
    QVERIFY(failure.text.endsWith(QStringLiteral(
        " server: 127.0.0.1\nReport can not been sent. Do you want to close 'Send Report' screen?")));
    QVERIFY(dialog.isVisible());
    // After the failure the dialog is unlocked: both buttons enabled, status cleared, and the
    // server stored nothing.
    QVERIFY(child<QPushButton>(dialog, "sendButton")->isEnabled());
    QVERIFY(child<QPushButton>(dialog, "cancelButton")->isEnabled());
    QCOMPARE(child<QLabel>(dialog, "statusLabel")->text(), QString());
    QCOMPARE(server.messageCount(), 0);

    // A recipient the server accepts makes the second send succeed; its box is the second one and
    // the dialog closes.
    edit(dialog, "recipientEdit")->setText(QStringLiteral("chief@example.com"));
    QVERIFY(sendAndWaitForBox(dialog, env, 2));
    QCOMPARE(env.messages().shown[1].text, QStringLiteral("Report has been sent successfully."));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(server.messageCount(), 1);
    QTest::qWait(100);
    QCOMPARE(env.messages().shown.size(), 2);
}

void TestSendReportDialog::failureAnsweredYesCloses()
{
    TestEnv env;
    setPreference(QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1"));
    // A port that is not a number gives a type mismatch error naming server and port.
    setPreference(QStringLiteral("SMTPPort"), QStringLiteral("not a port"));
    setPreference(QStringLiteral("Email"), QStringLiteral("ann@example.com"));
    SendReportDialog dialog(project());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Answering Yes to the failure question closes the dialog as rejected.
    env.messages().answers.enqueue(platform::mb::AnswerYes);
    QVERIFY(sendAndWaitForBox(dialog, env, 1));
    QVERIFY(env.messages().shown[0].text.startsWith(
        QStringLiteral("Error: SendMail_Error: Type mismatch SMTP Server: 127.0.0.1 Port: not a port\n")));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestSendReportDialog::sendingLocksTheDialog()
{
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    useServer(server);
    SendReportDialog dialog(project());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Clicked without waiting, so the checks below see the dialog mid-send.
    QTest::mouseClick(child<QPushButton>(dialog, "sendButton"), Qt::LeftButton);
    // While sending, Send and Cancel are disabled, the status label asks to wait and the busy
    // cursor is on.
    QVERIFY(dialog.isSending());
    QVERIFY(!child<QPushButton>(dialog, "sendButton")->isEnabled());
    QVERIFY(!child<QPushButton>(dialog, "cancelButton")->isEnabled());
    QCOMPARE(child<QLabel>(dialog, "statusLabel")->text(),
             QStringLiteral("The program is sending email, please wait..."));
    QVERIFY(env.cursor().busy);
    // Neither Esc, the close box nor a reject closes it while the mail is on its way.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    dialog.reject();
    QVERIFY(dialog.isVisible());
    // The send ends with one box; only then is the dialog no longer sending, the cursor restored
    // and the mail stored.
    QTRY_COMPARE_WITH_TIMEOUT(env.messages().shown.size(), qsizetype(1), 20000);
    QVERIFY(!dialog.isSending());
    QVERIFY(!env.cursor().busy);
    QCOMPARE(server.messageCount(), 1);
}

void TestSendReportDialog::reporterNameAsOneMailbox_data()
{
    // Names holding characters that mean something in address syntax: commas, quotes, a semicolon,
    // a backslash, angle brackets, and letters outside ASCII.
    QTest::addColumn<QString>("name");
    QTest::newRow("comma") << QStringLiteral("Doe, Jane");
    QTest::newRow("quotes and a semicolon") << QStringLiteral("Jane \"JJ\" Doe; Sales");
    QTest::newRow("backslash") << QStringLiteral("Doe\\Jane");
    QTest::newRow("angle brackets") << QStringLiteral("Jane <Boss>");
    QTest::newRow("not ASCII, with a comma") << QStringLiteral("Müller, Jörg");
}

// Whatever the reporter's name holds, the dialog's mail and the unattended mail name the
// same one sender: that name and the address, with the bare address as envelope sender.
void TestSendReportDialog::reporterNameAsOneMailbox()
{
    QFETCH(QString, name);
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    useServer(server);
    setPreference(QStringLiteral("ReporterName"), name);
    // Checks one stored mail: envelope sender is the bare address, and the parsed From holds
    // exactly one mailbox whose display name is the whole name and whose address is the email.
    const auto checkSender = [&](int index) {
        QCOMPARE(server.envelope(index).value("mail_from").toString(), QStringLiteral("ann@example.com"));
        const QJsonObject mail = MailServer::parse(server.messageFile(index));
        const QJsonArray from = mail.value("addresses").toObject().value("From").toArray();
        QCOMPARE(from.size(), 1);
        QCOMPARE(from.at(0).toArray().at(0).toString(), name);
        QCOMPARE(from.at(0).toArray().at(1).toString(), QStringLiteral("ann@example.com"));
    };

    SendReportDialog dialog(project());
    QVERIFY(sendAndWaitForBox(dialog, env, 1));
    QCOMPARE(server.messageCount(), 1);
    checkSender(0);
    // QCOMPARE inside the lambda returns only from the lambda, so the test returns here itself
    // when a check failed.
    if (QTest::currentTestFailed())
        return;

    // The unattended path: ReportMail::fill sets up a sender from the project and the saved
    // preferences, and sendAndWait runs it; code 0 and no errors mean it was accepted.
    SmtpSender unattended;
    Preferences settings;
    settings.load();
    ReportMail::fill(unattended, project(), settings);
    const SendOutcome outcome = sendAndWait(unattended);
    QCOMPARE(outcome.code, 0);
    QVERIFY(outcome.errors.isEmpty());
    QCOMPARE(server.messageCount(), 2);
    checkSender(1);
    // One rule: the dialog proposes the very sender the unattended mail uses.
    QCOMPARE(edit(dialog, "fromEdit")->text(), unattended.message().from());
}

void TestSendReportDialog::typedSender_data()
{
    QTest::addColumn<QString>("typed");
    // The envelope sender and the From header line; "" when the sender is refused.
    QTest::addColumn<QString>("envelope");
    QTest::addColumn<QByteArray>("header");
    // Row "part of the name quoted": the bracketed address is the envelope sender, and the name,
    // its inner quotes dropped, is quoted whole as "Smith, Jo". A bare address gets no quotes;
    // rows with no address between brackets are refused.
    QTest::newRow("plain address") << "me@acme.example"
                                   << "me@acme.example" << QByteArray("From: me@acme.example");
    QTest::newRow("name and address")
        << "Jo Smith <me@acme.example>"
        << "me@acme.example" << QByteArray("From: \"Jo Smith\" <me@acme.example>");
    QTest::newRow("name with a comma")
        << "Smith, Jo <me@acme.example>"
        << "me@acme.example" << QByteArray("From: \"Smith, Jo\" <me@acme.example>");
    QTest::newRow("part of the name quoted")
        << "Smith, \"Jo\" <me@acme.example>"
        << "me@acme.example" << QByteArray("From: \"Smith, Jo\" <me@acme.example>");
    QTest::newRow("quoted name") << "\"Smith, Jo\" <me@acme.example>"
                                 << "me@acme.example" << QByteArray("From: \"Smith, Jo\" <me@acme.example>");
    QTest::newRow("name alone") << "Smith, Jo"
                                << "" << QByteArray();
    QTest::newRow("empty brackets") << "Smith, Jo <>"
                                    << "" << QByteArray();
    QTest::newRow("empty") << ""
                           << "" << QByteArray();
}

// What the user types as sender is one mailbox: the address in its angle brackets is the
// envelope sender and the header names it with the whole name quoted; a sender without an
// address is refused before anything is sent.
void TestSendReportDialog::typedSender()
{
    QFETCH(QString, typed);
    QFETCH(QString, envelope);
    QFETCH(QByteArray, header);
    TestEnv env;
    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    useServer(server);
    SendReportDialog dialog(project());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    edit(dialog, "fromEdit")->setText(typed);
    // Refused sender: one box titled Account, focus back on the From edit, not sending, and no
    // command reaches the server within 200 ms.
    if (envelope.isEmpty()) {
        QTest::mouseClick(child<QPushButton>(dialog, "sendButton"), Qt::LeftButton);
        QCOMPARE(env.messages().shown.size(), 1);
        QCOMPARE(env.messages().shown[0].text, QStringLiteral("Please enter a valid email address."));
        QCOMPARE(env.messages().shown[0].style, 64);
        QCOMPARE(env.messages().shown[0].title, QStringLiteral("Account"));
        QCOMPARE(dialog.focusWidget(), edit(dialog, "fromEdit"));
        QVERIFY(!dialog.isSending());
        QTest::qWait(200);
        QVERIFY(server.commands().isEmpty());
        return;
    }
    QVERIFY(sendAndWaitForBox(dialog, env, 1));
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Report has been sent successfully."));
    QCOMPARE(server.messageCount(), 1);
    QCOMPARE(server.envelope(0).value("mail_from").toString(), envelope);
    const QByteArray raw = server.rawMessage(0);
    QByteArray from;
    // The header block is everything before the first blank line; lines split on LF are trimmed of
    // their CR, and the last From: line is kept.
    for (const QByteArray& line : raw.left(raw.indexOf("\r\n\r\n")).split('\n')) {
        if (line.startsWith("From:"))
            from = line.trimmed();
    }
    QCOMPARE(from, header);
}

// The mailed ranking details open their detail pages: every page they link to is attached
// under the name the link uses.
void TestSendReportDialog::rankingDetailsArriveWithTheirPages()
{
    TestEnv env;
    // Names with a space, parentheses and a colon, which the links carry percent-encoded.
    const QStringList engines{"Alpha", "Bing (US)", "Gamma: Web"};
    Project shop = project();
    shop.setEngines(engines);
    shop.setAddresses(Project::AddressList());
    shop.setEngineSummaryReport(false);
    // Makes the project folder that the fragments and pages go into.
    const QString folder = ReportFiles::makeProjectFolder(shop.name());
    for (const QString& engine : engines) {
        TestEnv::writeFile(ReportFiles::keywordFragmentFile(shop.name(), engine, QStringLiteral("shoes")),
                           "<ol><li>" + engine.toUtf8() + " on shoes</li></ol>");
    }
    RecordingHost host;
    // Built with the keyword list given directly and an empty signature; Bing (US) is not in this
    // market table.
    QVERIFY(RankingDetailsReport(ReportSignature(),
                                 MarketMap::fromEntries({"World|Alpha", "Europe|Gamma: Web"}), host)
                .create(shop, QStringList{"shoes"}));
    // Menu page linking the ranking details, written after the report.
    TestEnv::writeFile(QDir(folder).filePath(QStringLiteral("menu.html")),
                       "<a href=\"rankingdetail.html\">x</a>");
    // A detail page of an engine the project no longer has is not linked, so not mailed.
    TestEnv::writeFile(ReportFiles::engineDetailsFile(shop.name(), QStringLiteral("Old")), "<p>old</p>");

    MailServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    useServer(server);
    SendReportDialog dialog(shop);
    // The dialog offers exactly what ReportMail::attachments gives, the list the unattended mail
    // uses.
    QCOMPARE(dialog.attachmentList(), ReportMail::attachments(shop));
    QVERIFY(sendAndWaitForBox(dialog, env, 1));
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Report has been sent successfully."));

    const QJsonObject mail = MailServer::parse(server.messageFile(0));
    QMap<QString, QByteArray> attached;
    const QJsonArray parts = mail.value("parts").toArray();
    // Attachment name mapped to its bytes; part 0, the text, is skipped.
    for (qsizetype i = 1; i < parts.size(); ++i)
        attached.insert(parts[i].toObject().value("filename").toString(), partBytes(parts[i].toObject()));
    QVERIFY(attached.contains(QStringLiteral("rankingdetail.html")));
    QVERIFY(!attached.contains(QStringLiteral("OldDetails.html")));

    // Every link of the mailed page, saved beside it as the mail asks, opens an attached page
    // that holds that engine's results.
    static const QRegularExpression href(QStringLiteral("<a href=\"([^\":]*)\""));
    QStringList linked;
    for (const QRegularExpressionMatch& m :
         href.globalMatch(QString::fromUtf8(attached["rankingdetail.html"])))
        linked.append(QUrl::fromPercentEncoding(m.captured(1).toUtf8()));
    // One link per engine, in the project's engine order.
    QCOMPARE(linked.size(), engines.size());
    for (qsizetype i = 0; i < engines.size(); ++i) {
        QVERIFY2(attached.contains(linked[i]), qPrintable(linked[i]));
        QVERIFY(attached[linked[i]].contains(engines[i].toUtf8() + " on shoes"));
        // Each linked attachment equals, byte for byte, that engine's detail page on disk.
        QCOMPARE(attached[linked[i]],
                 TestEnv::readFile(ReportFiles::engineDetailsFile(shop.name(), engines[i])));
    }
    // menu.html, rankingdetail.html and one page per engine: 2 + 3 = 5; the Old page and the
    // unticked summaries are not attached.
    QCOMPARE(attached.size(), 2 + engines.size());
}

QTEST_MAIN(TestSendReportDialog)
#include "tst_sendreportdialog.moc"
