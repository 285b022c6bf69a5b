/*
 * Pins down EngineReport's output exactly: the HTML fragment, the fixed-width text report, the
 * files they go to and what gets opened on the desktop. Each test builds an EngineReport::Source
 * through source() with project Shop and engine Alpha, so every file path comes from ReportFiles
 * for that pair. init() gives each test a fresh TestEnv, a blank RecordingHost and a pinned clock.
 * The tests read back status texts from the host, and files, the log, shown message boxes and
 * desktop openings from the TestEnv. kHeader, kTitle and kRule hold the fixed pieces the expected
 * strings are built from.
 */
#include "RecordingHost.h"

#include "platform/Clock.h"
#include "reports/EngineReport.h"
#include "reports/ReportFiles.h"
#include "reports/ReportFrame.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTest>

using testsupport::TestEnv;

namespace {

// The field order is keyword, position, change, page, last, url, status, which differs from the
// report's column order. Fields after position default to empty, so {"a", "1"} sets only text and
// position.
struct Row
{
    QString keyword;
    QString position;
    QString change = QString();
    QString page = QString();
    QString last = QString();
    QString url = QString();
    QString status = QString();
};

KeywordList::KeywordPtr keyword(const Row& r)
{
    auto k = std::make_shared<Keyword>();
    k->setText(r.keyword);
    k->setPosition(r.position);
    k->setChange(r.change);
    k->setPage(r.page);
    k->setLastPosition(r.last);
    k->setUrl(r.url);
    k->setStatus(r.status);
    return k;
}

// The grid row count is one more than the rows. Each address becomes a tracked address with only
// its URL set.
EngineReport::Source source(const QList<Row>& rows, bool excludeUnranked = false,
                            const QStringList& addresses = {})
{
    EngineReport::Source s;
    for (const Row& r : rows)
        s.keywords.append(keyword(r));
    Project::AddressList list;
    for (const QString& a : addresses) {
        TrackedAddress t;
        t.setUrl(a);
        list.append(t);
    }
    s.project.setName(QStringLiteral("Shop"));
    s.project.setAddresses(list);
    s.project.setExcludeUnranked(excludeUnranked);
    s.projectName = QStringLiteral("Shop");
    s.engineName = QStringLiteral("Alpha");
    s.gridRowCount = int(rows.size()) + 1;
    return s;
}

// Header row of the HTML table. The fragment has it both before the first row and after the last
// one.
const QString kHeader =
    QStringLiteral("<tr bgcolor=#0080C0>"
                   "<th width=35%><font face=arial size=2 color=#FFFFFF>Keyword</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Position</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Page</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Last Position</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Change</font></th>\r\n"
                   "<th><font face=arial size=2 color=#FFFFFF>URL</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Status</font></th>\r\n"
                   "</tr>");
const QString kTitle =
    QStringLiteral("<table border=0 width=100%><tr bgcolor=#C12457><td><font color=#ffffff "
                   "face=arial size=2><b>Alpha</b></font></td></tr></table>\r\n");
// Frames the data lines of the text report, one rule above them and one below.
const QString kRule = QString(114, u'=');

// The data lines of a text report: between the two rules.
QStringList dataLines(const QString& text)
{
    // The +2 skips the CRLF that ends the first rule. With no data lines the slice between the
    // rules is empty, and the split returns an empty list.
    const qsizetype first = text.indexOf(kRule) + kRule.size() + 2;
    const qsizetype second = text.indexOf(kRule, first);
    return text.mid(first, second - first).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

class TestEngineReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test gets new files, settings and recorders. Assigning a default RecordingHost
        // clears the calls and status texts left by the previous test.
        m_env = std::make_unique<TestEnv>();
        m_host = RecordingHost();
        platform::Clock::setNowForTest(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    }
    void cleanup()
    {
        m_env.reset();
        platform::Clock::reset();
    }

    void goldenFragment();
    void noListedKeyword();
    void coloursOverListedRowsOnly();
    void changeColour_data();
    void changeColour();
    void emptyGrid();
    void htmlReportFile();
    void failedWriteKeepsTheFragment_data();
    void failedWriteKeepsTheFragment();

    void goldenTextReport();
    void textFields_data();
    void textFields();
    void addressBlock_data();
    void addressBlock();
    void lastLineIsTheWebSite_data();
    void lastLineIsTheWebSite();

    void reportItems();
    void indexPageItem_data();
    void indexPageItem();

private:
    std::unique_ptr<TestEnv> m_env;
    RecordingHost m_host;
};

void TestEngineReport::goldenFragment()
{
    // Row order differs from column order: {"red shoes","3","+2","1","5",url,status} prints as
    // Position 3, Page 1, Last Position 5, Change +2, then URL and Status. The second row shows
    // escaping of "a<b>", the grey background of the second row, a red -3 and empty cells.
    const EngineReport report(source({{"red shoes", "3", "+2", "1", "5", "http://shop.com/red", "3/9/26"},
                                      {"a<b>", "", "-3", "", "4", "", "Failed"}}),
                              m_host);
    const QString L = QStringLiteral("<td align=center><font face=arial size=2>");
    const QString E = QStringLiteral("</font></td>");
    const QString expected =
        kTitle +
        "<!-- begin report section --><table border = 0 cellpadding = 0 cellspacing = 1 width = 100%>" +
        kHeader + "<tr bgcolor=#FFFFFF valign=top><td><font face=arial size=2>red shoes" + E + L + "3" + E +
        "\r\n" + L + "1" + E + "\r\n" + L + "5" + E + "\r\n" + L + "+2" + E + "\r\n" +
        "<td align=left><font face=arial size=2>http://shop.com/red" + E + "\r\n" + L + "3/9/26" + E +
        "\r\n</tr>" + "<tr bgcolor=#E8E8E8 valign=top><td><font face=arial size=2>a&lt;b&gt;" + E + L + E +
        "\r\n" + L + E + "\r\n" + L + "4" + E + "\r\n" + L + "<font color=#FF0000>-3</font>" + E + "\r\n" +
        "<td align=left><font face=arial size=2>" + E + "\r\n" + L + "Failed" + E + "\r\n</tr>" + "<br>" +
        kHeader + "</table><br><!--end report section -->";
    QCOMPARE(*report.htmlReport(), expected);
}

void TestEngineReport::noListedKeyword()
{
    // With excludeUnranked set and no positions, no row is listed: the HTML holds just the header
    // twice, and the two text rules sit back to back.
    const EngineReport report(source({{"a", ""}, {"b", ""}}, true), m_host);
    QCOMPARE(
        *report.htmlReport(),
        kTitle +
            "<!-- begin report section --><table border = 0 cellpadding = 0 cellspacing = 1 width = 100%>" +
            kHeader + "<br>" + kHeader + "</table><br><!--end report section -->");
    const QString text = *report.textReport();
    QVERIFY(text.contains(kRule + "\r\n" + kRule + "\r\n\r\n"));
}

void TestEngineReport::coloursOverListedRowsOnly()
{
    // b and d have no position and are dropped. The colours alternate over listed rows only, so c,
    // the second listed row, is grey although it is third in the input.
    const EngineReport report(source({{"a", "1"}, {"b", ""}, {"c", "2"}, {"d", ""}, {"e", "3"}}, true),
                              m_host);
    const QString html = *report.htmlReport();
    QCOMPARE(html.count(QStringLiteral("<tr bgcolor=#FFFFFF valign=top>")), 2);
    QCOMPARE(html.count(QStringLiteral("<tr bgcolor=#E8E8E8 valign=top>")), 1);
    QVERIFY(html.contains(QStringLiteral("<tr bgcolor=#E8E8E8 valign=top><td><font face=arial size=2>c<")));
    QVERIFY(!html.contains(QStringLiteral("size=2>b<")));
    QCOMPARE(dataLines(*report.textReport()).size(), 3);
}

void TestEngineReport::changeColour_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("red");
    // Only the value with a leading minus is red; "0", empty and "7+" stay plain.
    QTest::newRow("-3") << "-3" << true;
    QTest::newRow("+2") << "+2" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("7+") << "7+" << false;
}

