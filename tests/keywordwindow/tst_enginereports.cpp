/*
 * Tests that a keyword window wired to an EngineReports object writes the HTML fragment, text and
 * spreadsheet reports for the project "Shop" on the engine "Local GET". Each test builds a
 * Fixture. The Fixture writes an engine file aimed at a fake search server, plus a keyword list
 * and a results file, then loads a KeywordWindow whose host, reports, engine table, project and
 * engine name are all set before load(). The tests call report commands on the window and read
 * back what was recorded: the fragment or text file, the host's status history, and the message
 * boxes and desktop opens kept by TestEnv. The last test runs a real lookup against the fake
 * server and checks the fragment written when it ends.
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
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <QTest>

using testsupport::TestEnv;

namespace {

// The project "Shop" on "Local GET" with two keywords and their stored results, in a
// keyword window that uses the engine reports.
struct Fixture
{
    // Members are built in declaration order and destroyed in reverse, so env is set up before
    // everything below it and outlives the window.
    TestEnv env;
    testsupport::FakeSearchEngine server;
    std::shared_ptr<EngineTable> engines = std::make_shared<EngineTable>();
    std::shared_ptr<Project> project = std::make_shared<Project>();
    windowtest::RecordingWindowHost host;
    // reports keeps a pointer to host, so host must be declared above it.
    EngineReports reports{&host};
    std::unique_ptr<KeywordWindow> window;

    // unattended is passed to setUnattended() before load(); only the box test asks for it.
    explicit Fixture(bool unattended = false)
    {
        // The engine file must carry the fake server's port before engines->load() reads it.
        testsupport::writeTestEngineFile(server.port());
        engines->load();
        project->setName(QStringLiteral("Shop"));
        TrackedAddress own;
        own.setUrl(QStringLiteral("www.myshop.com"));
        project->setAddresses(QList<TrackedAddress>{own});
        project->setEngines(QStringList{testsupport::engines::Get});
        project->setLinksLimit(10);
        // ";-1" marks a ticked keyword in the list file; the commands tests use ";0" for an
        // unticked one.
        TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), "red shoes;-1\r\nboots;-1\r\n");
        // "red shoes" carries the project's own address, which the fragment must list; "boots" has
        // empty position fields and the change -2, which the fragment shows in red.
        TestEnv::writeFile(ProjectFiles::resultsFile("Shop", testsupport::engines::Get),
                           "red shoes;120;4;1;6;+2;http://www.myshop.com/red;3/9/26\r\n"
                           "boots;80;;;2;-2;;3/9/26\r\n");
        window = std::make_unique<KeywordWindow>();
        window->setHost(&host);
        window->setReports(&reports);
        window->setEngineTable(engines);
        window->setProject(project);
        window->setEngineName(testsupport::engines::Get);
        window->setUnattended(unattended);
        // load() reads the list and results files written above, so they must exist first.
        window->load();
    }
    // The window is unloaded in the destructor body, which runs before any member is destroyed.
    ~Fixture() { window->unload(); }

    // Path of the engine fragment that createHtmlReport() writes and the tests read back.
    QString fragment() const { return ReportFiles::engineFragmentFile("Shop", testsupport::engines::Get); }
};

} // namespace

class TestEngineReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fragmentShowsTheWindowsKeywords();
    void reportItems();
    void unattendedWindowShowsNoBox();
    void lookupEndsWithTheFragment();
};

void TestEngineReports::fragmentShowsTheWindowsKeywords()
{
    Fixture f;
    f.window->createHtmlReport();
    const QString html = QString::fromUtf8(TestEnv::readFile(f.fragment()));
    QVERIFY(html.contains(QStringLiteral("<b>Local GET</b>")));
    const qsizetype shoes = html.indexOf(QStringLiteral("size=2>red shoes</font></td>"));
    const qsizetype boots = html.indexOf(QStringLiteral("size=2>boots</font></td>"));
    // shoes > 0 proves the row was found and is not at the very start; shoes < boots proves the
    // rows follow the list's order.
    QVERIFY(shoes > 0 && shoes < boots);
    QVERIFY(html.contains(QStringLiteral("<font color=#FF0000>-2</font>")));
    QVERIFY(html.contains(QStringLiteral("http://www.myshop.com/red")));
    // The wait text is set while the report is written and then cleared, so exactly two entries
    // are recorded.
    QCOMPARE(f.host.statusHistory.value("Description"),
             (QStringList{"Please wait while generating HTML report ....", ""}));

    // The project lists only ranked keywords when it asks for that.
    f.project->setExcludeUnranked(true);
    // The second report writes over the same fragment file, now without the unranked keyword.
    f.window->createHtmlReport();
    QVERIFY(!QString::fromUtf8(TestEnv::readFile(f.fragment())).contains(QStringLiteral(">boots<")));
}

void TestEngineReports::reportItems()
{
    Fixture f;
    KeywordWindow* spreadsheetOf = nullptr;
    // The spreadsheet action is replaced by a lambda that records which window asked for it.
    f.reports.setSpreadsheetReport([&](KeywordWindow& w) { spreadsheetOf = &w; });

    f.window->openHtmlReport();
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(f.env.messages().shown.first().title, QStringLiteral("Report"));

    f.window->createTextReport();
    const QString txt = ReportFiles::engineTextFile("Shop", testsupport::engines::Get);
    // The text report is handed to the desktop by its absolute path, and it is the only file
    // opened.
    QCOMPARE(f.env.desktop().files, QStringList{QFileInfo(txt).absoluteFilePath()});
    const QString text = QString::fromUtf8(TestEnv::readFile(txt));
    QVERIFY(text.contains(QStringLiteral("Account Name: \tShop\r\nEngine Name: \tLocal GET\r\n")));
    QVERIFY(text.contains(QStringLiteral("Site URLs: \twww.myshop.com\r\n")));

    f.window->createSpreadsheetReport();
    QCOMPARE(spreadsheetOf, f.window.get());
    // Clearing the pointer before the second call proves that the repeated command reaches the
    // action again.
    spreadsheetOf = nullptr;
    f.window->createSpreadsheetReport();
    QCOMPARE(spreadsheetOf, f.window.get());
}

void TestEngineReports::unattendedWindowShowsNoBox()
{
    Fixture f(true);
    // Earlier content lets the test see whether a failed report touched the file.
    TestEnv::writeFile(f.fragment(), "earlier\r\n");
    {
        // The limit holds only inside this block, so it is lifted before the file is read back.
        testsupport::FileSizeLimit limit(64);
        f.window->createHtmlReport();
    }
    // The failed report leaves the old fragment byte for byte as it was.
    QCOMPARE(TestEnv::readFile(f.fragment()), QByteArray("earlier\r\n"));
    // An unattended window logs the error and sets the status, but shows no message box.
    QVERIFY(f.env.messages().shown.isEmpty());
    QVERIFY(f.env.log().contains(QStringLiteral("CreateReport_Error: ")));
    QCOMPARE(f.host.statusHistory.value("Description").last(),
             QStringLiteral("Error occur while create ranking report"));
}

// A lookup of all keywords ends with the engine's fragment written from its results.
void TestEngineReports::lookupEndsWithTheFragment()
{
    Fixture f;
    // The fake server answers the "get" engine and puts the project's own address at position 7,
    // with other sites at every other position.
    testsupport::serveResults(f.server, QStringLiteral("get"), 10, 1, [](const QString&, int position) {
        return position == 7 ? QStringLiteral("http://www.myshop.com/")
                             : QStringLiteral("http://www.site%1.org/").arg(position);
    });
    bool completed = false;
    QObject::connect(f.window.get(), &KeywordWindow::completed, [&] { completed = true; });
    f.window->lookUpAll();
    // The lookup runs on the event loop, so the test waits up to 30 seconds for completed.
    QVERIFY(QTest::qWaitFor([&] { return completed; }, 30000));
    const QString html = QString::fromUtf8(TestEnv::readFile(f.fragment()));
    // The cell right after "red shoes" holds its position, 7.
    QVERIFY(html.contains(
        QStringLiteral("size=2>red shoes</font></td><td align=center><font face=arial size=2>7<")));
}

QTEST_MAIN(TestEngineReports)
#include "tst_enginereports.moc"
