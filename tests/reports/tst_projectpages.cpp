/*
 * Tests three writers of a project's HTML report pages: KeywordSummaryReport, RankingDetailsReport
 * and ReportIndex. init gives each test a fresh TestEnv, a fixed clock and an empty template
 * folder named by ZO_DATA_DIR. Each test then writes keyword lists, fragment files or templates on
 * disk, runs create() and reads the written page back. The expected page is built from
 * ReportFrame's head and foot plus the body the test expects between them. RecordingHost records
 * progress calls and carries the unattended flag, and FileSizeLimit caps writes so the failure
 * tests can check that the earlier page survives and the error reaches the log.
 */
#include "RecordingHost.h"

#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "platform/Clock.h"
#include "reports/KeywordSummaryReport.h"
#include "reports/RankingDetailsReport.h"
#include "reports/ReportFiles.h"
#include "reports/ReportFrame.h"
#include "reports/ReportIndex.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using testsupport::TestEnv;

namespace {

// Line break the writers put after the frame head and after the foot; pages are compared as whole
// strings, so the expected text must carry it exactly.
const QString kCrLf = QStringLiteral("\r\n");

// Signature shared by every report: its company, URL and email are what the index placeholders
// [CompanyName], [companyurl] and [REPORTEREMAIL] turn into, and its name and company appear on
// the built-in index page.
ReportSignature signature()
{
    ReportSignature s;
    s.setName(QStringLiteral("Ann"));
    s.setEmail(QStringLiteral("ann@example.com"));
    s.setUrl(QStringLiteral("https://example.com/"));
    s.setCompany(QStringLiteral("Acme"));
    return s;
}

// Project with no addresses; every path in these tests is built from its name, "Shop" by default,
// and the engine list decides which fragments and detail pages the reports look for.
Project project(const QStringList& engines, const QString& name = QStringLiteral("Shop"))
{
    Project p;
    p.setName(name);
    p.setAddresses(Project::AddressList());
    p.setEngines(engines);
    return p;
}

// Each entry is a market, a bar, then an engine: Alpha and "Bing (US)" are in World and Gamma is
// in Europe. An engine missing here, such as "Gone" in linkColumns, gets an empty column heading.
MarketMap markets()
{
    return MarketMap::fromEntries({"World|Alpha", "World|Bing (US)", "Europe|Gamma"});
}

// Pages are decoded as UTF-8 so that fragments holding bytes outside ASCII compare equal to a
// QString built from the same bytes.
QString readPage(const QString& path)
{
    return QString::fromUtf8(TestEnv::readFile(path));
}

// Saves a keyword list under the given project name. A failing QVERIFY here returns only from this
// helper; the failure is still recorded and the calling test keeps running.
void writeKeywordList(const QString& projectName, const QStringList& keywords)
{
    KeywordList list;
    list.setProjectName(projectName);
    for (const QString& k : keywords)
        list.add(k);
    QVERIFY(list.save());
}

} // namespace

class TestProjectPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and data row: fresh environment, a RecordingHost with no
    // calls, a fixed clock so ReportFrame::reportDate() is the same on every run, and a new empty
    // template folder.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_host = RecordingHost();
        platform::Clock::setNowForTest(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        m_templates.reset(new QTemporaryDir);
        // ZO_DATA_DIR names the installed template folder. It starts empty, so
        // ReportIndex::templateFile() finds nothing until a test writes menutemplate.html there or
        // in the program folder.
        qputenv("ZO_DATA_DIR", QFile::encodeName(m_templates->path()));
    }
    void cleanup()
    {
        qunsetenv("ZO_DATA_DIR");
        m_env.reset();
        platform::Clock::reset();
    }

    void keywordSummaryTakesFragmentsWhole();
    void keywordSummaryWithoutFragments_data();
    void keywordSummaryWithoutFragments();

    void detailPageHasOneLinePerKeyword();
    void detailPagesOfAnEmptyList();
    void linkColumns_data();
    void linkColumns();
    void linksCarryTheRealFileName();
    void keywordsComeFromTheProjectsOwnFile();
    void failedWriteKeepsTheEarlierPage_data();
    void failedWriteKeepsTheEarlierPage();

    void indexPlaceholders_data();
    void indexPlaceholders();
    void templateChoice();
    void builtInPage();
    void indexWriteFailureIsLogged();
    void indexFolderFailureIsTold();

