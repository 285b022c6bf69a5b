/*
 * Tests the keyword spreadsheet report end to end: a report grid and a project go through
 * KeywordSpreadsheet::create, and the written workbook is read back with XlsxDump to check cells,
 * widths, merges, fills and fonts. TestEnv supplies a per-test folder tree, a message box
 * recorder, a desktop that records opened files and a busy-cursor flag. Each test checks what the
 * user sees (boxes, opened file, cleared status, cursor) next to what is left on disk. Lower-level
 * tests drive SpreadsheetReport, XlsxFile::replace and the start-up leftover sweep directly.
 */
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/UiServices.h"
#include "reports/KeywordSpreadsheet.h"
#include "reports/ReportFiles.h"
#include "reports/ReportGrid.h"
#include "reports/SpreadsheetReport.h"
#include "reports/XlsxFile.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"
#include "support/XlsxDump.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

using testsupport::TestEnv;
using testsupport::XlsxDump;

namespace {

// Header texts of a full report grid; the report finds its columns by these names, so Counts and
// Show exist in the grid but never reach the sheet.
const QStringList kGridHeader{"Show",          "Keyword", "Counts", "Positions", "Page",
                              "Last Position", "Change",  "URL",    "Status"};

// A grid of texts: the header row, then one row per keyword.
class TableGrid : public ReportGrid
{
public:
    // Defaults to a grid holding only the header row; passing an empty list gives a grid with no
    // rows at all, which gridWithoutRows uses.
    explicit TableGrid(QList<QStringList> rows = {kGridHeader}) : m_rows(std::move(rows)) {}
    int rows() const override { return int(m_rows.size()); }
    // Column count comes from the first row only, and is 0 for an empty grid.
    int columns() const override { return m_rows.isEmpty() ? 0 : int(m_rows.first().size()); }
    // QList::value returns an empty string for any row or position out of range, so short rows
    // read as blank cells instead of failing.
    QString text(int row, int position) const override { return m_rows.value(row).value(position); }

    // A keyword row: the keyword and, in grid order, count, position, page, last, change,
    // URL and status derived from it.
    void addKeyword(const QString& keyword)
    {
        // Show is "-1" and every other cell is the keyword plus a suffix, so a test can tell from
        // a sheet cell which grid column it came from; for example "shoes" gives "shoes#p" under
        // Positions.
        m_rows.append({"-1", keyword, keyword + "#n", keyword + "#p", keyword + "#g", keyword + "#l",
                       keyword + "#c", keyword + "#u", keyword + "#s"});
    }

private:
    QList<QStringList> m_rows;
};

// Desktop that reports failure for every open, while still recording the files it was asked to
// open, so the "no program" path can be checked.
class RefusingDesktop : public platform::DesktopService
{
public:
    bool openUrl(const QString&) override { return false; }
    bool openFile(const QString& path) override
    {
        files.append(path);
        return false;
    }
    QStringList files;
};

// Builds a project named "Shop" with one tracked address per URL, in the given order; an empty
// list gives a project with no addresses.
Project projectWith(const QStringList& urls)
{
    Project project;
    project.setName("Shop");
    Project::AddressList addresses;
    for (const QString& url : urls) {
        TrackedAddress address;
        address.setUrl(url);
        addresses.append(address);
    }
    project.setAddresses(addresses);
    return project;
}

// Runs the report and counts how often it cleared the status text.
struct Run
{
    // Both pointers must be set before the call; tests set them by aggregate initialisation, as in
    // Run{&project, &grid}, leaving the names at their defaults.
    const Project* project = nullptr;
    const ReportGrid* grid = nullptr;
    QString projectName = "Shop";
    QString engineName = "Google (UK)";
    int statusCleared = 0;

