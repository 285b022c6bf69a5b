/*
 * Tests the path from a page's source to its saved advice report. `PageAnalysis::analyse` reads a
 * page string with an address, a day and `OptimizerSettings`, `AdviceReport::text` renders the
 * result as HTML, and `fileBytes` turns that into the bytes a report file holds. The tests compare
 * these bytes with a golden file and check that page texts are decoded from references and escaped
 * once. They also check that markup in page texts or settings never becomes live, using a headless
 * Chromium's DOM where one is installed, and that `AdviceReport::filePath` maps addresses to
 * bounded `.html` names inside the report folder.
 */
#include "platform/DateFormat.h"
#include "platform/PathName.h"
#include "platform/TextCodec.h"
#include "support/TestEnv.h"
#include "tools/AdviceReport.h"
#include "tools/PageAnalysis.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

using testsupport::TestEnv;

namespace {

// One fixed day is passed to every analysis so the report text does not change from run to run;
// the golden file's long-date placeholder is filled from this same day.
const QDate kDay(2026, 3, 5);

// Every seller field is filled and logos go both top and bottom, so the report shows its fullest
// form; single tests override just the field they exercise.
OptimizerSettings sellerSettings()
{
    OptimizerSettings s;
    s.logoUrl = QStringLiteral("http://www.seller.example/logo.png");
    s.logoPosition = QStringLiteral("Top,Bottom");
    s.reporterName = QStringLiteral("Ann Seller");
    s.companyName = QStringLiteral("Seller & Co");
    s.email = QStringLiteral("ann@seller.example");
    s.webSite = QStringLiteral("http://www.seller.example");
    s.tutorialUrl = QStringLiteral("https://www.example.com/dealer/tutorial/");
    return s;
}

// Returns an empty array when the golden file cannot be opened, which `goldenReport` rejects
// before comparing.
QByteArray golden(const QString& name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("golden/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes the report file holds.
QByteArray fileBytes(const QString& report)
{
    // The report text is written with a trailing CRLF, so the expected file bytes include that
    // line break before encoding.
    return platform::encodeText(report + QStringLiteral("\r\n"));
}

// Tries the three executable names in order and takes the first found; an empty result makes the
// browser part of `hostilePageHasNoLiveMarkup` skip.
QString chromium()
{
    for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The page's DOM after a real browser has loaded it (and run any script it holds).
QString renderedDom(const QString& file)
{
    // Separate channels keep the browser's stderr out of the standard output that is read as the
    // DOM.
    QProcess browser;
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    // The profile folder sits beside the report file, so browser state stays inside the test's own
    // folder.
    const QString profile = QFileInfo(file).absolutePath() + QStringLiteral("/chromium-profile");
    browser.start(chromium(), {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                               QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + profile,
                               QStringLiteral("--dump-dom"), QUrl::fromLocalFile(file).toString()});
    // After two minutes the browser is killed and reaped, and an empty string is returned, so the
    // caller's check for the report heading fails rather than hanging.
    if (!browser.waitForFinished(120000)) {
        browser.kill();
        browser.waitForFinished();
        return {};
    }
    return QString::fromUtf8(browser.readAllStandardOutput());
}

} // namespace

class TestOptimizerReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goldenReport();
    void noLogosNoFramesNoKeywords();
    void hostilePageHasNoLiveMarkup();
    void pageTextsShowTheirCharacters();
    void fileNames_data();
    void fileNames();
};

void TestOptimizerReport::goldenReport()
{
    // The page holds references to nothing but a title, both meta tags, a frameset and a CRLF
    // inside a paragraph, so the golden report covers each section.
    const QString page = QString::fromUtf8(
        "<html><head><title>Café Shoes</title>\r\n"
        "<meta name=\"keywords\" content=\"shoes, red shoes,café\">\r\n"
        "<meta name=\"description\" content=\"Red shoes and café shoes for everyone.\">\r\n"
        "</head><frameset cols=\"*\"><frame src=\"a.html\"></frameset>\r\n"
        "<body><h1>Shoes</h1><p>We sell red shoes, blue shoes\r\nand café shoes.</p></body></html>");
    const PageAnalysis a = PageAnalysis::analyse(page, QStringLiteral("www.shoes.example/shop/index.html"),
                                                 kDay, sellerSettings());
    const QByteArray actual = fileBytes(AdviceReport::text(a));
    QByteArray expected = golden(QStringLiteral("optimizer-report.html"));
    // The two texts that follow the system's locale.
    expected.replace("{LONGDATE}", platform::longDate(kDay).toUtf8());
    expected.replace("{DP}", QString(QLocale::system().decimalPoint()).toUtf8());
    // On mismatch the actual bytes are saved in the current folder for diffing; this must happen
    // before `QCOMPARE`, which returns from the test when it fails.
    if (actual != expected) {
        QFile out(QDir::currentPath() + QStringLiteral("/optimizer-report.actual.html"));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(actual, expected);
}

void TestOptimizerReport::noLogosNoFramesNoKeywords()
{
    OptimizerSettings s = sellerSettings();
    // "none" places no logo, the page has no frameset and no keywords meta, so the logo, frame and
    // keyword-row parts must all be absent.
    s.logoPosition = QStringLiteral("none");
    const PageAnalysis a =
        PageAnalysis::analyse(QStringLiteral("<p>Hello world"), QStringLiteral("http://a.example"), kDay, s);
    const QString report = AdviceReport::text(a);
    QVERIFY(!report.contains(QLatin1String("<img")));
    QVERIFY(!report.contains(QLatin1String("Frame style")));
    // Both keyword tables are there, without rows.
    const QString header = QStringLiteral("<td width=360><b>Keyword</b></td>");
    // The header appears once per keyword table, so a count of exactly 2 means both tables are
    // still built for an empty keyword list.
    QCOMPARE(report.count(header), 2);
    QVERIFY(!report.contains(QLatin1String("<tr bgcolor=#FFFFFF><td><font")));
    // The title shows the address exactly as given, with no trailing slash added.
    QVERIFY(report.contains(QLatin1String("<title>Web Site Optimizer for: http://a.example</title>")));
    QVERIFY(report.endsWith(QLatin1String("</body></html>")));
}

void TestOptimizerReport::hostilePageHasNoLiveMarkup()
{
    TestEnv env;
    const QString evil =
        QStringLiteral("<script>document.documentElement.setAttribute('data-pwned','1')</script>"
                       "<img src=x id=pwn onerror=\"document.documentElement.setAttribute("
                       "'data-pwned','2')\">");
    const QString page =
        QStringLiteral("<html><head><title>") + evil + QStringLiteral("\"><b id=pwn-title>T</b></title>") +
        // A meta tag ends at its first ">", so markup reaches K and D as unclosed tags.
        QStringLiteral("<meta name=\"keywords\" content='<b id=pwn-kw, <i id=pwn-kw2 x=\"'>") +
        QStringLiteral("<meta name=\"description\" content='\"<u id=pwn-desc'>") +
        QStringLiteral(
            "</head><body>&lt;script id=pwn-body&gt;x&lt;/script&gt; text <p>more &lt;b id=pwn-b&gt;"
            "</body></html>");
    OptimizerSettings s = sellerSettings();
    // The logo URL closes the `src` quote early, to test that settings are escaped like page
    // texts.
    s.logoUrl = QStringLiteral("x\" onerror=\"document.documentElement.setAttribute('data-pwned','3')");
    s.companyName = QStringLiteral("<b id=pwn-company>Co</b>");
    const QString address =
        QStringLiteral("http://a.example/\"><script>document.documentElement.setAttribute("
                       "'data-pwned','4')</script><b id=pwn-addr>");
    const PageAnalysis a = PageAnalysis::analyse(page, address, kDay, s);
    // The markup reached every piece the report shows.
    QVERIFY(a.title.contains(QLatin1String("<script>")));
    QVERIFY(a.keywords.contains(QLatin1String("<b id=pwn-kw")));
    QVERIFY(a.description.contains(QLatin1String("<u id=pwn-desc")));
    QVERIFY(a.body.contains(QLatin1String("<script id=pwn-body>")));
    const QString report = AdviceReport::text(a);
    QVERIFY(!report.contains(QLatin1String("<script"), Qt::CaseInsensitive));
    // Any tag name followed by an `id=pwn...` attribute in the report would be an element built
    // from injected text.
    const auto live = QRegularExpression(QStringLiteral("<[a-zA-Z]+\\s+id=pwn")).match(report);
    QVERIFY2(!live.hasMatch(), qPrintable(live.captured(0)));
    QVERIFY(!report.contains(QLatin1String("\" onerror")));

    if (chromium().isEmpty())
        QSKIP("chromium is not installed (scripts/deps.sh installs it)");
    const QString file = env.path(QStringLiteral("Optimizer/hostile.html"));
    // The file holds exactly the bytes a saved report would hold, so the browser decodes it the
    // same way.
    TestEnv::writeFile(file, fileBytes(report));
    const QString dom = renderedDom(file);
    QVERIFY2(dom.contains(QLatin1String("Web Site Optimizer Report")), qPrintable(dom.left(500)));
    // Every element the browser built is one the report's own markup makes.
    static const QSet<QString> ownElements{"html", "head", "meta",   "title", "body", "table", "tbody",
                                           "tr",   "td",   "font",   "b",     "p",    "a",     "br",
                                           "ul",   "li",   "center", "hr",    "img"};
    static const QSet<QString> ownAttributes{"width", "border", "bgcolor", "cellspacing", "align", "face",
                                             "color", "size",   "colspan", "href",        "src",   "charset"};
    // Serialising an HTML DOM writes attribute values in double quotes, so the pattern matches
    // each start tag the dump holds and captures its attribute list in group 2.
    static const QRegularExpression element(
        QStringLiteral("<([a-zA-Z][a-zA-Z0-9-]*)((?:\\s+[^\\s=>]+(?:=\"[^\"]*\")?)*)\\s*/?>"));
    static const QRegularExpression attribute(QStringLiteral("\\s+([^\\s=>]+)(?:=\"[^\"]*\")?"));
    int elements = 0;
    for (auto it = element.globalMatch(dom); it.hasNext();) {
        const auto m = it.next();
        ++elements;
        QVERIFY2(ownElements.contains(m.captured(1).toLower()), qPrintable(m.captured(0)));
        for (auto a = attribute.globalMatch(m.captured(2)); a.hasNext();) {
            const QString name = a.next().captured(1).toLower();
            QVERIFY2(ownAttributes.contains(name), qPrintable(m.captured(0)));
        }
    }
    // Requiring more than 50 elements shows the pattern actually matched the dump, so the
    // whitelist loop above did not pass vacuously.
    QVERIFY(elements > 50);
    // No script of the page ran.
    QVERIFY2(!dom.contains(QLatin1String("data-pwned=")), qPrintable(dom.left(300)));
    // The page's texts are still shown, as text.
    QVERIFY2(dom.contains(QLatin1String("&lt;b id=pwn-kw")), qPrintable(a.keywords));
    QVERIFY(dom.contains(QLatin1String("&lt;script&gt;document.documentElement.setAttribute")));
    QVERIFY(dom.contains(QLatin1String("&lt;u id=pwn-desc")));
}

// The page's references are read as the characters they stand for, and the report escapes
// each text once.
void TestOptimizerReport::pageTextsShowTheirCharacters()
{
    // The page mixes named and numeric references in title, both metas and body, including an
    // escaped tag in the body.
    const QString page = QStringLiteral(
        "<html><head><title>Caf&eacute; &ndash; Tom &amp; Jerry</title>"
        "<meta name=\"keywords\" content=\"caf&eacute;, cr&#232;me\">"
        "<meta name=\"description\" content=\"Mots cl&#233;s &laquo;&#160;caf&eacute;&#160;&raquo;\">"
        "</head><body><p>Un caf&eacute; cr&egrave;me &amp; un "
        "&lt;b&gt;croissant&lt;/b&gt;</p></body></html>");
    const PageAnalysis a =
        PageAnalysis::analyse(page, QStringLiteral("http://a.example"), kDay, sellerSettings());
    QCOMPARE(a.title, QString::fromUtf8("Caf\u00e9 \u2013 Tom & Jerry"));
    QCOMPARE(a.keywords, QString::fromUtf8("caf\u00e9, cr\u00e8me"));
    QCOMPARE(a.description, QString::fromUtf8("Mots cl\u00e9s \u00ab\u00a0caf\u00e9\u00a0\u00bb"));
    // The body's decoded `&lt;b&gt;` becomes a literal `<b>` in the analysis text, and the body
    // text ends with one space.
    QCOMPARE(a.body, QString::fromUtf8("Un caf\u00e9 cr\u00e8me & un <b>croissant</b> "));
    // The title's length is that of what a browser shows.
    QVERIFY(a.titleAdvice.startsWith(QStringLiteral("The title tag is 18 ")));
    QCOMPARE(a.bodyRows.value(1).matches, 1);

    const QString report = AdviceReport::text(a);
    QVERIFY(report.contains(QString::fromUtf8("Caf\u00e9 \u2013 Tom &amp; Jerry")));
    QVERIFY(report.contains(QString::fromUtf8("Mots cl\u00e9s \u00ab\u00a0caf\u00e9\u00a0\u00bb")));
    QVERIFY(report.contains(QString::fromUtf8("cr\u00e8me &amp; un &lt;b&gt;croissant&lt;/b&gt;")));
    // Each pattern would appear only if an already escaped or undecoded reference were escaped a
    // second time.
    for (const char* twice : {"&amp;amp;", "&amp;ndash;", "&amp;eacute;", "&amp;#", "&amp;lt;"})
        QVERIFY2(!report.contains(QLatin1String(twice)), twice);
}

void TestOptimizerReport::fileNames_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");

    QTest::newRow("host only") << "http://www.example.com"
                               << "www.example.com_.html";
    QTest::newRow("host and slash") << "http://www.example.com/"
                                    << "www.example.com_.html";
    QTest::newRow("dir/page.html?id=5") << "http://www.example.com/dir/page.html?id=5"
                                        << "www.example.com_dir_page_id_5.html";
    QTest::newRow("htm in any case") << "HTTPS://www.example.com/A.HTM"
                                     << "www.example.com_A.html";
    // The port's colon is written as %3A in the file name.
    QTest::newRow("port") << "http://127.0.0.1:8080/a.htm"
                          << "127.0.0.1%3A8080_a.html";
    QTest::newRow("typed without scheme")
        << PageAnalysis::reportAddress("www.example.com/shop") << "www.example.com_shop.html";
    QTest::newRow("local file") << "/home/u/site/index.html"
                                << "index.html.html";
    QTest::newRow("file address") << "file:///tmp/site/a%20b.htm"
                                  << "a b.htm.html";
    QTest::newRow("drive path") << "C:\\site\\index.html"
                                << "index.html.html";
    // A leading dot is encoded as %2E, so the name cannot start with "..".
    QTest::newRow("dot-dot host") << "http://../x"
                                  << "%2E._x.html";
    // The percent sign itself becomes %25, so an encoded slash stays literal text and never acts
    // as a path separator.
    QTest::newRow("encoded climb") << "http://evil/..%2f..%2fx"
                                   << "evil_..%252f..%252fx.html";
    // An address with no file part gets a fixed fallback name.
    QTest::newRow("folder only") << "/home/u/site/"
                                 << "opimtizer.html";
    // A name too long for a file keeps a shorter one of its own (no expected name).
    QTest::newRow("very long path") << QStringLiteral("http://www.example.com/") + QString(600, u'p') << "";
}

void TestOptimizerReport::fileNames()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    TestEnv env;
    const QString folder = AdviceReport::folder();
    // `TestEnv` moves the report folder under its own path, so tests never write outside it.
    QCOMPARE(folder, env.path(QStringLiteral("Optimizer")));
    const QString path = AdviceReport::filePath(address, folder);
    // An empty expected name skips only the name comparison; the folder, length and extension
    // checks below apply to every row.
    if (!name.isEmpty())
        QCOMPARE(QFileInfo(path).fileName(), name);
    // The file always lands directly in the report folder, whatever dots or slashes the address
    // held.
    QCOMPARE(QFileInfo(path).absolutePath(), folder);
    // 255 bytes is the common file-name limit, counted in UTF-8 since names may hold non-ASCII
    // characters.
    QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= 255);
    QVERIFY(QFileInfo(path).fileName().endsWith(QLatin1String(".html")));
}

QTEST_GUILESS_MAIN(TestOptimizerReport)
#include "tst_optimizerreport.moc"
