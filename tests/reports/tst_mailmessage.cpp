/*
 * Tests MailMessage behaviour that needs no server: word wrapping, the priority mapping, setting
 * aside recipient-list paths, parsing send ranges, rejecting unsafe header fields, custom-field
 * replacement, and the header order and boundaries of a built message. It also tests MailHeaders
 * address-list parsing and formatting. `build` and the boundary functions take the time as an
 * argument, so `kNow` makes the Date header and the boundaries repeatable. The `header` helper
 * unfolds the built top header block so that single header values can be compared.
 */
#include "reports/MailHeaders.h"
#include "reports/MailMessage.h"
#include "support/TestEnv.h"

#include <QTest>

using testsupport::TestEnv;

namespace {

// The unfolded value of a header of the message's top header block, or nullopt.
std::optional<QByteArray> header(const QByteArray& message, const QByteArray& name)
{
    // Keeps everything up to the first blank line plus the CR LF of the last header. If there is
    // no blank line, indexOf gives -1 and only one byte is kept, so every lookup gives nullopt.
    const QByteArray head = message.left(message.indexOf("\r\n\r\n") + 2);
    QList<QByteArray> lines;
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (l.isEmpty())
            continue;
        // A line starting with a blank or tab continues the previous header and is appended to it
        // with its leading blank kept.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !lines.isEmpty())
            lines.last() += l;
        else
            lines.append(l);
    }
    for (const QByteArray& line : lines) {
        // Header names match regardless of case and need ": " after them. The first matching
        // header wins.
        if (line.toLower().startsWith(name.toLower() + ": "))
            return line.mid(name.size() + 2);
    }
    return std::nullopt;
}

const QDateTime kNow(QDate(2026, 3, 4), QTime(5, 6, 7));
// A value no test uses as a priority; it means `setPriority` is never called.
constexpr int kUnset = 1000;

} // namespace

class TestMailMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrapWord_data();
    void wrapWord();
    void wrapWordKeepsText();
    void priority_data();
    void priority();
    void pathLikeRecipient_data();
    void pathLikeRecipient();
    void numberToSend_data();
    void numberToSend();
    void unsafeHeaderFields_data();
    void unsafeHeaderFields();
    void addressLists_data();
    void addressLists();
    void headerOrderAndBoundaries();
    void replaceCustomField();
};

void TestMailMessage::wrapWord_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // 59 a's, a blank and 20 b's make 80 characters. The break goes after the blank, which stays
    // at the end of the first line.
    const QString a59 = QString(59, u'a');
    QTest::newRow("80 with a blank at 60")
        << a59 + u' ' + QString(20, u'b') << a59 + QStringLiteral(" \r\n") + QString(20, u'b');
    // With no blank to break at, the line is cut hard at 74 characters, leaving 6.
    QTest::newRow("80 without a blank")
        << QString(80, u'x') << QString(74, u'x') + QStringLiteral("\r\n") + QString(6, u'x');
    // 14 × 5 + 4 = 74 characters, which fits and is left untouched.
    const QString short74 = QStringLiteral("word ").repeated(14) + QStringLiteral("abcd");
    QTest::newRow("74 or fewer") << short74 << short74;
    // An existing CR LF after 73 characters needs no inserted break.
    QTest::newRow("73 before a break") << QString(73, u'a') + QStringLiteral("\r\n") + QString(10, u'b')
                                       << QString(73, u'a') + QStringLiteral("\r\n") + QString(10, u'b');
    // A full 74-character line gets a break inserted before the existing CR LF, which leaves an
    // empty line.
    QTest::newRow("exactly 74, a break and more") << QString(74, u'a') + QStringLiteral("\r\nmore")
                                                  << QString(74, u'a') + QStringLiteral("\r\n\r\nmore");
    // A blank in position 74 still fits on the line, and the break follows it.
    QTest::newRow("blank as the 74th character")
        << QString(73, u'a') + QStringLiteral(" ") + QString(10, u'b')
        << QString(73, u'a') + QStringLiteral(" \r\n") + QString(10, u'b');
    // A CR LF anywhere decides, even after an earlier lone LF.
    QTest::newRow("CR LF decides over an earlier LF")
        << QString(10, u'a') + u'\n' + QString(70, u'b') + QStringLiteral("\r\n") + QString(5, u'c')
        << QString(10, u'a') + u'\n' + QString(63, u'b') + QStringLiteral("\r\n") + QString(7, u'b') +
               QStringLiteral("\r\n") + QString(5, u'c');
    // Without any CR LF in the text, neither 81-character text is wrapped. In the row above, the
    // CR LF makes the earlier lone LF count as an ordinary character, so 10 + 1 + 63 = 74 there.
    QTest::newRow("lone CR") << QString(10, u'a') + u'\r' + QString(70, u'b')
                             << QString(10, u'a') + u'\r' + QString(70, u'b');
    QTest::newRow("lone LF") << QString(10, u'a') + u'\n' + QString(70, u'b')
                             << QString(10, u'a') + u'\n' + QString(70, u'b');
    // Empty input stays empty.
    QTest::newRow("empty") << QString() << QString();
}

