/*
 * Checks the installed engine catalogue against saved result pages of each engine.
 * everyEngineHasAPage requires a row in cases() for every market and engine pair the loaded table
 * lists. readsTodaysPages parses each row's page with KeywordSearch and compares the listed items,
 * the link count, the result count text, the tracked address's position record and the next-page
 * address. Both tests take their rows from cases(), so an engine added to the catalogue needs a
 * case there before either test passes. listedItems turns the parser's CRLF listing into the same
 * "<position>. <title> <address>" form the rows use.
 */
#include "foundation/KeywordList.h"
#include "foundation/Startup.h"
#include "lookup/EngineTable.h"
#include "lookup/KeywordSearch.h"
#include "lookup/ListingLine.h"
#include "lookup/PageMarkers.h"
#include "lookup/ResultFiles.h"
#include "platform/NumberRules.h"
#include "support/TestEnv.h"

#include <QTest>

using testsupport::TestEnv;

namespace {

// The one keyword every row searches. It is added to the keyword list, set on the search and built
// into the query address, so the stored count and position are checked on this keyword.
const QString kKeyword = QStringLiteral("red shoes");

// One engine of the installed catalogue read against a page in that engine's current shape
// (tests/lookup/engines, where each page says where its structure was observed).
struct CatalogueCase
{
    const char* name; // the row's name; "market|engine" unless a second page of the engine
    const char* market;
    const char* engine;
    const char* page;    // under engines/
    QStringList items;   // "<position>. <title> <address>", ads and other blocks left out
    const char* count;   // the count text cut from the page ("" where the engine prints none)
    const char* next;    // the next page's address ("" where there is none)
    const char* tracked; // a tracked address
    const char* found;   // "position|matched address|page" for it
};

// Texts and addresses as the page means them: its references are decoded.
const QString kBingClick = QStringLiteral("https://www.bing.com/ck/a?!&&p=4c1f0b2e&ptn=3&ver=2&hsh=4&"
                                          "u=a1aHR0cHM6Ly93d3cuZm9vdHdlYXIuZXhhbXBsZS9ib290cw&ntb=1");

// The four items shared by the three Bing rows that read bing.html. bingFound expects position 3,
// with the tracked text itself as the matched address rather than the click link listed there.
QStringList bingItems()
{
    return {"1. Red Shoes for Every Day <https://www.shoes.example/red>",
            "2. Red Shoes | Store Example <https://store.example/shoes/red>",
            // A click link wraps its target in base64: the address stays Bing's.
            "3. Boots & Red Shoes <" + kBingClick + ">",
            "4. The Red Shoes (fairy tale) - Wikipedia "
            "<https://en.wikipedia.org/wiki/The_Red_Shoes_(fairy_tale)>"};
}

// shoesPath is the only difference between the lists of the International and US page ("/red") and
// the UK page ("/uk/red").
QStringList yahooItems(const QString& shoesPath)
{
    return {"1. Red Shoes for Every Day <https://www.shoes.example" + shoesPath + ">",
            "2. Why red shoes? | by Shoe Blog | Medium <https://medium.com/@shoeblog/why-red-shoes>",
            QString::fromUtf8("3. Die roten Schuhe (M\xc3\xa4rchen) \xe2\x80\x93 Wikipedia "
                              "<https://de.wikipedia.org/wiki/Die_roten_Schuhe_(M\xc3\xa4rchen)>")};
}

// Next-page addresses are compared as whole strings, so every parameter the saved page carries
// must appear here exactly as written.
const char* const kBingNext = "https://www.bing.com/search?q=red+shoes&first=11&FORM=PORE";
const char* const kYahooNext =
    "https://search.yahoo.com/search;_ylt=AwrFc9;_ylu="
    "Y29sbwNiZjEEcG9zAzEEdnRpZAMEc2VjA3BhZ2luYXRpb24-?p=red+shoes&b=11&pz=10&bct=0&xargs=0";
const char* const kYahooUkNext =
    "https://uk.search.yahoo.com/search;_ylt=AwrFc9;_ylu="
    "Y29sbwNiZjEEcG9zAzEEdnRpZAMEc2VjA3BhZ2luYXRpb24-?p=red+shoes&b=11&pz=10&bct=0&"
    "xargs=0";

// These rows feed both tests. Rows not named "market|engine" read a second page of an engine that
// already has a row, so they add no new pair to the coverage check.
QList<CatalogueCase> cases()
{
    // The DuckDuckGo page prints no count and has no next-page address, so its rows expect "" for
    // both.
    const QStringList ddg{
        "1. Red Shoes for Every Day - Shoes Example <https://www.shoes.example/red-shoes?size=42&colour=red>",
        "2. Why red shoes? | by Shoe Blog | Medium <https://medium.com/@shoeblog/why-red-shoes-1f2e3d>",
        QString::fromUtf8("3. Die roten Schuhe (M\xc3\xa4rchen) \xe2\x80\x93 Wikipedia "
                          "<https://de.wikipedia.org/wiki/Die_roten_Schuhe_(M\xc3\xa4rchen)>")};
    const QStringList mojeek{"1. Red Shoes for Every Day <https://www.shoes.example/red>",
                             "2. Red Shoes | Store Example <https://store.example/shoes/red?page=1&sort=new>",
                             "3. The Red Shoes (fairy tale) - Wikipedia "
                             "<https://en.wikipedia.org/wiki/The_Red_Shoes_(fairy_tale)>"};
    // Found records for DuckDuckGo and Yahoo carry the full listed address of the matched item.
    // The Bing record carries the tracked text. The Yahoo record holds raw UTF-8 bytes and is read
    // back with QString::fromUtf8.
    const char* const bingFound = "3|www.footwear.example|1";
    const char* const ddgFound = "2|https://medium.com/@shoeblog/why-red-shoes-1f2e3d|1";
    const char* const yahooFound = "3|https://de.wikipedia.org/wiki/Die_roten_Schuhe_(M\xc3\xa4rchen)|1";
    // Count texts keep the page's own separators, for example "1.230.000" on the German Bing page.
    // readsTodaysPages expects the keyword to keep a count only when NumberRules::isNumeric
    // accepts it.
    return {
        {"International|Bing", "International", "Bing", "bing.html", bingItems(), "1,230,000", kBingNext,
         "www.footwear.example", bingFound},
        {"United States|Bing (US)", "United States", "Bing (US)", "bing.html", bingItems(), "1,230,000",
         kBingNext, "www.footwear.example", bingFound},
        {"United Kingdom|Bing (UK)", "United Kingdom", "Bing (UK)", "bing.html", bingItems(), "1,230,000",
         kBingNext, "www.footwear.example", bingFound},
        {"Germany|Bing (Germany)",
         "Germany",
         "Bing (Germany)",
         "bing-de.html",
         {QString::fromUtf8("1. Rote Schuhe f\xc3\xbcr jeden Tag <https://www.shoes.example/red>"),
          "2. Rote Schuhe | Store Example <https://store.example/shoes/red>",
          "3. Stiefel & rote Schuhe <" + kBingClick + ">",
          QString::fromUtf8(
              "4. Die roten Schuhe \xe2\x80\x93 Wikipedia <https://de.wikipedia.org/wiki/Die_roten_Schuhe>")},
         "1.230.000",
         "https://www.bing.com/search?q=rote+schuhe&first=11&FORM=PORE",
         "www.footwear.example",
         bingFound},
        {"International|DuckDuckGo", "International", "DuckDuckGo", "duckduckgo.html", ddg, "", "",
         "medium.com/@shoeblog", ddgFound},
        {"Germany|DuckDuckGo (Germany)", "Germany", "DuckDuckGo (Germany)", "duckduckgo.html", ddg, "", "",
         "medium.com/@shoeblog", ddgFound},
        {"International|Mojeek", "International", "Mojeek", "mojeek.html", mojeek, "",
         "https://www.mojeek.com/search?q=red+shoes&s=11", "store.example",
         "2|https://store.example/shoes/red?page=1&sort=new|1"},
        {"United Kingdom|Mojeek", "United Kingdom", "Mojeek", "mojeek.html", mojeek, "",
         "https://www.mojeek.com/search?q=red+shoes&s=11", "store.example",
         "2|https://store.example/shoes/red?page=1&sort=new|1"},
        // A last page has no pagination after its list: the list's own end closes the results.
        {"Mojeek, last page",
         "International",
         "Mojeek",
         "mojeek-last.html",
         {"1. Red shoes, 2019 collection <https://shoes.example/archive/red-2019>"},
         "",
         "",
         "shoes.example",
         "1|https://shoes.example/archive/red-2019|1"},
        {"International|Yahoo", "International", "Yahoo", "yahoo.html", yahooItems("/red"), "469,000,000",
         kYahooNext, "de.wikipedia.org", yahooFound},
        // The layout of the older saved page: the heading holds the link and has no span.
        {"Yahoo, link inside the heading", "International", "Yahoo", "yahoo-titlelink.html",
         yahooItems("/red"), "469,000,000", kYahooNext, "de.wikipedia.org", yahooFound},
        {"United States|Yahoo", "United States", "Yahoo", "yahoo.html", yahooItems("/red"), "469,000,000",
         kYahooNext, "de.wikipedia.org", yahooFound},
        // French results, their texts and addresses written with character references, one
        // title holding "#" and ";#".
        {"Bing, texts with character references",
         "International",
         "Bing",
         "bing-refs.html",
         {QString::fromUtf8("1. Choisissez les bons mots cl\xc3\xa9s gr\xc3\xa2"
                            "ce \xc3\xa0 l'outil "
                            "<https://seo.exemple.fr/mots-cles>"),
          QString::fromUtf8("2. Outils SEO & analyse \xe2\x80\x93 le guide "
                            "<https://www.exemple.fr/guide-mots-cl\xc3\xa9s?src=bing&lang=fr>"),
          QString::fromUtf8("3. Caf\xc3\xa9 \xc2\xab\xc2\xa0"
                            "cr\xc3\xa8me\xc2\xa0\xc2\xbb \xe2\x80\xa6 le <b>gras</b> "
                            "&amp; vous <https://blog.exemple.org/caf\xc3\xa9-cr\xc3\xa8me?a=1&b=2>"),
          QString::fromUtf8("4. C# & F# ;# 10 le\xc3\xa7ons <https://dev.exemple.net/csharp#lecons>")},
         "48,700",
         "https://www.bing.com/search?q=mots+cl%c3%a9s&first=11&FORM=PORE",
         "www.exemple.fr",
         "2|https://www.exemple.fr/guide-mots-cl\xc3\xa9s?src=bing&lang=fr|1"},
        {"United Kingdom|Yahoo (UK)", "United Kingdom", "Yahoo (UK)", "yahoo-uk.html", yahooItems("/uk/red"),
         "469,000,000", kYahooUkNext, "www.shoes.example/uk", "1|https://www.shoes.example/uk/red|1"},
    };
}

// The engine's 1-based index in the table for a market, 0 when that market does not list it.
int indexIn(const EngineTable& table, const QString& market, const QString& engine)
{
    // Both market and name must match, because one engine name can be listed under several
    // markets, as Mojeek is under International and United Kingdom.
    for (int i = 1; i <= table.count(); ++i) {
        if (table.engine(i).market == market && table.engine(i).name == engine)
            return i;
    }
    // readsTodaysPages turns this 0 into a failure that names the missing pair.
    return 0;
}

// The listing's lines as "<position>. <title> <address>"; an item without an address takes
// no position.
QStringList listedItems(const QString& listing)
{
    QStringList out;
    int position = 0;
    // Empty lines are dropped. Items without an address print "-" and do not advance the counter:
    // titles A (address), B (none) and C (address) become "1. A <…>", "-. B <>" and "2. C <…>".
    for (const QString& line : listing.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const std::optional<ListingLine> item = ListingLine::read(line);
        if (!item)
            return {QStringLiteral("bad listing line: ") + line};
        const QString number = item->address.isEmpty() ? QStringLiteral("-") : QString::number(++position);
        out << number + QStringLiteral(". ") + item->title + QStringLiteral(" <") + item->address + u'>';
    }
    return out;
}

} // namespace