private:
    // Both builders hand the same m_host to the report, so progress calls from every report made
    // in one test land in one list.
    KeywordSummaryReport keywordSummary() { return KeywordSummaryReport(signature(), m_host); }
    RankingDetailsReport details() { return RankingDetailsReport(signature(), markets(), m_host); }
    // Expected pages use ReportFrame's head and foot for the same signature and project, so these
    // tests pin the body and the line breaks around it rather than the frame's own HTML.
    QString frameHead(const Project& p, const QString& title)
    {
        return ReportFrame(signature(), p).boxedHead(title);
    }
    QString frameFoot(const Project& p, ReportFrame::SignatureForm form)
    {
        return ReportFrame(signature(), p).boxedFoot(form);
    }

    // Made anew in init; its cursor(), log() and messages() record what the report code did.
    std::unique_ptr<TestEnv> m_env;
    // Stands as the installed data folder; it lives for the whole test so the path in ZO_DATA_DIR
    // stays valid.
    std::unique_ptr<QTemporaryDir> m_templates;
    // Records progress as text ("max N", "value N") plus the last progress value, and carries the
    // unattended flag the failure tests set.
    RecordingHost m_host;
};

void TestProjectPages::keywordSummaryTakesFragmentsWhole()
{
    // Three engines, but only Alpha and Gamma get a fragment; Beta must leave no trace in the
    // page.
    const Project p = project({"Alpha", "Beta", "Gamma"});
    // Fragments stay as their writer made them, whatever they hold.
    TestEnv::writeFile(ReportFiles::engineFragmentFile("Shop", "Alpha"), "<b>alpha & co</b>\r\n");
    // Gamma's fragment holds bytes outside ASCII, written raw and expected back as the same UTF-8
    // text.
    TestEnv::writeFile(ReportFiles::engineFragmentFile("Shop", "Gamma"), "gamma Z\xc3\xbcrich\r\n");
    QVERIFY(keywordSummary().create(p));
    // Each present fragment is copied as it stands, its markup and bare ampersand included, then
    // followed by a comment naming its engine and two line breaks; the whole body sits between
    // head plus CRLF and foot plus CRLF.
    const QString expected = ReportFiles::charsetDeclaration + frameHead(p, "Keyword Summary Report for ") +
                             kCrLf + "<b>alpha & co</b>\r\n<!--- Engine: Alpha --><br><br>\r\n" +
                             QString::fromUtf8("gamma Z\xc3\xbcrich\r\n<!--- Engine: Gamma --><br><br>\r\n") +
                             frameFoot(p, ReportFrame::SignatureForm::Paragraph) + kCrLf;
    QCOMPARE(readPage(ReportFiles::keywordSummaryFile("Shop")), expected);
    QVERIFY(!readPage(ReportFiles::keywordSummaryFile("Shop")).contains(QStringLiteral("Beta")));
    // Progress counts engines, not fragments: max 3, one value for each engine including Beta,
    // then value 0 to clear the bar.
    QCOMPARE(m_host.calls, (QStringList{"max 3", "value 1", "value 2", "value 3", "value 0"}));
    // The busy cursor is restored once the page is written.
    QVERIFY(!m_env->cursor().busy);
}

// Both rows, engines without fragments and no engines at all, must give a page of head, CRLF, foot
// and CRLF with nothing between.
void TestProjectPages::keywordSummaryWithoutFragments_data()
{
    QTest::addColumn<QStringList>("engines");
    QTest::newRow("no fragment") << QStringList{"Alpha", "Beta"};
    QTest::newRow("no engine") << QStringList{};
}

void TestProjectPages::keywordSummaryWithoutFragments()
{
    QFETCH(QStringList, engines);
    const Project p = project(engines);
    QVERIFY(keywordSummary().create(p));
    QCOMPARE(readPage(ReportFiles::keywordSummaryFile("Shop")),
             ReportFiles::charsetDeclaration + frameHead(p, "Keyword Summary Report for ") + kCrLf +
                 frameFoot(p, ReportFrame::SignatureForm::Paragraph) + kCrLf);
}

