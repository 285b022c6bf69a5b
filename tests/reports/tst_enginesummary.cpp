/*
 * Tests EngineSummaryReport, which reads each engine's results file for the project "Shop" and
 * turns it into one keyword table per run of engines of the same market. `collect` returns those
 * tables as data, and `create` renders them into the engine summary HTML page. Each test starts
 * from a fresh TestEnv, a fixed clock and a cleared RecordingHost. Because of this, files, log
 * lines and recorded progress calls never carry over from one test to the next. Most tests first
 * check the collected rows and then the page text that `create` writes.
 */
#include "RecordingHost.h"

#include "foundation/Project.h"
#include "platform/Clock.h"
#include "reports/EngineSummaryReport.h"
#include "reports/ReportFiles.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTest>

using testsupport::TestEnv;

namespace {

using Rows = QList<QStringList>;

// Every market table on the page opens with this exact tag, so counting it counts tables and
// finding it locates a table.
const QString kTableOpen =
    QStringLiteral("<table width=100% bgcolor=#CCD8EA border=0 cellpadding=0 cellspacing=1>");

// Engines of the map: two markets, listed in the table in this order.
MarketMap markets()
{
    // Entries are "market|engine": three engines belong to "World" and two to "Europe". The
    // `enginesCount` test shows that lookups in this map ignore letter case.
    return MarketMap::fromEntries(
        {"World|Alpha", "World|Beta", "World|Bing (US)", "Europe|Gamma", "Europe|Delta"});
}

// The name must stay "Shop", since writeResults and engineSummaryFile build their paths from that
// same name.
Project project(const QStringList& engines)
{
    Project p;
    p.setName(QStringLiteral("Shop"));
    // The address list and the engine list are set explicitly, even when empty. With no engine
    // list at all, `collect` gives nothing (see noEngineList).
    p.setAddresses(Project::AddressList());
    p.setEngines(engines);
    return p;
}

void writeResults(const QString& engine, const QByteArray& lines)
{
    // Writes the raw bytes as the results file of that engine, where the report looks for it.
    TestEnv::writeFile(ReportFiles::resultsFile(QStringLiteral("Shop"), engine), lines);
}

// A results line as the keyword list writes it: keyword;count;position;page;last;change;url;status
QByteArray line(const QByteArray& keyword, const QByteArray& position)
{
    // Only the keyword and the third field (the position) reach the tables. Every line ends in CR
    // LF.
    return keyword + ";100;" + position + ";1;;;http://shop.com/;12/1/2026\r\n";
}

} // namespace

class TestEngineSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A fresh environment per test keeps results files, the log and messages from leaking
        // between tests.
        m_env = std::make_unique<TestEnv>();
        // Clears recorded calls and flags such as `unattended` and `overshoot` before each test.
        m_host = RecordingHost();
        // Pins the clock so anything time-based in the page is the same on every run.
        platform::Clock::setNowForTest(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    }
    void cleanup()
    {
        m_env.reset();
        // Restores the real clock after each test.
        platform::Clock::reset();
    }

    void noEngines();
    void noEngineList();
    void oneMarketWhateverComesFirst();
    void missingResultsFileKeepsItsColumn();
    void resultLines_data();
    void resultLines();
    void rowOrderAfterTwoEngines();
    void runsOfOneMarketAreTablesOfTheirOwn();
    void engineNotInTheTable();
    void trimBracketString_data();
    void trimBracketString();
    void pageRows();
    void progress();
    void enginesCount();
    void failedWriteKeepsThePreviousFile_data();
    void failedWriteKeepsThePreviousFile();

private:
    // Each call builds a new report over the same market map and host, so no state is kept between
    // `collect` and `create`.
    EngineSummaryReport report() { return EngineSummaryReport(ReportSignature(), markets(), m_host); }
    EngineSummaryData collect(const QStringList& engines)
    {
        // A missing result becomes a single table named "<nothing>" with no rows. A test then
        // fails on its comparisons instead of dereferencing an empty optional.
        const std::optional<EngineSummaryData> data = report().collect(project(engines));
        if (!data)
            return {{QStringLiteral("<nothing>"), {}}};
        return *data;
    }

    std::unique_ptr<TestEnv> m_env;
    RecordingHost m_host;
};

