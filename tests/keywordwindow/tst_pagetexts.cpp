/*
 * Looks up one keyword through the keyword window against a fake engine that serves a saved result
 * page, then checks the same texts in the result list, in two report pages rendered by headless
 * Chromium, and in the spreadsheet. The steps run in a fixed order. The installed engine file is
 * pointed at the fake server and the INI cache is cleared before the engine table loads. The
 * project and its keyword list file exist before the window loads. The window has its host,
 * reports, table, project and engine before load() and lookUpAll(). The reports are built only
 * after the lookup has finished.
 */
#include "reports/HeadlessChromium.h"
#include "reports/RecordingHost.h"

#include "RecordingWindowHost.h"

#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "foundation/Startup.h"
#include "keywordwindow/EngineReports.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "platform/IniFile.h"
#include "reports/ProjectReports.h"
#include "reports/ReportFiles.h"
#include "support/FakeSearchEngine.h"
#include "support/TestEnv.h"
#include "support/XlsxDump.h"

#include <QTreeWidget>
#include <QtTest>

using testsupport::TestEnv;
using testsupport::XlsxDump;

namespace {

// Names both the engine file section whose EngineURL is rewritten and the engine that the project
// and window use, so the fake server receives the query.
const QString kEngine = QStringLiteral("Bing");
const QString kKeyword = QStringLiteral("mots cles");

// The titles and the matched address of tests/lookup/engines/bing-refs.html, as a browser
// shows them.
QStringList shownTitles()
{
    // Lists the result list titles in row order. The third title expects the literal characters
    // <b>, </b> and &amp; to remain visible as text after the page's references are resolved.
    return {
        QString::fromUtf8("Choisissez les bons mots cl\u00e9s gr\u00e2ce \u00e0 l'outil"),
        QString::fromUtf8("Outils SEO & analyse \u2013 le guide"),
        QString::fromUtf8("Caf\u00e9 \u00ab\u00a0cr\u00e8me\u00a0\u00bb \u2026 le <b>gras</b> &amp; vous"),
        QString::fromUtf8("C# & F# ;# 10 le\u00e7ons")};
}
// The matched address is checked in the result list, in the details page text and links, in the
// summary page and in spreadsheet cell G12; its "&lang" must appear with a bare ampersand.
const QString kMatched = QString::fromUtf8("https://www.exemple.fr/guide-mots-cl\u00e9s?src=bing&lang=fr");

} // namespace

// A saved result page of a real engine, its texts written with character references, looked
// up in the keyword window: the result list, the report pages and the spreadsheet show the
// characters the page meant.
class TestPageTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function so data files are read from the source tree; cleanup removes
    // the variable so it does not leak into later tests.
    void init() { qputenv("ZO_DATA_DIR", ZO_SOURCE_DATA_DIR); }
    void cleanup() { qunsetenv("ZO_DATA_DIR"); }
    void savedPageShowsItsCharacters();
};