void TestProjectPages::detailPageHasOneLinePerKeyword()
{
    // Five keywords and one engine: only "red shoes" and "sandals" get a fragment, so the other
    // three add nothing to the body.
    const QStringList keywords{"red shoes", "boots", "sandals", "heels", "clogs"};
    writeKeywordList("Shop", keywords);
    const Project p = project({"Alpha"});
    // "red shoes" is read from Alpha_red_shoes.html; "boots" has no fragment.
    const QString shoes = ReportFiles::keywordFragmentFile("Shop", "Alpha", "red shoes");
    // The fragment name is the engine, an underscore, then the keyword with its space turned into
    // an underscore, and the file sits directly in the project folder.
    QCOMPARE(QFileInfo(shoes).fileName(), QStringLiteral("Alpha_red_shoes.html"));
    QCOMPARE(QFileInfo(shoes).dir(), QDir(ReportFiles::projectFolder("Shop")));
    TestEnv::writeFile(shoes, "<ol><li>shoes</li></ol>\r\n");
    TestEnv::writeFile(ReportFiles::keywordFragmentFile("Shop", "Alpha", "sandals"), "sandals");
    QVERIFY(details().create(p));

    const QString page = readPage(ReportFiles::engineDetailsFile("Shop", "Alpha"));
    const QString head =
        ReportFiles::charsetDeclaration + frameHead(p, "Ranking Details Report for ") + kCrLf;
    const QString foot = frameFoot(p, ReportFrame::SignatureForm::Bare) + kCrLf;
    QVERIFY(page.startsWith(head));
    QVERIFY(page.endsWith(foot));
    // Cuts the body out by the lengths of the head and foot checked just above.
    const QString body = page.mid(head.size(), page.size() - head.size() - foot.size());
    // Each fragment appears as its text, one CRLF, then two more CRLF: the shoes fragment already
    // ends in CRLF and the sandals one does not, yet both end with exactly three.
    QCOMPARE(body, QStringLiteral("<ol><li>shoes</li></ol>\r\n\r\n\r\nsandals\r\n\r\n\r\n"));
    // Progress runs over keywords here: max 5 and values 1 to 5 for the one engine, and the bar is
    // cleared to 0 at the end.
    QCOMPARE(m_host.calls.mid(0, 6),
             (QStringList{"max 5", "value 1", "value 2", "value 3", "value 4", "value 5"}));
    QCOMPARE(m_host.calls.last(), QStringLiteral("value 0"));
}

void TestProjectPages::detailPagesOfAnEmptyList()
{
    // No keyword list is saved for Shop, so each engine's page is just head and foot, while the
    // ranking detail page linking them is still written.
    const Project p = project({"Alpha", "Gamma"});
    QVERIFY(details().create(p));
    for (const QString& engine : {QStringLiteral("Alpha"), QStringLiteral("Gamma")}) {
        QCOMPARE(readPage(ReportFiles::engineDetailsFile("Shop", engine)),
                 ReportFiles::charsetDeclaration + frameHead(p, "Ranking Details Report for ") + kCrLf +
                     frameFoot(p, ReportFrame::SignatureForm::Bare) + kCrLf);
    }
    QVERIFY(QFile::exists(ReportFiles::rankingDetailFile("Shop")));
}

void TestProjectPages::linkColumns_data()
{
    QTest::addColumn<QStringList>("engines");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("links"); // engine names per column, "," between
    // Engines that follow each other in one market share a column. Row one: Gamma (Europe), then
    // Alpha and Bing (US) (both World) give two columns. Row two: World, Europe, World gives
    // three, since World comes up again after Europe. With no engines one empty column is still
    // written, and an engine absent from the market table gets an empty heading.
    QTest::newRow("two markets, in the order they come up")
        << QStringList{"Gamma", "Alpha", "Bing (US)"} << QStringList{"Europe", "World"}
        << QStringList{"Gamma", "Alpha,Bing (US)"};
    QTest::newRow("a split market gives two columns")
        << QStringList{"Alpha", "Gamma", "Bing (US)"} << QStringList{"World", "Europe", "World"}
        << QStringList{"Alpha", "Gamma", "Bing (US)"};
    QTest::newRow("no engines: one empty column") << QStringList{} << QStringList{""} << QStringList{""};
    QTest::newRow("engine not in the table")
        << QStringList{"Alpha", "Gone"} << QStringList{"World", ""} << QStringList{"Alpha", "Gone"};
}