void TestEngineSummary::noEngines()
{
    // An empty engine list still gives one table, and that table has no rows, not even a header.
    const EngineSummaryData data = collect({});
    QCOMPARE(data.size(), 1);
    QVERIFY(data.first().rows.isEmpty());

    const Project p = project({});
    report().create(p);
    const QString page = QString::fromUtf8(TestEnv::readFile(ReportFiles::engineSummaryFile("Shop")));
    // The page opens with the charset declaration followed by the HTML head.
    QVERIFY(page.startsWith(ReportFiles::charsetDeclaration + "<html><head><title>Zenthal Orvanta Report"));
    // The empty table is still opened and closed, followed by the spacing and `<center>` that end
    // each table.
    QVERIFY(page.contains(kTableOpen + "</table><br><br><br><center>\r\n"));
    // No engine means no market heading, which is drawn in red font.
    QVERIFY(!page.contains(QStringLiteral("<font color=#FF0000>")));
    QVERIFY(page.endsWith(QStringLiteral("</font></p>\r\n")));
}

void TestEngineSummary::noEngineList()
{
    Project p;
    p.setName(QStringLiteral("Shop"));
    // Without an engine list, `collect` yields nothing, `create` writes no file and only an error
    // line lands in the log.
    QVERIFY(!report().collect(p));
    report().create(p);
    QVERIFY(!QFile::exists(ReportFiles::engineSummaryFile("Shop")));
    QVERIFY(m_env->log().contains(QStringLiteral(
        "frmMain_GetEnginesummaryRepoet error: Object variable or With block variable not set\r\n")));
}

void TestEngineSummary::oneMarketWhateverComesFirst()
{
    // Both engines are in Europe, so they form one table. Trace: Gamma gives shoes, boots. Delta
    // meets boots again, which moves boots up below the header, giving boots, shoes. Shoes has no
    // Delta cell and stays empty.
    writeResults("Gamma", line("shoes", "3") + line("boots", "7"));
    writeResults("Delta", line("boots", "2"));
    const EngineSummaryData data = collect({"Gamma", "Delta"});
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first().market, QStringLiteral("Europe"));
    QCOMPARE(data.first().rows,
             (Rows{{"EnginesKeyword", "Gamma", "Delta"}, {"boots", "7", "2"}, {"shoes", "3", ""}}));
}

void TestEngineSummary::missingResultsFileKeepsItsColumn()
{
    // Beta has no results file, yet it keeps its header column and gets empty cells.
    writeResults("Alpha", line("shoes", "3"));
    const EngineSummaryData data = collect({"Alpha", "Beta"});
    QCOMPARE(data.first().rows, (Rows{{"EnginesKeyword", "Alpha", "Beta"}, {"shoes", "3", ""}}));
}

void TestEngineSummary::resultLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Rows>("rows");
    // Keywords match regardless of case. The first spelling labels the row, and the later position
    // (6) replaces the earlier one (4).
    QTest::newRow("letter case shares a row, first form shown")
        << QByteArray(line("Red Shoes", "4") + line("red shoes", "6")) << Rows{{"Red Shoes"}};
    // "open;5;" has three fields with an empty position and so yields a row with an empty cell.
    // "closed;5" (two fields) and "none" (one field) give no row.
    QTest::newRow("keyword;count; gives an empty position, keyword;count is skipped")
        << QByteArray("open;5;\r\nclosed;5\r\nnone\r\n") << Rows{{"open"}};
    // A keyword with "(1)" appended is not merged with the plain keyword.
    QTest::newRow("extra-hit rows are rows of their own")
        << QByteArray(line("shoes", "2") + line("shoes(1)", "5")) << Rows{{"shoes"}, {"shoes(1)"}};
    // LF, a lone CR and a missing final line end all end a line.
    QTest::newRow("LF and CR line ends") << QByteArray("a;1;4\nb;1;5\rc;1;6") << Rows{{"a"}, {"b"}, {"c"}};
}

