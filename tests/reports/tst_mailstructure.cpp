/*
 * Sends messages through SmtpSender to a local SMTP server run by MailServer and checks the
 * server's JSON parse of each one. The checks cover MIME structure by format and attachments,
 * attachment bytes and base64 line length, body charset and encoding choice, the charset of HTML
 * attachments, and the Message-ID form. The server is started once for the whole case, and the
 * case is skipped when the server tooling is missing. `m_received` counts the messages read back,
 * so every send must succeed in order for the next message file and `rawMessage(m_received - 1)`
 * to point at the right message.
 */
#include "MailTestSupport.h"
#include "reports/SmtpSender.h"
#include "support/MailServer.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace mailtest;
using testsupport::MailServer;
using testsupport::TestEnv;

namespace {

QString normalized(QString text)
{
    // Makes texts comparable regardless of CR LF versus LF and of trailing line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QStringList types(const QJsonObject& part)
{
    // Content types of the direct sub-parts in order; the list is empty for a part that is not
    // multipart.
    QStringList out;
    for (const QJsonValue& p : part.value(QStringLiteral("parts")).toArray())
        out.append(p.toObject().value(QStringLiteral("type")).toString());
    return out;
}

} // namespace

class TestMailStructure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void structures_data();
    void structures();
    void attachmentsByteForByte();
    void texts_data();
    void texts();
    void htmlAttachmentsNameTheirCharset();
    void messageIds_data();
    void messageIds();

private:
    // The one message the server received last, parsed; {} on failure.
    QJsonObject sendAndParse(SmtpSender& sender);

    std::unique_ptr<MailServer> m_server;
    int m_received = 0;
};

void TestMailStructure::initTestCase()
{
    // Skips every test of the case, since all of them need the server.
    if (!MailServer::available())
        QSKIP("python3-aiosmtpd is not installed");
    m_server = std::make_unique<MailServer>();
    QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TestMailStructure::cleanupTestCase()
{
    m_server.reset();
}

QJsonObject TestMailStructure::sendAndParse(SmtpSender& sender)
{
    // Points the sender at the running server before sending.
    address(sender, *m_server);
    const SendOutcome outcome = sendAndWait(sender);
    // The send counts only if exactly one message completed with code 0 and the server's count
    // grew by one. Otherwise an empty object is returned, which fails the callers' isEmpty check.
    if (outcome.completed != 1 || outcome.code != 0 || m_server->messageCount() != m_received + 1) {
        qWarning() << "send failed:" << outcome.completed << outcome.code << outcome.text;
        return {};
    }
    // Reads the message at the old count, then advances it for the next send.
    return MailServer::parse(m_server->messageFile(m_received++));
}

void TestMailStructure::structures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("attach");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("innerParts");
    // The format name matches regardless of case ("TEXT"). Text alone is a single text/plain part.
    // HTML adds an alternative pair, and attachments wrap everything in multipart/mixed.
    QTest::newRow("text") << "text" << false << "text/plain" << QStringList() << QStringList();
    // Of five entries, only two files are attached. The empty entry, the missing file and the
    // directory are dropped, and blanks around the second path are trimmed.
    QTest::newRow("text with files") << "TEXT" << true << "multipart/mixed"
                                     << QStringList{"text/plain", "text/plain", "application/octet-stream"}
                                     << QStringList();
    QTest::newRow("text and HTML") << "html" << false << "multipart/alternative"
                                   << QStringList{"text/plain", "text/html"} << QStringList();
    QTest::newRow("text and HTML with files")
        << "html" << true << "multipart/mixed"
        << QStringList{"multipart/alternative", "text/plain", "application/octet-stream"}
        << QStringList{"text/plain", "text/html"};
}