void TestEngineReport::changeColour()
{
    QFETCH(QString, change);
    QFETCH(bool, red);
    const QString html = *EngineReport(source({{"kw", "5", change}}), m_host).htmlReport();
    QCOMPARE(html.contains("<font face=arial size=2><font color=#FF0000>" + change + "</font></font></td>"),
             red);
    if (!red)
        QVERIFY(html.contains("<font face=arial size=2>" + change + "</font></td>\r\n<td align=left>"));
}

void TestEngineReport::emptyGrid()
{
    EngineReport::Source s = source({{"a", "1"}});
    // With a grid row count of zero both reports are empty, yet createHtmlReport still succeeds
    // and writes only a CRLF.
    s.gridRowCount = 0;
    const EngineReport report(s, m_host);
    QCOMPARE(*report.htmlReport(), QString());
    QCOMPARE(*report.textReport(), QString());
    QVERIFY(report.createHtmlReport());
    QCOMPARE(TestEnv::readFile(ReportFiles::engineFragmentFile("Shop", "Alpha")), QByteArray("\r\n"));
}

void TestEngineReport::htmlReportFile()
{
    const EngineReport report(source({{"Zürich Café 東京", "1"}}), m_host);
    QVERIFY(report.createHtmlReport());
    const QByteArray bytes = TestEnv::readFile(ReportFiles::engineFragmentFile("Shop", "Alpha"));
    // The file holds the fragment plus CRLF encoded as UTF-8; the non-ASCII keyword checks the
    // encoding.
    QCOMPARE(bytes, (*report.htmlReport() + "\r\n").toUtf8());
    QVERIFY(bytes.startsWith("<table")); // a fragment: no charset declaration of its own
    // The wait message is shown before the write and cleared after it, and the cursor is not left
    // busy.
    QCOMPARE(m_host.statusTexts, (QStringList{"Please wait while generating HTML report ....", ""}));
    QVERIFY(!m_env->cursor().busy);
}