void TestPageTexts::savedPageShowsItsCharacters()
{
    // Fails rather than skips when Chromium is absent, because the rendered pages are part of what
    // is checked.
    QVERIFY2(!headless::chromium().isEmpty(), "chromium is not installed (scripts/deps.sh installs it)");
    TestEnv env;
    // Every request to /search gets the same saved page, so the single lookup below sees exactly
    // these four results.
    testsupport::FakeSearchEngine server;
    server.route(QStringLiteral("/search"), testsupport::FakeReply::page(TestEnv::readFile(QStringLiteral(
                                                ZO_TEST_SUPPORT_DIR "/../lookup/engines/bing-refs.html"))));
    // The installed engine file, its Bing queries sent to the fake engine.
    QVERIFY(startup::installEngineDataFile());
    // Replaces only the Bing section's EngineURL, so the window's query goes to the local server.
    QVERIFY(platform::IniFile::write(startup::engineDataFile, kEngine, QStringLiteral("EngineURL"),
                                     server.baseUrl()));
    // Must follow the write and precede engines->load(), otherwise the load could see the cached
    // address instead of the server's.
    platform::IniFile::clearCache();
    auto engines = std::make_shared<EngineTable>();
    QVERIFY(engines->load());

    auto project = std::make_shared<Project>();
    project->setName(QStringLiteral("Shop"));
    project->setEngines(QStringList{kEngine});
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.exemple.fr"));
    project->setAddresses(QList<TrackedAddress>{own});
    // With the page holding four results, a limit of 4 needs a single request, which is what the
    // request count check below expects.
    project->setLinksLimit(4); // one page
    TestEnv::writeFile(ProjectFiles::keywordListFile(QStringLiteral("Shop")),
                       (kKeyword + ";-1\r\n").toUtf8());

    // Everything the window needs is set before load(), which reads the project's keyword list
    // written above.
    windowtest::RecordingWindowHost host;
    EngineReports engineReports(&host);
    KeywordWindow window;
    window.setHost(&host);
    window.setReports(&engineReports);
    window.setEngineTable(engines);
    window.setProject(project);
    window.setEngineName(kEngine);
    window.resize(900, 600);
    window.load();
    window.show();
    window.lookUpAll();
    // Both conditions are required: until the first request arrives, the window is also not
    // online, so waiting on isOnline alone could pass before the lookup starts.
    QVERIFY(QTest::qWaitFor([&] { return server.requestCount() > 0 && !window.isOnline(); }, 30000));
    QCOMPARE(server.requestCount(), 1);
    // Matching "rror" catches both "Error" and "error" anywhere in the log.
    QVERIFY2(!env.log().contains(QStringLiteral("rror")), qPrintable(env.log()));

    // The result list.
    window.grid()->selectRow(1);
    // The list shows the results of the grid row selected just above; column 1 holds the titles
    // and column 2 the matched address.
    QTreeWidget* list = window.resultList();
    QStringList titles;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        titles << list->topLevelItem(i)->text(1);
    QCOMPARE(titles, shownTitles());
    QCOMPARE(list->topLevelItem(1)->text(2), kMatched);

    // The project's pages, rendered.
    RecordingHost reportHost;
    ProjectReports reports(engines, reportHost);
    reports.createKeywordSummaryReport(*project);
    reports.createRankingDetailsReport(*project);
    const QString details = ReportFiles::engineDetailsFile(project->name(), kEngine);
    const QString summary = ReportFiles::keywordSummaryFile(project->name());
    // Both pages are rendered in one call, and the results are keyed by the same file paths used
    // to look them up.
    const QHash<QString, headless::Rendered> rendered = headless::dumpDom({details, summary});
    for (const QString& page : {details, summary})
        QVERIFY2(rendered.value(page).error.isEmpty(), qPrintable(page + ": " + rendered.value(page).error));
    const headless::Dom detailPage = headless::parse(rendered.value(details).dom);
    for (const QString& title : shownTitles())
        QVERIFY2(detailPage.text.contains(title), qPrintable(title + " not in " + detailPage.text));
    QVERIFY(detailPage.text.contains(QStringLiteral("Matched URL: ") + kMatched));
    QStringList links;
    // Only absolute https links are collected, so the matched address must be an href with its
    // ampersand decoded, not just visible text.
    for (const headless::Element& e : detailPage.elements) {
        if (e.name == QLatin1String("a") && e.attributes.value("href").startsWith(QLatin1String("https://")))
            links << e.attributes.value("href");
    }
    QVERIFY2(links.contains(kMatched), qPrintable(links.join(u' ')));
    const headless::Dom summaryPage = headless::parse(rendered.value(summary).dom);
    QVERIFY2(summaryPage.text.contains(kMatched), qPrintable(summaryPage.text));
    // Neither page may show an unresolved numeric reference or an ampersand escaped twice.
    for (const headless::Dom* dom : {&detailPage, &summaryPage}) {
        QVERIFY(!dom->text.contains(QStringLiteral("&#")));
        QVERIFY(!dom->text.contains(QStringLiteral("&amp;lang")));
    }

    // The spreadsheet: the keyword's row holds the matched address.
    window.createSpreadsheetReport();
    XlsxDump sheet(ReportFiles::spreadsheetFile(kEngine, project->name()));
    QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
    // Row 12 is the keyword's row: column B holds the keyword and column G holds the matched
    // address.
    QCOMPARE(sheet.text(QStringLiteral("B12")), kKeyword);
    QCOMPARE(sheet.text(QStringLiteral("G12")), kMatched);
    window.unload();
}

QTEST_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