void TestMailStructure::structures()
{
    QFETCH(QString, format);
    QFETCH(bool, attach);
    QFETCH(QString, top);
    QFETCH(QStringList, parts);
    QFETCH(QStringList, innerParts);
    TestEnv env;
    SmtpSender sender;
    MailMessage& message = sender.message();
    fill(message);
    message.setMsgFormat(format);
    message.setBodyHtml(QStringLiteral("<p>Hello <b>Bob</b></p>"));
    message.setReplyTo(QStringLiteral("replies@example.com"));
    message.setRequestRead(1);
    message.setPriority(1);
    if (attach) {
        TestEnv::writeFile(env.path(QStringLiteral("a.txt")), "first file\n");
        TestEnv::writeFile(env.path(QStringLiteral("b.bin")), QByteArray("\x00\x01\x02", 3));
        // The entries include an empty one, a path padded with blanks, a missing file and the data
        // directory.
        message.setAttachments(
            QStringList{env.path(QStringLiteral("a.txt")), QString(),
                        QStringLiteral("  ") + env.path(QStringLiteral("b.bin")) + QStringLiteral(" "),
                        env.path(QStringLiteral("missing.txt")), env.dataRoot()});
    }
    const QJsonObject mail = sendAndParse(sender);
    QVERIFY(!mail.isEmpty());
    QCOMPARE(mail.value("type").toString(), top);
    QCOMPARE(types(mail), parts);
    if (!innerParts.isEmpty())
        QCOMPARE(types(part(mail, {0})), innerParts);
    // The parser reported no defects in the message.
    QCOMPARE(mail.value("defects").toArray().size(), 0);

    QCOMPARE(headerOf(mail, "From"), QStringLiteral("Ann Reporter <ann@example.com>"));
    QCOMPARE(headerOf(mail, "To"), QStringLiteral("bob@example.com"));
    QCOMPARE(headerOf(mail, "Reply-To"), QStringLiteral("replies@example.com"));
    QCOMPARE(headerOf(mail, "Disposition-Notification-To"),
             QStringLiteral("\"Ann Reporter\" <ann@example.com>"));
    QCOMPARE(headerOf(mail, "X-Mailer"), QStringLiteral("Zenthal Orvanta4.0.10"));
    QCOMPARE(headerOf(mail, "X-Priority"), QStringLiteral("1"));
    QCOMPARE(headerOf(mail, "X-MSMail-Priority"), QStringLiteral("High"));
    // A plain 7-bit text alone carries no MIME headers; everything else names its version.
    QCOMPARE(headerOf(mail, "MIME-Version"), top == u"text/plain" ? QString() : QStringLiteral("1.0"));
    // The top boundary ends with the mixed suffix when there are attachments and with the
    // alternative suffix otherwise.
    const QStringList boundaryEnd{attach ? ".MIX394928\"" : ".3849423\""};
    if (top != u"text/plain") {
        QVERIFY(headerOf(mail, "Content-Type").contains(QStringLiteral("boundary=\"----=_NextPart_")));
        QVERIFY(headerOf(mail, "Content-Type").endsWith(boundaryEnd.first()));
    }

    // The text and HTML bodies.
    const QJsonObject text = format == u"html" ? part(mail, attach ? std::initializer_list<int>{0, 0}
                                                                   : std::initializer_list<int>{0})
                                               : (attach ? part(mail, {0}) : mail);
    // The text part is the first of the alternative pair (nested in mixed when files are
    // attached), or else the first mixed part, or else the whole message.
    QCOMPARE(normalized(text.value("text").toString()), QStringLiteral("Hello Bob"));
    if (format == u"html") {
        // In HTML format the text part is iso-8859-1, and the HTML part goes quoted-printable.
        QCOMPARE(text.value("charset").toString(), QStringLiteral("iso-8859-1"));
        const QJsonObject html =
            part(mail, attach ? std::initializer_list<int>{0, 1} : std::initializer_list<int>{1});
        QCOMPARE(html.value("encoding").toString(), QStringLiteral("quoted-printable"));
        QCOMPARE(normalized(html.value("text").toString()), QStringLiteral("<p>Hello <b>Bob</b></p>"));
    } else if (attach) {
        // A plain ASCII text part beside attachments is sent as 7bit.
        QCOMPARE(text.value("encoding").toString(), QStringLiteral("7bit"));
    }
    if (attach) {
        QCOMPARE(part(mail, {1}).value("filename").toString(), QStringLiteral("a.txt"));
        QCOMPARE(part(mail, {1}).value("disposition").toString(), QStringLiteral("attachment"));
        QCOMPARE(partBytes(part(mail, {1})), QByteArray("first file\n"));
        QCOMPARE(part(mail, {2}).value("filename").toString(), QStringLiteral("b.bin"));
        QCOMPARE(partBytes(part(mail, {2})), QByteArray("\x00\x01\x02", 3));
    }
}