    void operator()()
    {
        // The status callback captures this, so statusCleared counts calls made through this Run
        // object; the tests expect 1 after any attempt that reached the template and 0 when the
        // grid has no rows.
        KeywordSpreadsheet::create({project, projectName, engineName, grid, [this] { ++statusCleared; }});
    }
    // The expected output path, derived from the same engine and project names the report was
    // given.
    QString file() const { return ReportFiles::spreadsheetFile(engineName, projectName); }
};

QString cellName(const QString& column, int row)
{
    // Spreadsheet address from a column letter and a 1-based row, e.g. "C" and 12 give "C12".
    return column + QString::number(row);
}

// Includes hidden files and descends into subfolders, so any temporary or partial file left next
// to a report also shows up in the list.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

class TestSpreadsheetReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void valuesStayText_data();
    void valuesStayText();
    void gridColumnsFoundByHeader();
    void columnLetter_data();
    void columnLetter();
    void sheetCalls();
    void templateMissing();
    void brokenTemplate_data();
    void brokenTemplate();
    void failedWriteKeepsPreviousFile_data();
    void failedWriteKeepsPreviousFile();
    void noProgramToOpen();
    void gridWithoutRows();
    void namesStayInsideReports();
    void writtenWhileAnotherCopyStarts();
};

void TestSpreadsheetReport::layout_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<int>("headerRow");
    QTest::addColumn<int>("barRow");

    // Expected rows: the header row is 9 plus one per address (0 gives 9, 2 gives 11), and the bar
    // row is header + 2 + keyword count, e.g. 11 + 2 + 3 = 16.
    QTest::newRow("no address, empty grid") << QStringList() << QStringList() << 9 << 11;
    QTest::newRow("no address, one keyword") << QStringList() << QStringList{"shoes"} << 9 << 12;
    QTest::newRow("two addresses, three keywords") << QStringList{"http://www.a.com/", "b.org"}
                                                   << QStringList{"shoes", "red boots", "socks"} << 11 << 16;
}