// Only the keyword column of each row is given in rows; the positions are checked below.
void TestEngineSummary::resultLines()
{
    QFETCH(QByteArray, file);
    QFETCH(Rows, rows);
    writeResults("Alpha", file);
    const EngineSummaryData data = collect({"Alpha"});
    // Drops the header row so that only keyword rows are compared.
    const Rows got = data.first().rows.mid(1);
    QCOMPARE(got.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(got.at(i).first(), rows.at(i).first());
    // Two of the rows also check the position cell of their first row.
    if (QTest::currentDataTag() == QLatin1String("letter case shares a row, first form shown"))
        QCOMPARE(got.first(), (QStringList{"Red Shoes", "6"}));
    if (QTest::currentDataTag() ==
        QLatin1String("keyword;count; gives an empty position, keyword;count is skipped"))
        QCOMPARE(got.first(), (QStringList{"open", ""}));
}

// A keyword met again moves up to directly below the header.
void TestEngineSummary::rowOrderAfterTwoEngines()
{
    // Trace: Alpha gives a, b, c. Beta meets a again, which moves a below the header, giving a, b,
    // c. It then meets b, which moves b below the header, giving b, a, c. The new keyword d is
    // appended, so the order is b, a, c, d.
    writeResults("Alpha", line("a", "1") + line("b", "2") + line("c", "3"));
    writeResults("Beta", line("a", "4") + line("b", "5") + line("d", "6"));
    const EngineSummaryData data = collect({"Alpha", "Beta"});
    QCOMPARE(data.first().rows, (Rows{{"EnginesKeyword", "Alpha", "Beta"},
                                      {"b", "2", "5"},
                                      {"a", "1", "4"},
                                      {"c", "3", ""},
                                      {"d", "", "6"}}));
}

void TestEngineSummary::runsOfOneMarketAreTablesOfTheirOwn()
{
    // The list runs World, Europe, World. Runs are split by list order rather than merged by
    // market, so there are three tables and World appears twice.
    writeResults("Alpha", line("a", "1"));
    writeResults("Gamma", line("a", "2"));
    writeResults("Beta", line("a", "3"));
    const EngineSummaryData data = collect({"Alpha", "Gamma", "Beta"});
    QCOMPARE(data.size(), 3);
    QCOMPARE(data.at(0).market, QStringLiteral("World"));
    QCOMPARE(data.at(0).rows, (Rows{{"EnginesKeyword", "Alpha"}, {"a", "1"}}));
    QCOMPARE(data.at(1).market, QStringLiteral("Europe"));
    QCOMPARE(data.at(2).market, QStringLiteral("World"));
    QCOMPARE(data.at(2).rows, (Rows{{"EnginesKeyword", "Beta"}, {"a", "3"}}));

    report().create(project({"Alpha", "Gamma", "Beta"}));
    const QString page = QString::fromUtf8(TestEnv::readFile(ReportFiles::engineSummaryFile("Shop")));
    // One table per run, and the market headings appear on the page in engine-list order.
    QCOMPARE(page.count(kTableOpen), 3);
    const qsizetype world1 = page.indexOf(QStringLiteral("<font color=#FF0000><b>World</b></font><br>"));
    const qsizetype europe = page.indexOf(QStringLiteral("<font color=#FF0000><b>Europe</b></font><br>"));
    const qsizetype world2 = page.lastIndexOf(QStringLiteral("<font color=#FF0000><b>World</b></font><br>"));
    QVERIFY(world1 >= 0 && world1 < europe && europe < world2);
}

void TestEngineSummary::engineNotInTheTable()
{
    // "Gone" is in no market. It still gets its own table, with an empty market name.
    writeResults("Gone", line("a", "9"));
    const EngineSummaryData data = collect({"Alpha", "Gone"});
    QCOMPARE(data.size(), 2);
    QCOMPARE(data.at(1).market, QString());
    QCOMPARE(data.at(1).rows, (Rows{{"EnginesKeyword", "Gone"}, {"a", "9"}}));
    report().create(project({"Alpha", "Gone"}));
    // An unmapped engine does not stop `create` from writing the page.
    QVERIFY(QFile::exists(ReportFiles::engineSummaryFile("Shop")));
}

void TestEngineSummary::trimBracketString_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Going by these rows, "(US)", "(de)" and "(DE)" are removed, along with the blank before
    // them. "(uk)", "(AU)", spaced brackets and reversed brackets are kept as they are.
    QTest::newRow("(US)") << "Bing (US)"
                          << "Bing ";
    QTest::newRow("(uk) stays") << "Bing (uk)"
                                << "Bing (uk)";
    QTest::newRow("(AU) stays") << "Bing (AU)"
                                << "Bing (AU)";
    QTest::newRow("( uk ) stays") << "Bing ( uk )"
                                  << "Bing ( uk )";
    QTest::newRow(")( stays") << "Bing )US("
                              << "Bing )US(";
    QTest::newRow("no brackets") << "Bing"
                                 << "Bing";
    // Every matching bracket part in the name is removed, in any letter case.
    QTest::newRow("every occurrence, any case") << "A (de) B (DE)"
                                                << "A  B ";
    QTest::newRow("blanks inside are trimmed for the test only") << "Bing ( US )"
                                                                 << "Bing ( US )";
}

void TestEngineSummary::trimBracketString()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QCOMPARE(EngineSummaryReport::trimBracketString(name), shown);
}