void TestMailStructure::attachmentsByteForByte()
{
    TestEnv env;
    QByteArray every;
    // Three copies of every byte value make 768 bytes.
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b)
            every += char(b);
    }
    // One MiB, filled word by word from a seeded generator, so its content is the same on every
    // run.
    QByteArray large(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(19);
    random.fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
    // Lines that look like the end of the data or a boundary must not end anything.
    large.replace(1000, 9, QByteArray("\r\n.\r\n--\r\n"));
    // The file name has quotes, non-ASCII letters and blanks, and it must reach the filename
    // parameter unchanged.
    const QString strange = QStringLiteral("Bericht \"Q1\" Zürich ö.html");
    TestEnv::writeFile(env.path(QStringLiteral("every.bin")), every);
    TestEnv::writeFile(env.path(QStringLiteral("large.dat")), large);
    TestEnv::writeFile(env.path(QStringLiteral("empty.txt")), QByteArray());
    TestEnv::writeFile(env.path(strange), "<p>x</p>");

    SmtpSender sender;
    fill(sender.message());
    sender.message().setMsgFormat(QStringLiteral("text"));
    // The empty entries, the missing file and the directory are dropped. That leaves four
    // attachments after the text part, five parts in all.
    sender.message().setAttachments(QStringList{env.path("every.bin"), QString(), env.path("large.dat"),
                                                env.path("no such file.bin"), env.path("empty.txt"),
                                                env.dataRoot(), env.path(strange), QString()});
    const QJsonObject mail = sendAndParse(sender);
    QVERIFY(!mail.isEmpty());
    QCOMPARE(types(mail).size(), 5);
    QCOMPARE(part(mail, {1}).value("filename").toString(), QStringLiteral("every.bin"));
    QCOMPARE(part(mail, {1}).value("encoding").toString(), QStringLiteral("base64"));
    QCOMPARE(partBytes(part(mail, {1})), every);
    QCOMPARE(part(mail, {2}).value("filename").toString(), QStringLiteral("large.dat"));
    // QVERIFY only reports pass or fail, so a mismatch does not print the megabyte.
    QVERIFY(partBytes(part(mail, {2})) == large);
    QCOMPARE(part(mail, {3}).value("filename").toString(), QStringLiteral("empty.txt"));
    QCOMPARE(partBytes(part(mail, {3})), QByteArray());
    QCOMPARE(part(mail, {4}).value("filename").toString(), strange);
    // An .html attachment is typed text/html.
    QCOMPARE(part(mail, {4}).value("type").toString(), QStringLiteral("text/html"));
    // Base64 in lines of 76 characters.
    const QByteArray raw = m_server->rawMessage(m_received - 1);
    // The base64 body of large.dat starts after the blank line that follows its filename
    // parameter.
    const qsizetype start = raw.indexOf("\r\n\r\n", raw.indexOf("filename=\"large.dat\"")) + 4;
    const QList<QByteArray> lines = raw.mid(start, 400).split('\n');
    // Splitting on LF leaves the CR at the line end, so a full line is 76 characters plus the CR.
    QCOMPARE(lines.at(0).size(), 77); // 76 and the CR
    QCOMPARE(lines.at(3).size(), 77);
}

void TestMailStructure::texts_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("expected");
    // Plain ASCII gets no charset and no encoding, and, as checked below, no Content-Type header.
    // Latin-1 letters give iso-8859-1, letters beyond Latin-1 give utf-8, and both go
    // quoted-printable.
    QTest::newRow("ASCII") << "Plain words only"
                           << "Report"
                           << "text/plain"
                           << ""
                           << ""
                           << "Plain words only";
    QTest::newRow("Latin-1") << QStringLiteral("Herr Müller") << "Report"
                             << "text/plain"
                             << "iso-8859-1"
                             << "Quoted-Printable" << QStringLiteral("Herr Müller");
    QTest::newRow("beyond Latin-1") << QStringLiteral("€ 東京") << "Report"
                                    << "text/plain"
                                    << "utf-8"
                                    << "Quoted-Printable" << QStringLiteral("€ 東京");
    // A non-ASCII subject, short or long enough to need folding, must decode back to the same text
    // and leaves the body plain.
    QTest::newRow("non-ASCII subject") << "Body" << QStringLiteral("Rapport – Zürich") << "text/plain"
                                       << ""
                                       << ""
                                       << "Body";
    QTest::newRow("long non-ASCII subject")
        << "Body" << QStringLiteral("Ranking-Bericht für Köln, Düsseldorf, München und Zürich – ").repeated(3)
        << "text/plain"
        << ""
        << ""
        << "Body";
    // A lone LF and a lone CR both arrive as line ends.
    QTest::newRow("lone line ends") << "one\ntwo\rthree"
                                    << "Report"
                                    << "text/plain"
                                    << ""
                                    << ""
                                    << "one\ntwo\nthree";
    // Lines that start with dots, including a line holding one dot, arrive as they were written.
    QTest::newRow("dot lines") << "first\r\n.\r\n.hidden\r\n..two\r\nlast"
                               << "Report"
                               << "text/plain"
                               << ""
                               << ""
                               << "first\n.\n.hidden\n..two\nlast";
    // The 200-character line arrives as lines of 70, 70 and 60 characters, each break following a
    // blank.
    QTest::newRow("long ASCII line") << QStringLiteral("word ").repeated(40) << "Report"
                                     << "text/plain"
                                     << ""
                                     << ""
                                     << QStringLiteral("word ").repeated(14) + u'\n' +
                                            QStringLiteral("word ").repeated(14) + u'\n' +
                                            QStringLiteral("word ").repeated(12);
}