void TestSpreadsheetReport::layout()
{
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, keywords);
    QFETCH(int, headerRow);
    QFETCH(int, barRow);

    TestEnv env;
    // Fixed clock so the date cell can be compared with the long date of the same day.
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    testsupport::setPreference("ReporterName", "Ann Lee");
    testsupport::setPreference("CompanyName", "Lee & Co");
    testsupport::setPreference("WebSite", "https://lee.example/");
    const Project project = projectWith(addresses);
    TableGrid grid;
    for (const QString& keyword : keywords)
        grid.addKeyword(keyword);
    Run run{&project, &grid};
    // The run must end without any message box, open exactly the written file once, clear the
    // status once and leave the cursor normal.
    run();

    QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
    QCOMPARE(env.desktop().files, QStringList{run.file()});
    QCOMPARE(run.statusCleared, 1);
    QVERIFY(!env.cursor().busy);
    XlsxDump sheet(run.file(), "Report");
    QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
    QCOMPARE(sheet.sheetNames(), QStringList{"Report"});

    // The template's part.
    QCOMPARE(sheet.text("A1"), QString("Orvanta report"));
    QVERIFY(sheet.cell("A1").value("bold").toBool());
    QCOMPARE(sheet.cell("A1").value("size").toDouble(), 16.0);
    // Column widths come from the template and must not be changed by the data written.
    const QList<std::pair<QString, double>> widths{{"A", 3},  {"B", 38}, {"C", 10}, {"D", 8}, {"E", 12},
                                                   {"F", 10}, {"G", 50}, {"H", 12}, {"I", 3}};
    for (const auto& [column, width] : widths)
        QCOMPARE(sheet.width(column), width);
    QCOMPARE(sheet.text("B4"), QString("Date:"));
    QCOMPARE(sheet.text("B7"), QString("Site URLs:"));

    // Date, project, engine, addresses.
    QCOMPARE(sheet.text("C4"), platform::longDate(QDate(2026, 3, 5)));
    QCOMPARE(sheet.text("C5"), QString("Shop"));
    QCOMPARE(sheet.text("C6"), QString("Google (UK)"));
    for (int i = 0; i < addresses.size(); ++i)
        QCOMPARE(sheet.text(cellName("C", 7 + i)), addresses[i]);

    // Header, keyword rows in grid order, bar.
    const QStringList headers{"Keywords", "Position", "Page", "LastPos", "Change", "URL", "Status"};
    // Report columns B to H map to grid columns Keyword, Positions, Page, Last Position, Change,
    // URL and Status, so the Counts text (#n) is never expected.
    const QStringList columns{"B", "C", "D", "E", "F", "G", "H"};
    for (int k = 0; k < headers.size(); ++k)
        QCOMPARE(sheet.text(cellName(columns[k], headerRow)), headers[k]);
    // The row right under the header is left empty; keyword rows start at headerRow + 2.
    QVERIFY(sheet.text(cellName("B", headerRow + 1)).isEmpty());
    const QStringList suffixes{"", "#p", "#g", "#l", "#c", "#u", "#s"};
    for (int i = 0; i < keywords.size(); ++i) {
        for (int k = 0; k < columns.size(); ++k)
            QCOMPARE(sheet.text(cellName(columns[k], headerRow + 2 + i)), keywords[i] + suffixes[k]);
    }
    QVERIFY(sheet.text(cellName("B", barRow)).isEmpty());

    // Exactly these merges.
    const int s = barRow + 3;
    // The sorted list must equal the sheet's merges exactly, so any extra merge also fails the
    // test.
    QStringList merges{"A1:H1", "C4:H4", "C5:H5", "C6:H6"};
    for (int i = 0; i < addresses.size(); ++i)
        merges << QString("C%1:H%1").arg(7 + i);
    merges << QString("B%1:I%1").arg(s) << QString("B%1:H%1").arg(s + 1) << QString("B%1:H%1").arg(s + 2);
    merges.sort();
    QCOMPARE(sheet.merges(), merges);

    // Signature.
    QCOMPARE(sheet.text(cellName("B", s)), QString("This report is generated by: Ann Lee"));
    QCOMPARE(sheet.text(cellName("B", s + 1)), QString("Lee & Co"));
    QCOMPARE(sheet.text(cellName("B", s + 2)), QString("https://lee.example/"));

    // Fill only on A to H of the two bars; bold nowhere below the title.
    QStringList filled;
    for (const QString& address : sheet.cellAddresses()) {
        const QJsonObject cell = sheet.cell(address);
        // Any cell with a fill must use the bar colour, and the filled cells are collected to
        // compare with the two bars afterwards.
        if (!cell.value("fill").isNull()) {
            QCOMPARE(cell.value("fill").toString(), QString("61C4F3"));
            filled << address;
        }
        // Row number is the text after the first digit of the address, e.g. "AB12" gives 12; rows
        // 1 and 2 are left out of the bold check because the title is bold.
        const int row = address.mid(address.indexOf(QRegularExpression("[0-9]"))).toInt();
        if (row >= 3)
            QVERIFY2(!cell.value("bold").toBool(), qPrintable(address));
    }
    QStringList bars;
    for (const int row : {headerRow, barRow}) {
        for (const QString& column : QStringList{"A", "B", "C", "D", "E", "F", "G", "H"})
            bars << cellName(column, row);
    }
    filled.sort();
    bars.sort();
    QCOMPARE(filled, bars);
}

void TestSpreadsheetReport::valuesStayText_data()
{
    QTest::addColumn<QString>("value");
    // Each value is something a spreadsheet might read as a formula, a number, a link or markup;
    // all of them must come back unchanged as text.
    QTest::newRow("formula") << "=1+1";
    QTest::newRow("hyperlink") << "=HYPERLINK(\"http://evil.example/\",\"x\")";
    QTest::newRow("plus") << "+2";
    QTest::newRow("minus") << "-3";
    QTest::newRow("leading zeros") << "0042";
    QTest::newRow("at") << "@x";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Zürich 東京");
    QTest::newRow("markup") << "<b>&amp;</b>";
}