// QtTest runs each private slot as a test. readsTodaysPages runs once for each row that
// readsTodaysPages_data adds.
class TestEngineCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyEngineHasAPage();
    void readsTodaysPages_data();
    void readsTodaysPages();
};

// Fails on the first pair in the installed table that no case covers. A case naming a pair that is
// not in the table is caught instead by indexIn in readsTodaysPages.
void TestEngineCatalogue::everyEngineHasAPage()
{
    TestEnv env;
    QVERIFY(startup::installEngineDataFile());
    EngineTable table;
    QVERIFY(table.load());
    QStringList covered;
    for (const CatalogueCase& c : cases())
        covered << QLatin1String(c.market) + u'|' + QLatin1String(c.engine);
    // An empty optional fails here. tst_enginetable shows that the optional is empty when the
    // table holds no engine.
    const std::optional<QStringList> entries = table.marketEngineNames();
    QVERIFY(entries);
    for (const QString& entry : *entries)
        QVERIFY2(covered.contains(entry), qPrintable(entry + " has no page in tests/lookup/engines"));
}

void TestEngineCatalogue::readsTodaysPages_data()
{
    QTest::addColumn<QString>("market");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("tracked");
    QTest::addColumn<QString>("found");
    // Each row is named after its case, so QtTest reports a failure under a name such as "Mojeek,
    // last page".
    for (const CatalogueCase& c : cases())
        QTest::newRow(c.name) << c.market << c.engine << c.page << c.items << QString::fromUtf8(c.count)
                              << QString::fromUtf8(c.next) << c.tracked << QString::fromUtf8(c.found);
}