void TestMailStructure::texts()
{
    QFETCH(QString, body);
    QFETCH(QString, subject);
    QFETCH(QString, type);
    QFETCH(QString, charset);
    QFETCH(QString, encoding);
    QFETCH(QString, expected);
    TestEnv env;
    SmtpSender sender;
    fill(sender.message());
    sender.message().setBodyText(body);
    sender.message().setSubject(subject);
    const QJsonObject mail = sendAndParse(sender);
    QVERIFY(!mail.isEmpty());
    QCOMPARE(mail.value("type").toString(), type);
    QCOMPARE(mail.value("charset").toString(), charset);
    QCOMPARE(mail.value("encoding").toString(), encoding);
    // Content-Type is present exactly when a charset is expected.
    QCOMPARE(headerOf(mail, "Content-Type").isEmpty(), charset.isEmpty());
    QCOMPARE(normalized(mail.value("text").toString()), normalized(expected));
    QCOMPARE(headerOf(mail, "Subject"), subject);
    const QByteArray raw = m_server->rawMessage(m_received - 1);
    // The raw message holds no lone CR or LF.
    QCOMPARE(raw.count('\n'), raw.count("\r\n"));
    QCOMPARE(raw.count('\r'), raw.count("\r\n"));
}

// A report page is UTF-8: a reader told so shows its characters, and only HTML gets a
// charset (other files go as they are).
void TestMailStructure::htmlAttachmentsNameTheirCharset()
{
    TestEnv env;
    // The page has characters beyond Latin-1, stored as UTF-8 bytes.
    const QByteArray page = QStringLiteral("<p>Zürich – 東京</p>").toUtf8();
    TestEnv::writeFile(env.path(QStringLiteral("rankingdetail.html")), page);
    TestEnv::writeFile(env.path(QStringLiteral("notes.txt")), "plain notes\n");
    SmtpSender sender;
    fill(sender.message());
    sender.message().setAttachments(
        QStringList{env.path(QStringLiteral("rankingdetail.html")), env.path(QStringLiteral("notes.txt"))});
    const QJsonObject mail = sendAndParse(sender);
    QVERIFY(!mail.isEmpty());
    const QJsonObject html = part(mail, {1});
    QCOMPARE(html.value("type").toString(), QStringLiteral("text/html"));
    QCOMPARE(html.value("charset").toString(), QStringLiteral("utf-8"));
    QCOMPARE(html.value("filename").toString(), QStringLiteral("rankingdetail.html"));
    // Both the decoded text and the raw part bytes match the page.
    QCOMPARE(html.value("text").toString(), QString::fromUtf8(page));
    QCOMPARE(partBytes(html), page);
    QCOMPARE(html.value("defects").toArray().size(), 0);
    // The .txt attachment gets no charset.
    QCOMPARE(part(mail, {2}).value("charset").toString(), QString());
    QCOMPARE(partBytes(part(mail, {2})), QByteArray("plain notes\n"));
}

void TestMailStructure::messageIds_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("domain");
    // The domain is the From address's domain in lower case. An empty From or a bracketed address
    // literal gives "localhost".
    QTest::newRow("sender's domain") << QStringLiteral("Ann <ann@Mail.Example.com>") << "mail.example.com";
    QTest::newRow("no sender") << QString() << "localhost";
    QTest::newRow("domain not a host name") << QStringLiteral("ann@[127.0.0.1]") << "localhost";
}

// Every message has its own Message-ID, also two built in the same second for one sender.
void TestMailStructure::messageIds()
{
    QFETCH(QString, from);
    QFETCH(QString, domain);
    TestEnv env;
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        SmtpSender sender;
        fill(sender.message());
        sender.message().setFrom(from);
        const QJsonObject mail = sendAndParse(sender);
        QVERIFY(!mail.isEmpty());
        QCOMPARE(mail.value("defects").toArray().size(), 0);
        ids.append(headerOf(mail, "Message-ID"));
    }
    // The form is "<hex.hex@domain>", and the domain is captured.
    static const QRegularExpression form(QStringLiteral("^<[0-9a-f]+\\.[0-9a-f]+@([^<>@\\s]+)>$"));
    for (const QString& id : ids) {
        const QRegularExpressionMatch match = form.match(id);
        QVERIFY2(match.hasMatch(), qPrintable(id));
        QCOMPARE(match.captured(1), domain);
    }
    // Two messages sent back to back from the same sender get different IDs.
    QVERIFY2(ids[0] != ids[1], qPrintable(ids[0]));
}

QTEST_GUILESS_MAIN(TestMailStructure)
#include "tst_mailstructure.moc"