void TestSpreadsheetReport::valuesStayText()
{
    QFETCH(QString, value);
    TestEnv env;
    const Project project = projectWith({value});
    // The value stands in the Keyword, Positions, URL and Status columns, while the other cells
    // hold digits that are not checked.
    TableGrid grid({kGridHeader, {"0", value, "1", value, "2", "3", "4", value, value}});
    // The value is also the project name, and the engine is a plain name, so C5 and C7 (the single
    // address) carry the value as well.
    Run run{&project, &grid, value, "Bing"};
    run();

    XlsxDump sheet(run.file());
    QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
    // With one address the header is on row 10, so the only keyword row is 12; each of these cells
    // must hold the exact text and have the string cell type "s".
    for (const QString& address : {"C5", "C7", "B12", "C12", "G12", "H12"}) {
        QVERIFY2(sheet.text(address) == value, qPrintable(address + ": " + sheet.text(address)));
        QCOMPARE(sheet.cell(address).value("type").toString(), QString("s"));
    }
}

void TestSpreadsheetReport::gridColumnsFoundByHeader()
{
    // A grid whose columns stand in another order (headers matched without regard to
    // case) fills the report's columns in the report's order; a project that leaves out
    // keywords without a ranking from its reports still gets every row here.
    TestEnv env;
    Project project = projectWith({});
    project.setExcludeUnranked(true);
    // Header order is reversed and "status" is lower case; the second row has a Show value of "0"
    // and empty ranking cells.
    TableGrid grid({{"status", "URL", "Change", "Last Position", "Page", "Positions", "Keyword", "Show"},
                    {"S1", "U1", "C1", "L1", "G1", "P1", "K1", "-1"},
                    {"S2", "", "", "", "", "", "unranked", "0"}});
    Run run{&project, &grid};
    run();

    XlsxDump sheet(run.file());
    QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
    // The first keyword row, read B to H, must follow the report's order whatever order the grid
    // used.
    const QStringList first{"K1", "P1", "G1", "L1", "C1", "U1", "S1"};
    const QStringList columns{"B", "C", "D", "E", "F", "G", "H"};
    for (int k = 0; k < columns.size(); ++k)
        QCOMPARE(sheet.text(cellName(columns[k], 11)), first[k]);
    QCOMPARE(sheet.text("B12"), QString("unranked"));
    QCOMPARE(sheet.text("H12"), QString("S2"));
    // With no addresses and two keyword rows the bar lands on row 13 (9 + 2 + 2).
    QCOMPARE(sheet.cell("A13").value("fill").toString(), QString("61C4F3"));
}

void TestSpreadsheetReport::columnLetter_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("letters");
    // 1 to 78 map to one or two letters (AA follows Z, BA follows AZ); 0, 79 and negatives give an
    // empty result plus one message box.
    QTest::newRow("1") << 1 << "A";
    QTest::newRow("26") << 26 << "Z";
    QTest::newRow("27") << 27 << "AA";
    QTest::newRow("52") << 52 << "AZ";
    QTest::newRow("53") << 53 << "BA";
    QTest::newRow("78") << 78 << "BZ";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("79") << 79 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestSpreadsheetReport::columnLetter()
{
    QFETCH(int, column);
    QFETCH(QString, letters);
    TestEnv env;
    QCOMPARE(SpreadsheetReport::columnLetter(column), letters);
    if (letters.isEmpty()) {
        QCOMPARE(env.messages().shown.size(), 1);
        QCOMPARE(env.messages().shown[0].text, QString("Unable to Return Column Letter"));
        QCOMPARE(env.messages().shown[0].style, 0);
        QCOMPARE(env.messages().shown[0].title, QString("clsZenthalExcel.getcolumn"));
    } else {
        QVERIFY(env.messages().shown.isEmpty());
    }
}

