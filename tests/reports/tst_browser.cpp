/*
 * Renders the HTML reports in a headless browser and checks them end to end. init() pins the clock
 * and points ZO_DATA_DIR at the source data folder for every test, and cleanup() undoes both. The
 * tests first write the engine fragments and then the project pages, either directly through
 * writeAllReports or through a real lookup and ProjectReports. projectPages lists the pages in a
 * fixed order, which the tests rely on when they pick pages by position. headless::dumpDom renders
 * the whole list in one call, headless::parse turns each page into text and elements, and any
 * entry from headless::problems fails the test.
 */
#include "HeadlessChromium.h"
#include "RecordingHost.h"

#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "lookup/EngineTable.h"
#include "lookup/LookupRun.h"
#include "platform/Clock.h"
#include "reports/EngineReport.h"
#include "reports/EngineSummaryReport.h"
#include "reports/KeywordSummaryReport.h"
#include "reports/ProjectReports.h"
#include "reports/RankingDetailsReport.h"
#include "reports/ReportFiles.h"
#include "reports/ReportIndex.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using testsupport::TestEnv;

namespace {

// Each value carries markup, a script, a quote that could end an attribute, or non-ASCII text. The
// tests expect it on the rendered page as visible text or as an unchanged attribute value.
const QString kHostileProject = QStringLiteral("<script>document.title='x'</script>");
const QString kHostileKeyword = QStringLiteral("<img src=x onerror=alert(1)>");
const QString kHostileAddress = QStringLiteral("http://a/\"><b>x");
const QString kHandler = QStringLiteral("\" onmouseover=\"x");
const QString kUnicode = QStringLiteral("Zürich Café 東京");

TrackedAddress address(const QString& url, bool competitor)
{
    TrackedAddress a;
    a.setUrl(url);
    a.setCompetitor(competitor);
    return a;
}

Project project(const QString& name, const QStringList& engines, const Project::AddressList& addresses)
{
    Project p;
    p.setName(name);
    p.setEngines(engines);
    p.setAddresses(addresses);
    return p;
}

// QVERIFY in a void helper only returns from the helper, so a failure here is recorded but the
// calling test keeps running.
void saveKeywords(const QString& projectName, const QStringList& keywords)
{
    KeywordList list;
    list.setProjectName(projectName);
    for (const QString& k : keywords)
        QVERIFY(list.add(k));
    QVERIFY(list.save());
}

// Writes every report of a project whose keywords and results are on disk; the engine
// fragments from the given keyword rows.
void writeAllReports(const Project& p, const ReportSignature& signature, const MarketMap& markets,
                     const QList<KeywordList::KeywordPtr>& rows, ReportHost& host)
{
    // Writes one fragment per engine. The grid row count is the keyword count plus one, as
    // elsewhere; tst_enginereport's emptyGrid shows that a count of zero leaves the fragments
    // empty.
    for (const QString& engine : *p.engines()) {
        EngineReport::Source source{rows, p, p.name(), engine, int(rows.size()) + 1};
        QVERIFY(EngineReport(source, host).createHtmlReport());
    }
    // Its return value is not checked here; the rendered page is checked later by the callers.
    EngineSummaryReport(signature, markets, host).create(p);
    QVERIFY(KeywordSummaryReport(signature, host).create(p));
    QVERIFY(RankingDetailsReport(signature, markets, host).create(p));
    QVERIFY(ReportIndex(signature, host).create(p.name()));
}

QStringList projectPages(const QString& projectName, const QStringList& engines)
{
    // The order is engine summary, keyword summary, ranking details, index, then one details page
    // per engine. The tests read pages.at(0) and pages.at(1) by this order.
    QStringList pages{ReportFiles::engineSummaryFile(projectName),
                      ReportFiles::keywordSummaryFile(projectName),
                      ReportFiles::rankingDetailFile(projectName), ReportFiles::indexFile(projectName)};
    for (const QString& engine : engines)
        pages.append(ReportFiles::engineDetailsFile(projectName, engine));
    return pages;
}

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Pinned so that anything the reports date does not depend on when the test runs.
        platform::Clock::setNowForTest(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        // Set for every test and unset in cleanup, so the setting does not leak into other test
        // binaries' runs within the same process state.
        qputenv("ZO_DATA_DIR", ZO_SOURCE_DATA_DIR);
    }
    void cleanup()
    {
        qunsetenv("ZO_DATA_DIR");
        platform::Clock::reset();
    }