void TestProjectPages::linkColumns()
{
    QFETCH(QStringList, engines);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, links);
    const Project p = project(engines);
    QVERIFY(details().create(p));
    const QString page = readPage(ReportFiles::rankingDetailFile("Shop"));

    // The expected table is rebuilt from the data row: one heading cell per market, then one cell
    // per column listing its engines as links.
    QString table =
        QStringLiteral("<p><font face=arial size=2><b>Please click the link below to view Engine Ranking "
                       "Details:</b></font><br><table width=100% border=1><tr>");
    for (const QString& heading : headings)
        table +=
            "<td align=left valign=top widht=30% bgcolor=#0080C0><font color=#FFFFFF face=arial size=2>" +
            heading + "</td>\r\n";
    table += "</tr><tr>";
    for (const QString& column : links) {
        QString cell;
        for (const QString& engine : column.split(u',', Qt::SkipEmptyParts)) {
            // The link target is the engine name plus Details.html, percent-encoded with
            // QUrl::toPercentEncoding; the visible text keeps the plain name.
            cell += "<a href=\"" + QString::fromLatin1(QUrl::toPercentEncoding(engine + "Details.html")) +
                    "\">" + engine + "</a><br>\r\n";
        }
        table += "<td align=left valign=top widht=30%><font face=arial size=2>" + cell + "</td>\r\n";
    }
    table += "</tr></table></p>";
    QCOMPARE(page, ReportFiles::charsetDeclaration + frameHead(p, "Ranking Details Report for ") + table +
                       frameFoot(p, ReportFrame::SignatureForm::Bare) + kCrLf);
    // One detail page per engine, none without engines.
    const QStringList details =
        QDir(ReportFiles::projectFolder("Shop")).entryList({"*Details.html"}, QDir::Files, QDir::Name);
    QCOMPARE(details.size(), engines.size());
}

void TestProjectPages::linksCarryTheRealFileName()
{
    QVERIFY(details().create(project({"Bing (US)", "a/b"})));
    const QString page = readPage(ReportFiles::rankingDetailFile("Shop"));
    const QDir folder(ReportFiles::projectFolder("Shop"));
    // The file keeps the engine's own name and only the link is encoded: "Bing (US)" is
    // Bing%20%28US%29Details.html in the href but Bing (US)Details.html on disk.
    QVERIFY(page.contains(QStringLiteral("<a href=\"Bing%20%28US%29Details.html\">Bing (US)</a>")));
    QVERIFY(folder.exists(QStringLiteral("Bing (US)Details.html")));
    // "a/b" is a file of the project's folder, linked by its encoded name.
    QVERIFY(page.contains(QStringLiteral("<a href=\"a%252FbDetails.html\">a/b</a>")));
    // The slash is already encoded in the file name a%2FbDetails.html, so the link encodes that
    // percent sign again as %25; decoding the href once gives the file name back.
    QVERIFY(folder.exists(QStringLiteral("a%2FbDetails.html")));
}

void TestProjectPages::keywordsComeFromTheProjectsOwnFile()
{
    // Two projects each have a list and an Alpha fragment; Other's page must hold only Other's
    // fragment, and since "first" has none, SECOND is the first body text.
    writeKeywordList("Shop", {"shop keyword"});
    writeKeywordList("Other", {"first", "second"});
    TestEnv::writeFile(ReportFiles::keywordFragmentFile("Other", "Alpha", "second"), "SECOND");
    TestEnv::writeFile(ReportFiles::keywordFragmentFile("Shop", "Alpha", "shop keyword"), "SHOP");
    const Project other = project({"Alpha"}, "Other");
    QVERIFY(details().create(other));
    const QString page = readPage(ReportFiles::engineDetailsFile("Other", "Alpha"));
    QVERIFY2(page.contains(QStringLiteral("</table><p>\r\n\r\n\r\nSECOND\r\n<hr><center>")),
             qPrintable(page));
    QVERIFY(!page.contains(QStringLiteral("SHOP")));
    // projectKeywords reads the list by project name and returns it in saved order.
    QCOMPARE(RankingDetailsReport::projectKeywords("Other"), (QStringList{"first", "second"}));
}

void TestProjectPages::failedWriteKeepsTheEarlierPage_data()
{
    QTest::addColumn<bool>("details");
    QTest::newRow("keyword summary") << false;
    QTest::newRow("ranking details") << true;
}