void TestSpreadsheetReport::sheetCalls()
{
    // Calls on a sheet or block that does not exist end without effect (the font change
    // says so in a box); merges that would overlap leave one valid block.
    TestEnv env;
    QTemporaryDir dir;
    SpreadsheetReport report;
    // Opening sets the busy cursor, and it stays set until writeAndOpen finishes.
    report.open(KeywordSpreadsheet::templateFile(), dir.filePath("out.xlsx"));
    QVERIFY(env.cursor().busy);
    // Each of these calls must be ignored without a box: an unknown sheet, row 0, a column past
    // the last one, a text that is not a range and a range past the last column; the sheet name is
    // matched without regard to case, as "report" still writes B2.
    report.setText("Missing", 2, 2, "lost");
    report.setText("report", 2, 2, "kept");
    report.setText("Report", 0, 2, "row 0");
    report.setText("Report", 2, 16385, "beyond");
    report.merge("Report", "not a range");
    report.setFill("Report", "A2:ZZZZ2", 1, 2, 3);
    QVERIFY(env.messages().shown.isEmpty());
    SpreadsheetReport::FontChange bold;
    bold.bold = true;
    // Font changes, unlike the calls above, show a box for an unknown sheet and for an incomplete
    // range, giving exactly two boxes.
    report.changeFont("Missing", "A1:B2", bold);
    report.changeFont("Report", "A1:", bold);
    QCOMPARE(env.messages().shown.size(), 2);
    QCOMPARE(env.messages().shown[0].text, QString("Subscript out of range"));
    QCOMPARE(env.messages().shown[0].style, 0);

    report.merge("Report", "B2:D3");
    // Merging a block that overlaps an earlier one keeps only the newer block, and a one-cell
    // range adds no merge, so only the template's A1:H1 and D3:E9 remain.
    report.merge("Report", "D3:E9"); // overlaps: replaces B2:D3
    report.merge("Report", "F2");    // one cell: no merge
    QVERIFY(report.writeAndOpen());
    QVERIFY(!env.cursor().busy);
    XlsxDump sheet(dir.filePath("out.xlsx"));
    QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
    QCOMPARE(sheet.text("B2"), QString("kept"));
    QCOMPARE(sheet.merges(), QStringList({"A1:H1", "D3:E9"}));
    // The failed fill call above must have left A2 without any fill.
    QVERIFY(sheet.cell("A2").value("fill").toString().isEmpty());
}

void TestSpreadsheetReport::templateMissing()
{
    TestEnv env;
    QTemporaryDir emptyData;
    // Pointing the data folder at an empty directory hides the template; it is unset right after
    // the run so later tests find the real template again.
    qputenv("ZO_DATA_DIR", QFile::encodeName(emptyData.path()));
    const Project project = projectWith({"a.com"});
    TableGrid grid;
    grid.addKeyword("shoes");
    Run run{&project, &grid};
    run();
    qunsetenv("ZO_DATA_DIR");

    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text,
             QString("Report template file is missing. Please reinstall the full version and try again."));
    QCOMPARE(env.messages().shown[0].style, 64);
    QCOMPARE(env.messages().shown[0].title, QString("Excel Report"));
    // Nothing may be written under reports and nothing opened, yet the status is still cleared
    // once and the cursor restored.
    QVERIFY(filesUnder(env.path("reports")).isEmpty());
    QVERIFY(env.desktop().files.isEmpty());
    QCOMPARE(run.statusCleared, 1);
    QVERIFY(!env.cursor().busy);
}

void TestSpreadsheetReport::brokenTemplate_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // Each broken template maps to one error text: a template without a Report sheet, content that
    // is not JSON, and a cell address with row 0.
    QTest::newRow("no sheet Report")
        << QByteArray(R"({"sheets": [{"name": "Other", "cells": [{"cell": "A1", "text": "x"}]}]})")
        << "Subscript out of range";
    QTest::newRow("not JSON") << QByteArray("PK\x03\x04 not a template") << "Type mismatch";
    QTest::newRow("bad cell address")
        << QByteArray(R"({"sheets": [{"name": "Report", "cells": [{"cell": "A0", "text": "x"}]}]})")
        << "Type mismatch";
}