void TestEngineCatalogue::readsTodaysPages()
{
    QFETCH(QString, market);
    QFETCH(QString, engine);
    QFETCH(QString, page);
    QFETCH(QStringList, items);
    QFETCH(QString, count);
    QFETCH(QString, next);
    QFETCH(QString, tracked);
    QFETCH(QString, found);

    // Each row gets a fresh environment, whose log is checked below. The data file must be
    // installed before load() reads it.
    TestEnv env;
    QVERIFY(startup::installEngineDataFile());
    EngineTable table;
    QVERIFY(table.load());
    const int index = indexIn(table, market, engine);
    QVERIFY2(index > 0, qPrintable(market + "|" + engine + " is not in the catalogue"));

    // QFINDTESTDATA returns "" when the page cannot be found, and the failure message then names
    // the page.
    const QString path = QFINDTESTDATA(QStringLiteral("engines/") + page);
    QVERIFY2(!path.isEmpty(), qPrintable(page));
    const QString html = QString::fromUtf8(TestEnv::readFile(path));

    // The search stores the count, position, address and page on this list's keyword. They are
    // read back through list->keywords().first() below.
    auto list = std::make_shared<KeywordList>();
    list->setEngine(engine);
    list->setProjectName(QStringLiteral("Shop"));
    list->add(kKeyword);
    KeywordSearch search;
    search.setKeywordList(list);
    search.setProjectName(QStringLiteral("Shop"));
    search.setEngine(table.engine(index));
    search.setKeyword(kKeyword);
    search.setUrl(table.queryUrl(engine, kKeyword));
    // Both counters start at 0, so after parsing linksCount equals this page's items alone.
    search.setPages(0);
    search.setLinksCount(0);
    // This one tracked address is looked for among the page's results, and the match fills the
    // found record.
    TrackedAddress address;
    address.setUrl(tracked);
    search.setTrackedAddresses({address});

    QString listing;
    QString fragment;
    // listing and fragment are out parameters. Only listing is checked here.
    search.parsePageText(html, listing, fragment);
    // Parsing alone must log nothing.
    QCOMPARE(env.log(), QString());
    QCOMPARE(listedItems(listing), items);
    QCOMPARE(search.linksCount(), int(items.size()));

    const Engine& markers = table.engine(index);
    // The count is the text between the engine's beginMatches and endMatches, compared with its
    // separators as printed.
    QCOMPARE(PageMarkers::resultCount(html, markers.beginMatches, markers.endMatches), count);
    const auto& kw = list->keywords().first();
    // The count is stored when it reads as a number in the user's format.
    QCOMPARE(kw->resultCount(), NumberRules::isNumeric(count) ? count : QString());
    QCOMPARE(QStringList({kw->position(), kw->url(), kw->page()}).join(u'|'), found);

    // "" is expected where the page has no next page, as on the last Mojeek page and the
    // DuckDuckGo page.
    QCOMPARE(search.nextPageUrl(html), next);
    // An engine without a next-page marker reads one page a keyword and logs why.
    QCOMPARE(env.log(), markers.nextPage1.isEmpty()
                            ? QStringLiteral("getNextURL_Error:Invalid procedure call or argument\r\n")
                            : QString());
}

// Builds main() without a GUI application. The .moc include is needed because the Q_OBJECT class
// is defined in this .cpp.
QTEST_GUILESS_MAIN(TestEngineCatalogue)
#include "tst_enginecatalogue.moc"
