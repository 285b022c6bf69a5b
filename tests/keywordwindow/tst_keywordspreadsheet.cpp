/*
 * Builds a project "Shop" with one tracked address, a keyword list and an engine's stored results,
 * opens a real keyword window served by a fake search engine, and makes its spreadsheet report.
 * The workbook is then read back cell by cell. One keyword row per grid row starts at row 12,
 * followed by a coloured closing bar. Each data row varies whether the grid's columns are moved
 * and whether unticked keywords are shown; the expected cells are the same for moved and default
 * columns.
 */
#include "RecordingWindowHost.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "keywordwindow/EngineReports.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "reports/ReportFiles.h"
#include "support/FakeSearchEngine.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"
#include "support/XlsxDump.h"

#include <QtTest>

using testsupport::TestEnv;
using testsupport::XlsxDump;

// The spreadsheet report of a real keyword window, from its Report menu.
class TestKeywordSpreadsheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesTheGridAsShown_data();
    void copiesTheGridAsShown();
};

void TestKeywordSpreadsheet::copiesTheGridAsShown_data()
{
    QTest::addColumn<bool>("moveColumns");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QStringList>("keywords");

    // "boot" is unticked in the list file, so it is a row only when all keywords are shown; the
    // keywords are listed in the list file's order.
    QTest::newRow("default columns, shown keywords") << false << false << QStringList{"shoe", "sock"};
    QTest::newRow("moved columns, shown keywords") << true << false << QStringList{"shoe", "sock"};
    QTest::newRow("moved columns, all keywords") << true << true << QStringList{"shoe", "boot", "sock"};
}

void TestKeywordSpreadsheet::copiesTheGridAsShown()
{
    QFETCH(bool, moveColumns);
    QFETCH(bool, showAll);
    QFETCH(QStringList, keywords);

    TestEnv env;
    testsupport::FakeSearchEngine server;
    testsupport::writeTestEngineFile(server.port());
    auto engines = std::make_shared<EngineTable>();
    engines->load();
    auto project = std::make_shared<Project>();
    project->setName("Shop");
    TrackedAddress own;
    own.setUrl("www.myshop.com");
    project->setAddresses(QList<TrackedAddress>{own});
    project->setExcludeUnranked(true);
    const QString engine = testsupport::engines::Get;
    TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), "shoe;-1\r\nboot;0\r\nsock;-1\r\n");
    // Fields are keyword, count, position, page, last position, change, address and status; the
    // count (1200 for shoe) is not among the cells checked below.
    TestEnv::writeFile(ProjectFiles::resultsFile("Shop", engine),
                       "shoe;1200;3;1;5;+2;http://www.myshop.com/a;01/02/2024\r\n"
                       "boot;800;7;1;;;http://www.myshop.com/b;01/02/2024\r\n"
                       "sock;90;;;;;;01/02/2024\r\n");

    windowtest::RecordingWindowHost host;
    EngineReports reports(&host);
    KeywordWindow window;
    window.setHost(&host);
    window.setReports(&reports);
    window.setEngineTable(engines);
    window.setProject(project);
    window.setEngineName(engine);
    window.resize(900, 600);
    window.load();
    window.show();
    if (moveColumns) {
        window.grid()->moveColumn(7, 1); // URL before Keyword
        window.grid()->moveColumn(8, 0); // Status first
    }
    if (showAll)
        window.setShowAll(true);

    // Cleared so that the check of the Description history sees only what the report itself set,
    // here one empty text.
    host.statusHistory.clear();
    window.createSpreadsheetReport();

    QVERIFY2(env.messages().shown.isEmpty(), qPrintable(env.messages().shown.value(0).text));
    const QString file = ReportFiles::spreadsheetFile(engine, "Shop");
    // The report file is the only file handed to the desktop to open.
    QCOMPARE(env.desktop().files, QStringList{file});
    QCOMPARE(host.statusHistory.value("Description"), QStringList{QString()});
    XlsxDump sheet(file);
    QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
    QCOMPARE(sheet.text("C7"), QString("www.myshop.com"));
    QCOMPARE(sheet.text("B10"), QString("Keywords"));
    // Sheet columns B to H hold keyword, position, page, last position, change, address and
    // status, whatever order the grid shows.
    const QHash<QString, QStringList> rows{
        {"shoe", {"shoe", "3", "1", "5", "+2", "http://www.myshop.com/a", "01/02/2024"}},
        {"boot", {"boot", "7", "1", "", "", "http://www.myshop.com/b", "01/02/2024"}},
        {"sock", {"sock", "", "", "", "", "", "01/02/2024"}}};
    const QStringList columns{"B", "C", "D", "E", "F", "G", "H"};
    // The i-th keyword lands on row 12 + i: with all shown, shoe is on 12, boot on 13, sock on 14,
    // and the bar on A15.
    for (int i = 0; i < keywords.size(); ++i) {
        for (int k = 0; k < columns.size(); ++k)
            QCOMPARE(sheet.text(columns[k] + QString::number(12 + i)), rows[keywords[i]][k]);
    }
    // The closing bar follows the last keyword.
    QCOMPARE(sheet.cell("A" + QString::number(12 + keywords.size())).value("fill").toString(),
             QString("61C4F3"));
    QVERIFY(sheet.text("B" + QString::number(12 + keywords.size())).isEmpty());
    window.unload();
}

QTEST_MAIN(TestKeywordSpreadsheet)
#include "tst_keywordspreadsheet.moc"