void TestSpreadsheetReport::brokenTemplate()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    TestEnv env;
    QTemporaryDir data;
    // The broken template is placed under the file name the report looks for in the data folder,
    // so it is read instead of the real one.
    TestEnv::writeFile(data.filePath("report-template.json"), content);
    qputenv("ZO_DATA_DIR", QFile::encodeName(data.path()));
    const Project project = projectWith({});
    TableGrid grid;
    Run run{&project, &grid};
    run();
    qunsetenv("ZO_DATA_DIR");

    // The same text must appear in the box and as a line in the log ending in CRLF.
    const QString text = "ExcelReport_Error: " + error;
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text, text);
    QCOMPARE(env.messages().shown[0].style, 16);
    QCOMPARE(env.messages().shown[0].title, QString("Zenthal Orvanta"));
    QVERIFY(env.log().contains(text + "\r\n"));
    QVERIFY(filesUnder(env.path("reports")).isEmpty());
    QVERIFY(env.desktop().files.isEmpty());
    QCOMPARE(run.statusCleared, 1);
    QVERIFY(!env.cursor().busy);
}

void TestSpreadsheetReport::failedWriteKeepsPreviousFile_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<QString>("error");
    // Two ways a write can fail: a file size cap on the process, or a plain file standing where
    // the report's folder must be.
    QTest::newRow("file size limit") << true << "Device I/O error";
    QTest::newRow("file where the folder must be") << false << "Path not found";
}

void TestSpreadsheetReport::failedWriteKeepsPreviousFile()
{
    QFETCH(bool, sizeLimit);
    QFETCH(QString, error);
    TestEnv env;
    const Project project = projectWith({"a.com"});
    TableGrid grid;
    grid.addKeyword("first");
    Run run{&project, &grid};
    QByteArray before;
    // In the size-limit case a first, small report is written and its bytes kept, so the later
    // failed write can be checked against it.
    if (sizeLimit) {
        run();
        before = TestEnv::readFile(run.file());
        QVERIFY(!before.isEmpty());
    } else {
        // Writes a file at the path of the report's folder, so the folder cannot be created.
        TestEnv::writeFile(QFileInfo(run.file()).absolutePath(), "in the way");
    }
    // Clears what the first run opened, so the check below sees only the second run.
    env.desktop().files.clear();
    QVERIFY(env.messages().shown.isEmpty());

    // Adds 200 rows so the second report is well above the 2048-byte cap.
    for (int i = 0; i < 200; ++i)
        grid.addKeyword("more keywords to write " + QString::number(i));
    {
        // The cap holds only inside this block; in the folder case it is set so high that only the
        // blocking file can make the write fail.
        testsupport::FileSizeLimit limit(sizeLimit ? 2048 : 1 << 30);
        run();
    }

    const QString text = "ExcelReport_Error: " + error;
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text, text);
    QCOMPARE(env.messages().shown[0].style, 16);
    QVERIFY(env.log().contains(text + "\r\n"));
    QVERIFY(env.desktop().files.isEmpty());
    QVERIFY(!env.cursor().busy);
    if (sizeLimit) {
        // The earlier report must be byte for byte unchanged after the failed replace.
        QCOMPARE(TestEnv::readFile(run.file()), before);
        // Nothing half-written is left beside it.
        QCOMPARE(filesUnder(env.path("reports")), QStringList{run.file()});
    } else {
        // The blocking file must still hold its text, so the failed write did not remove or
        // overwrite it.
        QCOMPARE(TestEnv::readFile(QFileInfo(run.file()).absolutePath()), QByteArray("in the way"));
    }
}

void TestSpreadsheetReport::noProgramToOpen()
{
    TestEnv env;
    auto desktop = std::make_shared<RefusingDesktop>();
    // Replaces the recording desktop from TestEnv with one that refuses to open anything.
    platform::ui::setDesktop(desktop);
    const Project project = projectWith({});
    TableGrid grid;
    grid.addKeyword("shoes");
    Run run{&project, &grid};
    run();

    // The open was still tried with the written file, and the box names that same path.
    QCOMPARE(desktop->files, QStringList{run.file()});
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text,
             "The report was saved as " + run.file() + ", but no program is set to open it.");
    QCOMPARE(env.messages().shown[0].style, 48);
    QCOMPARE(env.messages().shown[0].title, QString("Excel Report"));
    // The report stays on disk and readable even though it could not be opened.
    QVERIFY(XlsxDump(run.file()).ok());
    QCOMPARE(run.statusCleared, 1);
}