// A page too big to write leaves the earlier one whole; the report logs its label.
void TestProjectPages::failedWriteKeepsTheEarlierPage()
{
    QFETCH(bool, details);
    const Project p = project({"Alpha"});
    writeKeywordList("Shop", {"big"});
    // 20000 bytes in both fragments make either page exceed the 4096-byte limit below.
    const QByteArray big(20000, 'x');
    TestEnv::writeFile(ReportFiles::engineFragmentFile("Shop", "Alpha"), big);
    TestEnv::writeFile(ReportFiles::keywordFragmentFile("Shop", "Alpha", "big"), big);
    const QString page =
        details ? ReportFiles::engineDetailsFile("Shop", "Alpha") : ReportFiles::keywordSummaryFile("Shop");
    // Earlier page on disk that the failed write must leave untouched.
    TestEnv::writeFile(page, "earlier");
    // Unattended, so the error is logged instead of shown, as the empty messages list below
    // checks.
    m_host.unattended = true;
    {
        // The limit is scoped to the create() call, so reading the page and the log afterwards is
        // not capped.
        testsupport::FileSizeLimit limit(4096);
        QVERIFY(!(details ? this->details().create(p) : keywordSummary().create(p)));
    }
    QCOMPARE(TestEnv::readFile(page), QByteArray("earlier"));
    QVERIFY(m_env->log().contains(details ? QStringLiteral("CreateRankingDetailsReport_Error: ")
                                          : QStringLiteral("CreateKeywordSummaryReport_Error: ")));
    QVERIFY(m_env->messages().shown.isEmpty());
    // Progress is cleared to 0 and the busy cursor restored even when create() fails.
    QCOMPARE(m_host.progressValue, 0);
    QVERIFY(!m_env->cursor().busy);
}

void TestProjectPages::indexPlaceholders_data()
{
    // Each row: project name, logo URL, template and expected page. Rows show placeholders matched
    // in any case, a logo marker left as is without a logo URL, the top marker replaced and the
    // bottom one kept with the logo at Top, a placeholder inside the project name expanded in
    // turn, and values HTML-escaped.
    QTest::addColumn<QString>("projectName");
    QTest::addColumn<QString>("logoUrl");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("page");
    const QString date = ReportFrame::reportDate();
    QTest::newRow("no placeholders") << "Shop"
                                     << ""
                                     << "<html>plain ü</html>"
                                     << "<html>plain ü</html>";
    QTest::newRow("[DateCreated] twice") << "Shop"
                                         << ""
                                         << "[DateCreated]/[DateCreated]"
                                         << "DATE/DATE";
    QTest::newRow("TopLogo without LogoURL stays") << "Shop"
                                                   << ""
                                                   << "<!--TopLogo-->"
                                                   << "<!--TopLogo-->";
    QTest::newRow("logo markers") << "Shop"
                                  << "http://x/l.png"
                                  << "<!--toplogo-->|<!--BottomLogo-->"
                                  << " <img src =\"http://x/l.png\">|<!--BottomLogo-->";
    QTest::newRow("[CompanyName] in a project name") << "Shop [CompanyName]"
                                                     << ""
                                                     << "[AccountName]"
                                                     << "Shop Acme";
    QTest::newRow("lower-case placeholders") << "Shop"
                                             << ""
                                             << "[accountname] [companyurl] [REPORTEREMAIL]"
                                             << "Shop https://example.com/ ann@example.com";
    QTest::newRow("values escaped") << "<b>R&D</b>"
                                    << ""
                                    << "<title>[AccountName]</title>"
                                    << "<title>&lt;b&gt;R&amp;D&lt;/b&gt;</title>";
}

void TestProjectPages::indexPlaceholders()
{
    QFETCH(QString, projectName);
    QFETCH(QString, logoUrl);
    QFETCH(QString, templ);
    QFETCH(QString, page);
    // Every DATE in the expected text is replaced with the fixed clock's report date before
    // comparing.
    page.replace(QStringLiteral("DATE"), ReportFrame::reportDate());
    // The template goes in the program folder, which wins over the installed one, so each row runs
    // on exactly this text.
    TestEnv::writeFile(m_env->path("menutemplate.html"), templ.toUtf8());
    ReportSignature s = signature();
    s.setLogoUrl(logoUrl);
    // Logo position is Top in every row, so only the top marker can take the logo.
    s.setLogoPosition(QStringLiteral("Top"));
    QVERIFY(ReportIndex(s, m_host).create(projectName));
    // Output is the charset declaration, the filled template and one CRLF.
    QCOMPARE(readPage(ReportFiles::indexFile(projectName)), ReportFiles::charsetDeclaration + page + kCrLf);
}