    void namesStayInTheReportFolder();
    void hostileValuesRenderAsText();
    void lookupThenEveryPageRenders();
};

// A project named "../x" and an engine named "a/b" write their reports inside reports/.
void TestBrowser::namesStayInTheReportFolder()
{
    TestEnv env;
    RecordingHost host;
    // Both names contain path separators, and the market map names the same engine "a/b".
    const Project p = project(QStringLiteral("../x"), {"a/b"}, {address("shop.com", false)});
    saveKeywords(p.name(), {"k"});
    auto row = std::make_shared<Keyword>();
    row->setText(QStringLiteral("k"));
    writeAllReports(p, ReportSignature(), MarketMap::fromEntries({"M|a/b"}), {row}, host);
    // The text report is written in addition to the fragments, so it counts among the files below.
    EngineReport({{row}, p, p.name(), "a/b", 2}, host).createTextReport();

    // Canonical paths with a trailing slash make the prefix test exact: a sibling folder whose
    // name only begins the same way does not match, and symlinked temporary folders compare equal.
    const QString reports = QDir(ReportFiles::reportsFolder()).canonicalPath() + u'/';
    const QString projects = QDir(env.path("Projects")).canonicalPath() + u'/';
    QStringList written;
    // Starts one level above the data root, so a file that escaped the data root through a single
    // ".." would still be found. Hidden files are walked too.
    QDirIterator it(QFileInfo(env.dataRoot()).dir().path(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QFileInfo(it.next()).canonicalFilePath();
        // Keyword lists under Projects and the error log are not report output, so they are left
        // out of the count.
        if (!file.startsWith(projects) && !file.endsWith(QLatin1String("/Error.log")))
            written.append(file);
    }
    QCOMPARE(written.size(), 7); // four project pages, one detail page, the engine's .html and .txt
    for (const QString& file : written) {
        QVERIFY2(file.startsWith(reports), qPrintable(file));
        // The folder is the escaped project name: "../x" becomes "%2E.%2Fx", so the name never
        // acts as a path.
        QCOMPARE(QFileInfo(file).dir().dirName(), QStringLiteral("%2E.%2Fx"));
    }
}

void TestBrowser::hostileValuesRenderAsText()
{
    // Fails rather than skips when no headless browser is found, so a missing browser cannot pass
    // silently.
    QVERIFY2(!headless::chromium().isEmpty(), "chromium is not installed (scripts/deps.sh installs it)");
    TestEnv env;
    RecordingHost host;
    const MarketMap markets = MarketMap::fromEntries({"M|a/b"});

    // Every signature field holds a hostile or odd value. The pages must still render without
    // problems and show the name as text.
    ReportSignature hostile;
    hostile.setName(QStringLiteral("Ann <i>"));
    hostile.setUrl(QStringLiteral("javascript:alert(1)"));
    hostile.setEmail(kHandler);
    hostile.setCompany(kUnicode);
    hostile.setLogoUrl(kHandler);
    hostile.setLogoPosition(QStringLiteral("Top&Bottom"));
    const Project first =
        project(kHostileProject, {"a/b"}, {address(kHostileAddress, false), address(kUnicode, true)});
    saveKeywords(first.name(), {kHostileKeyword, kUnicode});
    // Writes the engine's results file directly instead of running a lookup; the keyword rows
    // below carry position 3 and the hostile address.
    TestEnv::writeFile(ReportFiles::resultsFile(first.name(), "a/b"),
                       (kHostileKeyword + ";10;3;1;;;x;y\r\n" + kUnicode + ";10;;;;;;\r\n").toUtf8());
    QList<KeywordList::KeywordPtr> rows;
    for (const QString& text : {kHostileKeyword, kUnicode}) {
        auto k = std::make_shared<Keyword>();
        k->setText(text);
        k->setPosition(QStringLiteral("3"));
        k->setUrl(kHostileAddress);
        rows.append(k);
    }
    writeAllReports(first, hostile, markets, rows, host);

    // Copies the first signature but swaps in the quote-handler string as the URL. The second
    // project has no addresses and no rows, and only its index page is rendered.
    ReportSignature handler = hostile;
    handler.setUrl(kHandler);
    const Project second = project(kUnicode, {"a/b"}, {});
    writeAllReports(second, handler, markets, {}, host);

    QStringList pages = projectPages(first.name(), {"a/b"});
    pages.append(ReportFiles::indexFile(second.name()));
    // Renders every page in one browser call. Results are keyed by the page path, so value() with
    // a page that failed to render yields an empty Rendered.
    const QHash<QString, headless::Rendered> rendered = headless::dumpDom(pages);
    for (const QString& page : pages) {
        const headless::Rendered& r = rendered.value(page);
        QVERIFY2(r.error.isEmpty(), qPrintable(page + ": " + r.error));
        const headless::Dom dom = headless::parse(r.dom);
        const QStringList problems = headless::problems(dom, page);
        QVERIFY2(problems.isEmpty(), qPrintable(page + ": " + problems.join(u"; ")));
        // Index pages are menu.html. The last entry is the second project's index, so its name is
        // kUnicode; every other page belongs to the first project.
        const bool index = page.endsWith(QLatin1String("menu.html"));
        const QString name = page == pages.last() ? kUnicode : kHostileProject;
        // The index title carries the project name as plain text, while every other page has a
        // fixed title.
        QCOMPARE(dom.title, index ? "Orvanta Report for " + name : QStringLiteral("Zenthal Orvanta Report"));
        QVERIFY2(dom.text.contains(name), qPrintable(page));
        // kUnicode reaches every page, as the second project's name and as the signature's
        // company; on the first project's pages it is also the competitor address.
        QVERIFY2(dom.text.contains(kUnicode), qPrintable(page));
        // Index pages skip the address, signature and logo checks.
        if (!index) {
            QVERIFY2(dom.text.contains(kHostileAddress), qPrintable(page));
            QVERIFY2(dom.text.contains(QStringLiteral("Ann <i>")), qPrintable(page));
            // The logo keeps its odd address as an address.
            bool logo = false;
            // The logo is found only if an img has a src exactly equal to kHandler, which means
            // the quote inside the value did not end the attribute.
            for (const headless::Element& e : dom.elements)
                logo = logo || (e.name == QLatin1String("img") && e.attributes.value("src") == kHandler);
            QVERIFY2(logo, qPrintable(page));
        }
    }
    // Pages 0 and 1 are the engine summary and the keyword summary, in projectPages order. Both
    // must show the hostile keyword as text.
    const headless::Dom summary = headless::parse(rendered.value(pages.at(0)).dom);
    QVERIFY(summary.text.contains(kHostileKeyword));
    const headless::Dom keywords = headless::parse(rendered.value(pages.at(1)).dom);
    QVERIFY(keywords.text.contains(kHostileKeyword));
}

// One lookup per engine against the fake search engine, the engine reports it writes,
// then every project report: each renders and each of its links leads to a file.
void TestBrowser::lookupThenEveryPageRenders()
{
    QVERIFY2(!headless::chromium().isEmpty(), "chromium is not installed (scripts/deps.sh installs it)");
    TestEnv env;
    RecordingHost host;
    testsupport::FakeSearchEngine server;
    // The engine table is loaded only after the engine file has been written with the fake
    // server's port.
    testsupport::writeTestEngineFile(server.port());
    auto engines = std::make_shared<EngineTable>();
    QVERIFY(engines->load());
    const auto addressAt = [](const QString& keyword, int position) {
        if (position == 3)
            return QStringLiteral("http://www.myshop.com/%1").arg(keyword.size());
        if (position == 5)
            return QStringLiteral("http://www.rival.com/");
        return QStringLiteral("http://www.site%1.org/").arg(position);
    };
    testsupport::serveResults(server, QStringLiteral("get"), 10, 2, addressAt);
    testsupport::serveResults(server, QStringLiteral("post"), 10, 1, addressAt);

    const QStringList engineNames{testsupport::engines::Get, testsupport::engines::Post};
    Project shop = project(QStringLiteral("Shop"), engineNames,
                           {address("www.myshop.com", false), address("www.rival.com", true)});
    shop.setLinksLimit(20);
    saveKeywords(shop.name(), {"red shoes", "boots"});
    // For each engine: load its list, run the lookup, wait for completion, save the results, then
    // write that engine's fragment from the saved keywords.
    for (const QString& engine : engineNames) {
        auto list = std::make_shared<KeywordList>();
        list->setProjectName(shop.name());
        list->setEngine(engine);
        list->load();
        startup::newLookupFlag = true;
        LookupRun run;
        bool completed = false;
        // Captures by reference. qWaitFor keeps the event loop turning for up to 30 s until the
        // run signals completion.
        connect(&run, &LookupRun::completed, this, [&] { completed = true; });
        run.setKeywordList(list);
        run.setEngineTable(engines);
        run.setProject(shop);
        run.prepare({"red shoes", "boots"});
        run.start();
        QVERIFY(QTest::qWaitFor([&] { return completed; }, 30000));
        QVERIFY(list->saveResults());
        QCOMPARE(list->find("red shoes")->position(), QStringLiteral("3"));
        EngineReport::Source source{list->keywords(), shop, shop.name(), engine, list->count() + 1};
        QVERIFY(EngineReport(source, host).createHtmlReport());
    }

    ReportSignature signature;
    signature.setName(QStringLiteral("Ann"));
    signature.setUrl(QStringLiteral("https://example.com/"));
    signature.setEmail(QStringLiteral("ann@example.com"));
    signature.setCompany(QStringLiteral("Acme"));
    // Builds the same project pages that writeAllReports writes directly, this time through
    // ProjectReports with the engine table the lookups used.
    ProjectReports reports(engines, host);
    reports.setSignature(signature);
    reports.createEngineSummaryReport(shop);
    reports.createKeywordSummaryReport(shop);
    reports.createRankingDetailsReport(shop);
    reports.createHtmlReportIndex(shop.name());
    // A failing report step logs a line containing "_Error" (tst_enginereport expects
    // "CreateReport_Error: "), so the log must contain none.
    QVERIFY(!env.log().contains(QStringLiteral("_Error")));

    const QStringList pages = projectPages(shop.name(), engineNames);
    const QHash<QString, headless::Rendered> rendered = headless::dumpDom(pages);
    int rawPageLinks = 0;
    for (const QString& page : pages) {
        const headless::Rendered& r = rendered.value(page);
        QVERIFY2(r.error.isEmpty(), qPrintable(page + ": " + r.error));
        const headless::Dom dom = headless::parse(r.dom);
        const QStringList problems = headless::problems(dom, page);
        QVERIFY2(problems.isEmpty(), qPrintable(page + ": " + problems.join(u"; ")));
        // Counts links to first raw result pages across all pages; only the details pages are
        // expected to contribute.
        for (const headless::Element& e : dom.elements)
            rawPageLinks += e.attributes.value("href").endsWith(QLatin1String("_p1.html")) ? 1 : 0;
    }
    // Each detail page links the raw result pages of both keywords.
    QCOMPARE(rawPageLinks, 4);
    const headless::Dom summary = headless::parse(rendered.value(pages.at(0)).dom);
    QVERIFY(summary.text.contains(QStringLiteral("red shoes")));
    QVERIFY(summary.text.contains(QStringLiteral("Local GET")));
    const headless::Dom keywordSummary = headless::parse(rendered.value(pages.at(1)).dom);
    // Found only if the keyword summary shows the own-site address found at position 3 for "red
    // shoes".
    QVERIFY(keywordSummary.text.contains(QStringLiteral("www.myshop.com/9")));
}

QTEST_GUILESS_MAIN(TestBrowser)
#include "tst_browser.moc"