void TestSpreadsheetReport::gridWithoutRows()
{
    TestEnv env;
    const Project project = projectWith({"a.com"});
    // A grid with no rows, not even a header: no file, no box, no open, and the status is never
    // cleared.
    TableGrid grid(QList<QStringList>{});
    Run run{&project, &grid};
    run();
    QVERIFY(env.messages().shown.isEmpty());
    QVERIFY(env.desktop().files.isEmpty());
    QVERIFY(filesUnder(env.path("reports")).isEmpty());
    QCOMPARE(run.statusCleared, 0);
}

void TestSpreadsheetReport::namesStayInsideReports()
{
    TestEnv env;
    const Project project = projectWith({});
    TableGrid grid;
    // Project and engine names carrying path parts; they feed the output file name.
    Run run{&project, &grid, "../x", "a/b"};
    run();

    QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
    QCOMPARE(env.desktop().files.size(), 1);
    const QString opened = env.desktop().files.first();
    const QString reports = QFileInfo(env.path("reports")).canonicalFilePath() + "/";
    // Canonical paths resolve any "..", so this checks that the file really ends up under the
    // reports folder.
    QVERIFY2(QFileInfo(opened).canonicalFilePath().startsWith(reports), qPrintable(opened));
    QCOMPARE(QFileInfo(opened).dir().dirName().contains('/'), false);
    // The file sits exactly one folder below reports: its parent's parent is the reports folder
    // itself.
    QCOMPARE(QFileInfo(QFileInfo(opened).canonicalPath()).canonicalPath() + "/", reports);
    QVERIFY(opened.endsWith(".xlsx"));
    QCOMPARE(filesUnder(env.path("reports")).size(), 1);
    XlsxDump sheet(opened);
    QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
    // The names are still written into the sheet exactly as given.
    QCOMPARE(sheet.text("C5"), QString("../x"));
    QCOMPARE(sheet.text("C6"), QString("a/b"));
}

// The start-up sweep of a second copy of the program, again and again while a report is
// written: it leaves the report's partial file alone, and every write succeeds.
void TestSpreadsheetReport::writtenWhileAnotherCopyStarts()
{
    TestEnv env;
    const QString path = ReportFiles::spreadsheetFile("Google (UK)", "Shop");
    // About 10 000 text cells, so each write takes long enough for the sweeps to run during it.
    Worksheet sheet("Report");
    for (int row = 1; row <= 2000; ++row) {
        for (int column = 1; column <= 5; ++column)
            sheet.setText(row, column, QStringLiteral("cell %1 %2").arg(row).arg(column));
    }
    constexpr int kWrites = 10;
    QStringList failures;
    std::atomic<bool> writing{true};
    // The writer thread replaces the same file ten times and collects any error text instead of
    // letting it end the thread.
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i) {
            try {
                XlsxFile::replace(path, {sheet});
            } catch (const platform::AppError& e) {
                failures.append(e.description());
            }
        }
        // Atomic flag so the sweeping loop on this thread sees the end of writing.
        writing = false;
    });
    // Keeps sweeping while the writer runs and for at least 200 sweeps overall, so the sweep runs
    // even if the writer finishes early.
    for (int sweeps = 0; writing || sweeps < 200; ++sweeps)
        startup::removeWriteLeftovers();
    // Joined before failures is read, so the list is no longer written to by the writer.
    writer.join();

    QVERIFY2(failures.isEmpty(), qPrintable(QString("%1 of %2 writes failed, first: %3")
                                                .arg(failures.size())
                                                .arg(kWrites)
                                                .arg(failures.value(0))));
    // Only the final report may remain; no partial or temporary file may be left beside it.
    QCOMPARE(filesUnder(env.path("reports")), QStringList{path});
    XlsxDump written(path);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    // The last cell written is present, so the final replace produced a complete sheet.
    QCOMPARE(written.text("E2000"), QString("cell 2000 5"));
}

QTEST_GUILESS_MAIN(TestSpreadsheetReport)
#include "tst_spreadsheetreport.moc"