void TestEngineSummary::pageRows()
{
    // The engine name here carries a bracket part. The header shows it trimmed, an empty position
    // becomes an empty cell, and "<" and ">" in a keyword are escaped.
    writeResults("Bing (US)", line("a", "1") + line("b", "") + line("c<i>", "3"));
    report().create(project({"Bing (US)"}));
    const QString page = QString::fromUtf8(TestEnv::readFile(ReportFiles::engineSummaryFile("Shop")));
    // The market heading comes right before the table. The header row is blue with white text, and
    // keyword rows alternate white and grey, starting with white.
    const QString expected =
        "<font color=#FF0000><b>World</b></font><br>" + kTableOpen +
        "<tr bgcolor=#0080C0>\r\n<td align=left widht=30%><font color=#FFFFFF>EnginesKeyword</td>"
        "<td align=center><font color=#FFFFFF>Bing </td></tr>\r\n"
        "<tr bgcolor=#FFFFFF>\r\n<td align=left widht=30%><font color=#000000>a</td>"
        "<td align=center><font color=#000000>1</td></tr>\r\n"
        "<tr bgcolor=#E8E8E8>\r\n<td align=left widht=30%><font color=#000000>b</td>"
        "<td align=center><font color=#000000></td></tr>\r\n"
        "<tr bgcolor=#FFFFFF>\r\n<td align=left widht=30%><font color=#000000>c&lt;i&gt;</td>"
        "<td align=center><font color=#000000>3</td></tr>\r\n"
        "</table><br><br><br><center>\r\n";
    QVERIFY2(page.contains(expected), qPrintable(page));
}

void TestEngineSummary::progress()
{
    // Alpha (World) and Gamma (Europe) give two tables with two and one keyword rows.
    writeResults("Alpha", line("a", "1") + line("b", "2"));
    writeResults("Gamma", line("a", "1"));
    report().create(project({"Alpha", "Gamma"}));
    // Collecting sets the maximum to the engine count, steps once per engine and then goes back to
    // 0. Each table sets the maximum to its row count plus one and counts from 0 up to its row
    // count. World has 3 rows, so the maximum is 4 and the values run 0 to 3.
    QCOMPARE(m_host.calls,
             (QStringList{"max 2", "value 1", "value 2", "value 0",            // collecting
                          "max 4", "value 0", "value 1", "value 2", "value 3", // World: header + 2
                          "max 3", "value 0", "value 1", "value 2",            // Europe: header + 1
                          "value 0"}));
    // The host's overshoot flag stays unset, and the busy cursor is cleared once `create` is done.
    QVERIFY(!m_host.overshoot);
    QVERIFY(!m_env->cursor().busy);
}

void TestEngineSummary::enginesCount()
{
    const MarketMap map = markets();
    // Engine and market names match regardless of case. Alpha and BETA count, "gamma" is in Europe
    // and "Gone" is unmapped, which makes 2. An empty market name counts unmapped engines, so
    // "Gone" gives 1. An empty list gives 0.
    QCOMPARE(EngineSummaryReport::enginesCount(map, {"Alpha", "gamma", "BETA", "Gone"}, "world"), 2);
    QCOMPARE(EngineSummaryReport::enginesCount(map, {"Alpha", "Gone"}, ""), 1);
    QCOMPARE(EngineSummaryReport::enginesCount(map, {}, "World"), 0);
}

void TestEngineSummary::failedWriteKeepsThePreviousFile_data()
{
    QTest::addColumn<bool>("unattended");
    QTest::newRow("attended: Save File box") << false;
    QTest::newRow("unattended: no box") << true;
}

void TestEngineSummary::failedWriteKeepsThePreviousFile()
{
    QFETCH(bool, unattended);
    m_host.unattended = unattended;
    const QString file = ReportFiles::engineSummaryFile("Shop");
    const QByteArray previous = "previous report\r\n";
    TestEnv::writeFile(file, previous);
    // 500 lines come to far more than the 4096-byte limit set below, so writing the page must
    // fail.
    QByteArray many;
    for (int i = 0; i < 500; ++i)
        many += line("keyword number " + QByteArray::number(i), QByteArray::number(i));
    writeResults("Alpha", many);
    {
        // The limit holds only inside this block and is lifted when `limit` goes out of scope.
        testsupport::FileSizeLimit limit(4096);
        report().create(project({"Alpha"}));
    }
    // After the failed write, the previous report is still there byte for byte.
    QCOMPARE(TestEnv::readFile(file), previous);
    QVERIFY(m_env->log().contains(QStringLiteral("frmMain_WriteEngineSummaryReport error: ") + file +
                                  QStringLiteral(": Path/File access error")));
    // The error is always logged, but a Save File box is shown only when not unattended.
    QCOMPARE(m_env->messages().shown.size(), unattended ? 0 : 1);
    if (!unattended) {
        QCOMPARE(m_env->messages().shown.first().title, QStringLiteral("Save File"));
        QCOMPARE(m_env->messages().shown.first().text, file + QStringLiteral(": File too large"));
    }
    // Progress returns to 0 and the cursor is no longer busy, even after the failure.
    QCOMPARE(m_host.progressValue, 0);
    QVERIFY(!m_env->cursor().busy);
}

QTEST_GUILESS_MAIN(TestEngineSummary)
#include "tst_enginesummary.moc"