void TestMailMessage::wrapWord()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(MailMessage::wrapWord(input), expected);
}

void TestMailMessage::wrapWordKeepsText()
{
    // Words of every length up to 90: every line fits, breaks follow a blank or a full
    // line, and taking the inserted CR LF out gives the text back.
    QString text;
    // Word lengths are (i*37)%91+1, for example 1, 38, 75, 22. Each word is followed by a blank,
    // and letters cycle from a to z.
    for (int i = 0; i < 400; ++i)
        text += QString((i * 37) % 91 + 1, QChar(u'a' + i % 26)) + u' ';
    const QString wrapped = MailMessage::wrapWord(text);
    const QStringList lines = wrapped.split(QStringLiteral("\r\n"));
    // The last line is skipped, since it may be short and lack a trailing blank.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QVERIFY2(lines[i].size() <= 74, qPrintable(lines[i]));
        // Each line ends either after a blank (a soft break) or at exactly 74 characters (a hard
        // cut).
        QVERIFY(lines[i].endsWith(u' ') || lines[i].size() == 74);
    }
    QString joined = wrapped;
    // The text has no CR LF of its own, so removing all CR LF pairs must give back the input. This
    // shows wrapWord only inserts breaks.
    joined.remove(QStringLiteral("\r\n"));
    QCOMPARE(joined, text);
}

void TestMailMessage::priority_data()
{
    QTest::addColumn<int>("given"); // kUnset: never set
    QTest::addColumn<int>("stored");
    QTest::addColumn<QByteArray>("msMail");
    // Mapping: 1 → 1 High, 2 → 3 Normal, 3 → 5 Low, any other value → 3 Normal. If it is never
    // set, X-Priority reads 0 and X-MSMail-Priority is absent or empty.
    QTest::newRow("1") << 1 << 1 << QByteArray("High");
    QTest::newRow("2") << 2 << 3 << QByteArray("Normal");
    QTest::newRow("3") << 3 << 5 << QByteArray("Low");
    QTest::newRow("0") << 0 << 3 << QByteArray("Normal");
    QTest::newRow("-1") << -1 << 3 << QByteArray("Normal");
    QTest::newRow("never set") << kUnset << 0 << QByteArray();
}

void TestMailMessage::priority()
{
    QFETCH(int, given);
    QFETCH(int, stored);
    QFETCH(QByteArray, msMail);
    TestEnv env;
    MailMessage message;
    message.setToRecipient(QStringLiteral("to@example.com"));
    if (given != kUnset)
        message.setPriority(given);
    QCOMPARE(message.priority(), stored);
    const QByteArray built = message.build(kNow);
    QCOMPARE(header(built, "X-Priority").value_or("none"), QByteArray::number(stored));
    QCOMPARE(header(built, "X-MSMail-Priority").value_or(QByteArray()), msMail);
}

void TestMailMessage::pathLikeRecipient_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("setAside");
    // A drive-letter path or a value starting with two backslashes goes to `recipientListFile`,
    // and To keeps its previous value. An at sign makes the value an address even when it contains
    // backslashes.
    QTest::newRow("drive path") << QStringLiteral("C:\\lists\\to.txt") << true;
    QTest::newRow("drive path, lower case") << QStringLiteral("c:\\to.txt") << true;
    QTest::newRow("share path") << QStringLiteral("\\\\server\\lists") << true;
    QTest::newRow("share-like with an at sign") << QStringLiteral("a\\\\b@example.com") << false;
    QTest::newRow("address") << QStringLiteral("ann@example.com") << false;
}

void TestMailMessage::pathLikeRecipient()
{
    QFETCH(QString, value);
    QFETCH(bool, setAside);
    MailMessage message;
    // `totalBytes` is 0 before any recipient and 1 after either kind of value.
    QCOMPARE(message.totalBytes(), 0);
    message.setToRecipient(QStringLiteral("first@example.com"));
    message.setToRecipient(value);
    QCOMPARE(message.toRecipient(), setAside ? QStringLiteral("first@example.com") : value);
    QCOMPARE(message.recipientListFile(), setAside ? value : QString());
    QCOMPARE(message.totalBytes(), 1);
}