void TestEngineReport::failedWriteKeepsTheFragment_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("attended") << false;
    QTest::newRow("unattended") << true;
}

void TestEngineReport::failedWriteKeepsTheFragment()
{
    QFETCH(bool, unattended);
    m_host.unattended = unattended;
    const QString file = ReportFiles::engineFragmentFile("Shop", "Alpha");
    TestEnv::writeFile(file, "good report\r\n");
    QList<Row> rows;
    // 200 rows make the fragment larger than the 4096-byte limit set below, so the write fails.
    for (int i = 0; i < 200; ++i)
        rows.append({QStringLiteral("keyword %1").arg(i), QString::number(i)});
    const EngineReport report(source(rows), m_host);
    {
        // The limit is scoped so that it is lifted before the file is read back.
        testsupport::FileSizeLimit limit(4096);
        QVERIFY(!report.createHtmlReport());
    }
    // The failed write leaves the earlier fragment untouched.
    QCOMPARE(TestEnv::readFile(file), QByteArray("good report\r\n"));
    QCOMPARE(m_host.statusTexts.last(), QStringLiteral("Error occur while create ranking report"));
    QVERIFY(m_env->log().contains(QStringLiteral("CreateReport_Error: ")));
    // A message box is shown only when attended; an unattended run relies on the log and the
    // status text.
    QCOMPARE(m_env->messages().shown.size(), unattended ? 0 : 1);
}

void TestEngineReport::goldenTextReport()
{
    // These preferences fill the three footer lines of the text report.
    testsupport::setPreference("ReporterName", "Ann");
    testsupport::setPreference("CompanyName", "Acme");
    testsupport::setPreference("WebSite", "https://acme.example/");
    const EngineReport report(
        source({{"red shoes", "3", "+2", "1", "5", "http://shop.com/red", "x"}}, false, {"shop.com"}),
        m_host);
    // The keyword column is 30 wide and each following field is 9 wide; "+2" plus 7 blanks makes
    // 9. The status "x" does not appear in the text report.
    const QString expected =
        "\t\t\t\t\tOrvanta report\r\n\r\nDate: \t\t" + ReportFrame::reportDate() +
        "\r\n\r\nAccount Name: \tShop\r\nEngine Name: \tAlpha\r\n"
        "Site URLs: \tshop.com\r\n\t\t\r\n\r\n"
        "Keywords                      Position  Page LastPos  Change      URL              \r\n" +
        kRule + "\r\n" +
        "red shoes                     3        1        5        +2       http://shop.com/red\r\n" + kRule +
        "\r\n\r\n" + "\t\t\tThis report is generated by: Ann\r\n\t\t\tAcme\r\n\t\t\thttps://acme.example/";
    QCOMPARE(*report.textReport(), expected);
}