void TestProjectPages::templateChoice()
{
    // The installed template serves until the user puts one in the program folder.
    TestEnv::writeFile(m_templates->filePath("menutemplate.html"), "installed [AccountName]");
    // With only the installed copy present, templateFile() returns its path.
    QCOMPARE(ReportIndex::templateFile(), m_templates->filePath("menutemplate.html"));
    QVERIFY(ReportIndex(signature(), m_host).create("Shop"));
    QCOMPARE(readPage(ReportFiles::indexFile("Shop")),
             ReportFiles::charsetDeclaration + "installed Shop\r\n");
    // A copy in the program folder takes over for the next create().
    TestEnv::writeFile(m_env->path("menutemplate.html"), "own [AccountName]");
    QVERIFY(ReportIndex(signature(), m_host).create("Shop"));
    QCOMPARE(readPage(ReportFiles::indexFile("Shop")), ReportFiles::charsetDeclaration + "own Shop\r\n");
}

void TestProjectPages::builtInPage()
{
    // Neither folder holds a template, so create() still succeeds and writes its built-in page.
    QCOMPARE(ReportIndex::templateFile(), QString());
    ReportSignature s = signature();
    // With the signature URL set to a javascript: address, the expected reporter link below has an
    // empty href.
    s.setUrl(QStringLiteral("javascript:alert(1)"));
    QVERIFY(ReportIndex(s, m_host).create("Shop"));
    const QString page = readPage(ReportFiles::indexFile("Shop"));
    QCOMPARE(page, ReportFiles::charsetDeclaration +
                       "<html><body><p align=center><font size=5>Orvanta Report for Shop</font><br>"
                       "Created by <b>Acme</b><br><hr>"
                       "<b>Report Template file is missing. Please re-install run the installation again and "
                       "restore the "
                       "missing file.</b><br><ol>"
                       "<li><a href=\"enginesummary.html\">Engine->Keyword Summary Report</a></li><br><br>"
                       "<li><a href=\"keywordsummary.html\">Keyword Summary Report</a></li><br><br>"
                       "<li><a href=\"rankingdetail.html\">Ranking Details Report</a></li><br></ol><br><hr>"
                       "This report was generated by: <a href=\"\">Ann</a><br>Acme</p></body></html>\r\n");
}

void TestProjectPages::indexWriteFailureIsLogged()
{
    const QString file = ReportFiles::indexFile("Shop");
    TestEnv::writeFile(file, "old");
    // The 20000-character template makes the index exceed the 4096-byte limit set below.
    QString big(20000, u'x');
    TestEnv::writeFile(m_env->path("menutemplate.html"), big.toUtf8());
    m_host.unattended = true;
    {
        testsupport::FileSizeLimit limit(4096);
        QVERIFY(!ReportIndex(signature(), m_host).create("Shop"));
    }
    QCOMPARE(TestEnv::readFile(file), QByteArray("old"));
    // Unattended, the failure is logged as label, message, CRLF and the index path, and no box is
    // shown.
    QVERIFY(m_env->log().contains("CreateHTMLReportIndex_Error: Path/File access error\r\n" + file));
    QVERIFY(m_env->messages().shown.isEmpty());
}

// A report folder that cannot be made is told, as a page that cannot be written is.
void TestProjectPages::indexFolderFailureIsTold()
{
    // A plain file at the reports folder's path keeps the project folder from being made.
    TestEnv::writeFile(ReportFiles::reportsFolder(), "a file where the folder belongs");
    QVERIFY(!ReportIndex(signature(), m_host).create("Shop"));
    // Not unattended here, so exactly one box is shown, naming the project folder, titled Save
    // File.
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text,
             ReportFiles::projectFolder("Shop") + QStringLiteral(": Path not found"));
    QCOMPARE(m_env->messages().shown[0].title, QStringLiteral("Save File"));
}

QTEST_GUILESS_MAIN(TestProjectPages)
#include "tst_projectpages.moc"