void TestMailMessage::numberToSend_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QList<int>>("expected"); // count, start, end
    QTest::addColumn<bool>("logged");
    // "ALL" in any case gives 0, 0, 0. "a-b" gives count b-a, but 7-3 gives 0. A single number
    // sets only the count. Text that is not a number changes nothing and logs a type-mismatch
    // line.
    QTest::newRow("ALL") << QStringLiteral("ALL") << QList<int>{0, 0, 0} << false;
    QTest::newRow("all") << QStringLiteral("all") << QList<int>{0, 0, 0} << false;
    QTest::newRow("3-7") << QStringLiteral("3-7") << QList<int>{4, 3, 7} << false;
    QTest::newRow("7-3") << QStringLiteral("7-3") << QList<int>{0, 7, 3} << false;
    QTest::newRow("5") << QStringLiteral("5") << QList<int>{5, -1, -1} << false;
    QTest::newRow("not a number") << QStringLiteral("five") << QList<int>{-1, -1, -1} << true;
}

void TestMailMessage::numberToSend()
{
    QFETCH(QString, range);
    QFETCH(QList<int>, expected);
    QFETCH(bool, logged);
    TestEnv env;
    // The outputs are preset to -1 so that outputs left untouched stay visible.
    qint32 count = -1;
    qint32 start = -1;
    qint32 end = -1;
    MailMessage::numberToSend(range, count, start, end);
    QCOMPARE((QList<int>{count, start, end}), expected);
    QCOMPARE(env.log().contains(QStringLiteral("getNumberToSend_Error: Type mismatch")), logged);
}

void TestMailMessage::unsafeHeaderFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("bad");
    // Each of the five fields is tried with CR LF, a lone LF and a NUL inside it.
    for (const char* field : {"From", "To", "CC", "Subject", "Reply-To"}) {
        QTest::addRow("%s CR LF", field)
            << QString::fromLatin1(field) << QStringLiteral("x\r\nBcc: evil@x.com");
        QTest::addRow("%s LF", field) << QString::fromLatin1(field) << QStringLiteral("x\nBcc: evil@x.com");
        QTest::addRow("%s NUL", field) << QString::fromLatin1(field) << QStringLiteral("x") + QChar(0) + u'y';
    }
}

void TestMailMessage::unsafeHeaderFields()
{
    QFETCH(QString, field);
    QFETCH(QString, bad);
    MailMessage message;
    message.setFrom(QStringLiteral("from@example.com"));
    message.setToRecipient(QStringLiteral("to@example.com"));
    message.setSubject(QStringLiteral("Subject"));
    // With all fields clean, no field is named. After one bad value, that field's name is
    // returned.
    QCOMPARE(message.unsafeHeaderField(), QString());
    if (field == u"From")
        message.setFrom(bad);
    else if (field == u"To")
        message.setToRecipient(QStringLiteral("to@example.com") + bad);
    else if (field == u"CC")
        message.setCc(bad);
    else if (field == u"Subject")
        message.setSubject(bad);
    else
        message.setReplyTo(bad);
    QCOMPARE(message.unsafeHeaderField(), field);
}

void TestMailMessage::addressLists_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("addresses");
    // Items are split on commas and semicolons outside quotes and joined with ", ". Display names
    // are quoted, with inner quotes escaped by a backslash. Non-ASCII names become an encoded
    // word, and empty items are dropped. Only the bare addresses end up in `address`.
    QTest::newRow("plain") << QStringLiteral("a@x.com") << QByteArray("a@x.com") << QStringList{"a@x.com"};
    QTest::newRow("comma and semicolon")
        << QStringLiteral("a@x.com, b@y.com;c@z.com") << QByteArray("a@x.com, b@y.com, c@z.com")
        << QStringList{"a@x.com", "b@y.com", "c@z.com"};
    // A name written directly against its angle bracket gets a quoted name and a blank before the
    // angle address.
    QTest::newRow("dialog form") << QStringLiteral("Ann Reporter<ann@x.com>")
                                 << QByteArray("\"Ann Reporter\" <ann@x.com>") << QStringList{"ann@x.com"};
    QTest::newRow("quoted with a comma")
        << QStringLiteral("\"Doe, John\" <j@x.com>, k@y.com")
        << QByteArray("\"Doe, John\" <j@x.com>, k@y.com") << QStringList{"j@x.com", "k@y.com"};
    QTest::newRow("quote inside a name")
        << QStringLiteral("An \"Q\" Name<q@x.com>") << QByteArray("\"An \\\"Q\\\" Name\" <q@x.com>")
        << QStringList{"q@x.com"};
    QTest::newRow("non-ASCII name") << QStringLiteral("Jürgen Müller<jm@x.com>")
                                    << QByteArray("=?utf-8?B?SsO8cmdlbiBNw7xsbGVy?= <jm@x.com>")
                                    << QStringList{"jm@x.com"};
    QTest::newRow("empty items dropped")
        << QStringLiteral(" ; a@x.com,, ") << QByteArray("a@x.com") << QStringList{"a@x.com"};
}