void TestEngineReport::textFields_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("line");
    const QString k30 = QString(30, u'k');
    // 30 keyword characters fill the column exactly, then "1" plus 8 blanks, then 27 blanks for
    // three empty 9-wide fields (page, last position, change) and an empty URL.
    QTest::newRow("keyword of 30: no blank") << k30 << "1" << k30 + "1        " + QString(27, u' ');
    // A keyword longer than the column is followed by a tab instead of padding.
    QTest::newRow("keyword of 31: one tab") << k30 + "k"
                                            << "1" << k30 + "k\t1        " + QString(27, u' ');
    // 28 blanks pad "kw" to 30, and "10" plus 7 blanks fills the 9-wide position field.
    QTest::newRow("position 10: 7 blanks") << "kw"
                                           << "10"
                                           << "kw" + QString(28, u' ') + "10" + QString(7 + 27, u' ');
    // 28 blanks of keyword padding, 9 for the empty position and 27 for the three empty fields.
    QTest::newRow("empty position: 9 blanks") << "kw"
                                              << ""
                                              << "kw" + QString(28 + 9 + 27, u' ');
}

void TestEngineReport::textFields()
{
    QFETCH(QString, keyword);
    QFETCH(QString, position);
    QFETCH(QString, line);
    const QString text = *EngineReport(source({{keyword, position}}), m_host).textReport();
    QCOMPARE(dataLines(text), QStringList{line});
}

void TestEngineReport::addressBlock_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("block");
    // With no addresses there are no indented lines and no trailing tab line. Each address after
    // the first is indented by two tabs.
    QTest::newRow("none") << QStringList{} << "Site URLs: \t\r\n\r\nKeywords";
    QTest::newRow("two") << QStringList{"a.com", "b.com"}
                         << "Site URLs: \ta.com\r\n\t\tb.com\r\n\t\t\r\n\r\nKeywords";
}

void TestEngineReport::addressBlock()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, block);
    QVERIFY(EngineReport(source({}, false, addresses), m_host).textReport()->contains(block));
}

void TestEngineReport::lastLineIsTheWebSite_data()
{
    QTest::addColumn<QString>("webSite");
    QTest::newRow("set") << "https://acme.example/";
    QTest::newRow("empty") << "";
}

void TestEngineReport::lastLineIsTheWebSite()
{
    QFETCH(QString, webSite);
    // In the empty case the preference is left unset, so the last line is three tabs with nothing
    // after them.
    if (!webSite.isEmpty())
        testsupport::setPreference("WebSite", webSite);
    const QString text = *EngineReport(source({{"a", "1"}}), m_host).textReport();
    QVERIFY(text.endsWith("\r\n\t\t\t" + webSite));
}

void TestEngineReport::reportItems()
{
    EngineReport report(source({{"a", "1"}}), m_host);

    // createTextReport writes the text report plus CRLF as UTF-8 and opens that file on the
    // desktop, without showing a message.
    report.createTextReport();
    const QString txt = ReportFiles::engineTextFile("Shop", "Alpha");
    QCOMPARE(m_env->desktop().files, QStringList{QFileInfo(txt).absoluteFilePath()});
    QCOMPARE(TestEnv::readFile(txt), (*report.textReport() + "\r\n").toUtf8());
    QCOMPARE(m_host.statusTexts, (QStringList{"Please wait while generating text report ....", ""}));

    QVERIFY(m_env->messages().shown.isEmpty());
}

void TestEngineReport::indexPageItem_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("with menu.html") << true;
    QTest::newRow("without menu.html") << false;
}

void TestEngineReport::indexPageItem()
{
    QFETCH(bool, exists);
    const QString menu = ReportFiles::indexFile("Shop");
    if (exists)
        TestEnv::writeFile(menu, "<html></html>");
    // Opens menu.html when it exists and shows a message box otherwise; in neither case is the
    // fragment rebuilt.
    EngineReport(source({{"a", "1"}}), m_host).openIndexPage();
    if (exists) {
        QCOMPARE(m_env->desktop().files, QStringList{QFileInfo(menu).absoluteFilePath()});
        QVERIFY(m_env->messages().shown.isEmpty());
    } else {
        QVERIFY(m_env->desktop().files.isEmpty());
        QCOMPARE(m_env->messages().shown.size(), 1);
        const testsupport::ShownMessage& box = m_env->messages().shown.first();
        QCOMPARE(box.text,
                 QStringLiteral("Report template file is missing. You need to re-store the report template "
                                "file by re-install the program."));
        // The box's style and title are compared as TestEnv records them.
        QCOMPARE(box.style, 16);
        QCOMPARE(box.title, QStringLiteral("Report"));
    }
    QVERIFY(!QFile::exists(ReportFiles::engineFragmentFile("Shop", "Alpha"))); // nothing rebuilt
}

QTEST_GUILESS_MAIN(TestEngineReport)
#include "tst_enginereport.moc"