void TestMailMessage::addressLists()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, header);
    QFETCH(QStringList, addresses);
    const QList<MailHeaders::Mailbox> boxes = MailHeaders::parseAddressList(typed);
    QCOMPARE(MailHeaders::addressList(boxes), header);
    QStringList got;
    for (const auto& box : boxes)
        got.append(box.address);
    QCOMPARE(got, addresses);
}

void TestMailMessage::headerOrderAndBoundaries()
{
    TestEnv env;
    MailMessage message;
    // Every header setter is called so that the expected order covers all optional headers.
    message.setRequestRead(1);
    message.setFrom(QStringLiteral("Ann<ann@example.com>"));
    message.setReplyTo(QStringLiteral("reply@example.com"));
    message.setToRecipient(QStringLiteral("to@example.com"));
    message.setCc(QStringLiteral("cc@example.com"));
    message.setSubject(QStringLiteral("Report"));
    message.setPriority(1);
    message.setMsgFormat(QStringLiteral("html"));
    message.setBodyText(QStringLiteral("Text"));
    message.setBodyHtml(QStringLiteral("<p>HTML</p>"));
    const QByteArray built = message.build(kNow);
    const QByteArray head = built.left(built.indexOf("\r\n\r\n"));
    QStringList names;
    // The header name is the text before the first colon of each line that does not start with a
    // blank, so folded continuation lines are skipped.
    for (const QByteArray& line : head.split('\n')) {
        if (!line.startsWith(' ') && !line.startsWith('\t'))
            names.append(QString::fromLatin1(line.left(line.indexOf(':'))));
    }
    QCOMPARE(names, (QStringList{"Disposition-Notification-To", "From", "Reply-To", "To", "Cc", "Subject",
                                 "Date", "Message-ID", "MIME-Version", "X-Mailer", "X-Priority",
                                 "X-MSMail-Priority", "Content-Type"}));
    QCOMPARE(*header(built, "Disposition-Notification-To"), QByteArray("\"Ann\" <ann@example.com>"));
    QCOMPARE(*header(built, "X-Mailer"), QByteArray("Zenthal Orvanta4.0.10"));
    // Day, date and time come from kNow. The last five characters, the machine's zone offset, are
    // copied from the built header itself.
    QCOMPARE(*header(built, "Date"), QByteArray("Wed, 04 Mar 2026 05:06:07 ") +
                                         header(built, "Date")->right(5)); // the zone is the machine's
    // Both boundaries are "----=_NextPart_" plus the year, month-day and time of the given moment,
    // and they differ only in a fixed suffix per kind.
    QCOMPARE(MailMessage::alternativeBoundary(kNow), QByteArray("----=_NextPart_2026_0304_050607.3849423"));
    QCOMPARE(MailMessage::mixedBoundary(kNow), QByteArray("----=_NextPart_2026_0304_050607.MIX394928"));
    // In HTML format without attachments, the top Content-Type uses the alternative boundary, and
    // the body closes it with a trailing "--".
    QVERIFY(header(built, "Content-Type")->contains("boundary=\"----=_NextPart_2026_0304_050607.3849423\""));
    QVERIFY(built.contains("\r\n------=_NextPart_2026_0304_050607.3849423--\r\n"));
    // No lone line ends anywhere.
    QCOMPARE(built.count('\n'), built.count("\r\n"));
    QCOMPARE(built.count('\r'), built.count("\r\n"));
}

void TestMailMessage::replaceCustomField()
{
    MailMessage message;
    // Without custom fields, the text comes back unchanged.
    QCOMPARE(message.replaceCustomField(QStringLiteral("Dear [NAME]")), QStringLiteral("Dear [NAME]"));
    // Names are paired with values by index and match regardless of case. The empty third name
    // replaces nothing, and the fourth value has no name.
    message.setCustomFields(QStringList{"[name]", "[city]", ""}, QStringList{"Ann", "Köln", "x", "unused"});
    QCOMPARE(message.replaceCustomField(QStringLiteral("Dear [NAME] of [City]")),
             QStringLiteral("Dear Ann of Köln"));
    // Once the body has non-ASCII text, the value comes back as quoted-printable UTF-8.
    message.setBodyText(QStringLiteral("Grüße"));
    QCOMPARE(message.replaceCustomField(QStringLiteral("[city]")), QStringLiteral("K=C3=B6ln"));
}

QTEST_GUILESS_MAIN(TestMailMessage)
#include "tst_mailmessage.moc"
