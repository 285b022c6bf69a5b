/*
 * Tests how a keyword lookup reads result pages and writes what it finds. PageMarkers cuts
 * sections and fields. ResultPageReader decodes addresses. KeywordSearch turns items into listing
 * lines, an HTML fragment and a raw copy of each page, and stores positions, matched addresses and
 * counts in the KeywordList. Lookup prepares a keyword as a run does; a test calls parsePage once
 * per page and then end(), which queues the result files, waits for the write queue and collects
 * failed writes. A new run resets pages and linksCount first. Further tests cover next page links,
 * engine-name rules, bounded fields, names that climb out of folders, and TextSearch.
 */
#include "foundation/HtmlReferences.h"
#include "foundation/KeywordList.h"
#include "foundation/ProjectFiles.h"
#include "lookup/EngineTable.h"
#include "lookup/KeywordSearch.h"
#include "lookup/ListingLine.h"
#include "lookup/PageMarkers.h"
#include "lookup/ResultFiles.h"
#include "lookup/ResultPageReader.h"
#include "lookup/ResultWrites.h"
#include "lookup/TextSearch.h"
#include "platform/TextCodec.h"
#include "platform/WriteQueue.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <optional>

using testsupport::TestEnv;
namespace engines = testsupport::engines;

namespace {

constexpr quint16 kPort = 54321;
const QString kKeyword = QStringLiteral("red shoes");

// A keyword of a run on one of the test engines, prepared as the run prepares it.
struct Lookup
{
    // Shared with k, which stores each keyword's position, address, page and count in it;
    // results() reads them back.
    std::shared_ptr<KeywordList> list = std::make_shared<KeywordList>();
    KeywordSearch k;
    // Taken from k once, so failures of writes queued by any later page or end() can be read here.
    std::shared_ptr<ResultWrites> writes;

    // markersOf picks the engine whose markers are used, while engineName, when given, becomes the
    // list's engine name; a test can thus apply the rules tied to a name to Local GET's markers.
    // Pages and linksCount start at 0, as at the start of a run.
    explicit Lookup(const QString& markersOf = engines::Get, const QString& engineName = QString(),
                    const QString& keyword = kKeyword)
    {
        testsupport::writeTestEngineFile(kPort);
        EngineTable table;
        if (!table.load())
            qFatal("test engines do not load");
        const int i = table.indexOf(markersOf);
        list->setEngine(engineName.isEmpty() ? markersOf : engineName);
        list->setProjectName(QStringLiteral("Shop"));
        list->add(keyword);
        k.setKeywordList(list);
        k.setProjectName(QStringLiteral("Shop"));
        k.setEngine(table.engine(i));
        k.setKeyword(keyword);
        k.setUrl(table.queryUrl(markersOf, keyword));
        k.setPages(0);
        k.setLinksCount(0);
        writes = k.writes();
    }

    // The keyword's lookup ends: its files are written, and what could not be written is
    // logged and kept in writes.
    void end()
    {
        // writeResultFiles only queues the listing and fragment; waitForDone must come before
        // collect, or failures of writes still queued would be missed.
        k.writeResultFiles();
        platform::writequeue::waitForDone();
        writes->collect();
    }

    // Each string becomes one TrackedAddress, empty strings included, so rows can check that an
    // empty one matches nothing.
    void track(const QStringList& addresses)
    {
        KeywordSearch::AddressList urls;
        for (const QString& a : addresses) {
            TrackedAddress url;
            url.setUrl(a);
            urls << url;
        }
        k.setTrackedAddresses(urls);
    }

    // Marker overrides written "Field=value".
    void override(const QStringList& settings)
    {
        for (const QString& s : settings) {
            // Splits at the first "=" only: "beginURL=url=" gives the name beginURL and the value
            // "url=", and "SectionStart=" gives an empty value.
            const QString name = s.section(u'=', 0, 0);
            const QString value = s.section(u'=', 1);
            // The engine is read back from k each time, so earlier overrides in the same list stay
            // in force.
            Engine engine = k.engine();
            if (name == QLatin1String("ResultStartString"))
                engine.resultStartString = value;
            else if (name == QLatin1String("SectionStart"))
                engine.sectionStart = value;
            else if (name == QLatin1String("SectionEnd"))
                engine.sectionEnd = value;
            else if (name == QLatin1String("beginURL"))
                engine.beginUrl = value;
            else if (name == QLatin1String("endURL"))
                engine.endUrl = value;
            else if (name == QLatin1String("EngineKey"))
                engine.key = value;
            else
                qFatal("unknown override %s", qPrintable(name));
            k.setEngine(engine);
        }
    }

    // "key|CurPos|URL|Page|Count" for every keyword of the list, in list order.
    QStringList results() const
    {
        // Empty fields leave bars side by side: "red shoes||||1234" is a keyword with no position,
        // address or page, and a count of 1234.
        QStringList out;
        for (const auto& kw : list->keywords())
            out << QStringList{kw->text(), kw->position(), kw->url(), kw->page(), kw->resultCount()}.join(
                u'|');
        return out;
    }
};

// One item in Local GET's markup: the title in its span, then a link whose href is the address and
// whose text is extra, so a test can put text into an item outside its title and address.
QString item(const QString& title, const QString& address, const QString& extra = QString())
{
    return QStringLiteral("<li class=\"get-item\"><span class=\"get-title\">") + title +
           QStringLiteral("</span>\n  <a class=\"get-url\" href=\"") + address + QStringLiteral("\">") +
           extra + QStringLiteral("</a></li>\n");
}

// A whole page: a count paragraph, the results between their comment markers, and a Next link
// after the results end; the default count text is stored as "1234".
QString page(const QString& items, const QString& count = QStringLiteral("Results 1 - 10 of 1234"))
{
    return QStringLiteral("<html><body><p class=\"get-count\">") + count +
           QStringLiteral("</p>\n<!--get-results-->\n<ol>\n") + items +
           QStringLiteral("</ol>\n<!--/get-results-->\n<a href=\"/get/search?q=red+shoes&amp;page=2\" "
                          "class=\"get-next\">Next</a></body></html>");
}

QByteArray golden(const QString& name)
{
    // QFINDTESTDATA finds the golden file next to the test's sources, whatever folder the test
    // runs in.
    const QString path = QFINDTESTDATA(QStringLiteral("golden/") + name);
    return TestEnv::readFile(path);
}

} // namespace

class TestResultParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textSearch_data();
    void textSearch();
    void findSection_data();
    void findSection();
    void element_data();
    void element();
    void decodeAddress_data();
    void decodeAddress();
    void parsePage_data();
    void parsePage();
    void itemLoopAlwaysEnds_data();
    void itemLoopAlwaysEnds();
    void bigPageItemsUpToTheResultsEnd_data();
    void bigPageItemsUpToTheResultsEnd();
    void pageFieldsAreBounded_data();
    void pageFieldsAreBounded();
    void fragmentEscapesPageTexts();
    void pageTextsDecodedOnceEscapedOnce();
    void listingLines_data();
    void listingLines();
    void olderListingLinesRead_data();
    void olderListingLinesRead();
    void goldenListingAndFragment();
    void filesAcrossPagesAndRuns();
    void rawPageKeptAsReceived();
    void outsideNamesStayInTheirFolders_data();
    void outsideNamesStayInTheirFolders();
    void failedFileStillCountsThePage_data();
    void failedFileStillCountsThePage();
    void pageFileStaysWhole();
    void resultsFileKeepsItsFields();
    void nextPage_data();
    void nextPage();
    void nextPageMarkerDefaultsToHref();
};

// Each row gives the text, the start and end markers, the piece cutSection returns and what is
// left of the text afterwards.
void TestResultParser::findSection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("e");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("rest");
    QTest::newRow("empty text") << ""
                                << "<a>"
                                << "</a>"
                                << ""
                                << "";
    // Worked through: "<a>" is found as "<A>" at 2, the piece runs from there up to "</a>" and is
    // trimmed to "<A> one", and the text keeps only what follows "</a>".
    QTest::newRow("both found, trimmed, rest after e") << "x <A> one </a>tail"
                                                       << "<a>"
                                                       << "</a>"
                                                       << "<A> one"
                                                       << "tail";
    // With the start missing, the piece ends one character into the end marker, "abc<", and the
    // text keeps the end marker onward.
    QTest::newRow("s missing, e found: up to e's first character") << "abc</a>def"
                                                                   << "<a>"
                                                                   << "</a>"
                                                                   << "abc<"
                                                                   << "</a>def";
    QTest::newRow("neither found: whole text, unchanged") << " abc "
                                                          << "<a>"
                                                          << "</a>"
                                                          << " abc "
                                                          << " abc ";
    // With the end missing after the start, the piece and the remaining text are both the trimmed
    // text from the start marker on.
    QTest::newRow("e missing after s: s to the end, twice") << "x <a> one "
                                                            << "<a>"
                                                            << "</a>"
                                                            << "<a> one"
                                                            << "<a> one";
    // "r>" occurs inside the start marker itself, but the end is looked for only after it, so it
    // counts as missing.
    QTest::newRow("e searched only after s") << "<li class=r>x"
                                             << "<li class=r>"
                                             << "r>"
                                             << "<li class=r>x"
                                             << "<li class=r>x";
    QTest::newRow("empty s starts at the start") << "one|two"
                                                 << ""
                                                 << "|"
                                                 << "one"
                                                 << "two";
    // An empty start at position 0 and an end at position 0 would give an empty piece, so the text
    // is left unchanged.
    QTest::newRow("empty s, e at the very start: unchanged") << "|two"
                                                             << ""
                                                             << "|"
                                                             << "|two"
                                                             << "|two";
    // An empty end marker ends the piece right after the start marker; the text keeps what follows
    // it.
    QTest::newRow("empty e ends the piece right after s") << "x<a>y"
                                                          << "<a>"
                                                          << ""
                                                          << "<a>"
                                                          << "y";
}

void TestResultParser::findSection()
{
    QFETCH(QString, text);
    QFETCH(QString, s);
    QFETCH(QString, e);
    QFETCH(QString, piece);
    QFETCH(QString, rest);
    TestEnv env;
    // cutSection changes text in place; the next comparison checks what it left.
    QCOMPARE(PageMarkers::cutSection(text, s, e), piece);
    QCOMPARE(text, rest);
}

// field() gives the cleaned text between two markers; resultCount() gives, from the same text,
// only what follows "of".
void TestResultParser::element_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("e");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("count");
    QTest::newRow("between markers, letter case ignored") << "x<B>Shoes</B>y"
                                                          << "<b>"
                                                          << "</b>"
                                                          << "Shoes"
                                                          << "Shoes";
    QTest::newRow("no end: to the end") << "x<b>Shoes"
                                        << "<b>"
                                        << "</b>"
                                        << "Shoes"
                                        << "Shoes";
    // With no begin marker, the text before the first end marker is used, not the text up to the
    // last one.
    QTest::newRow("no begin: before the first end") << "Shoes</b>x</b>"
                                                    << "<b>"
                                                    << "</b>"
                                                    << "Shoes"
                                                    << "Shoes";
    QTest::newRow("empty begin gives nothing") << "Shoes</b>"
                                               << ""
                                               << "</b>"
                                               << ""
                                               << "";
    // field() drops tags, "&nbsp;", quotes and line breaks and trims the result: "Red" and "shoes"
    // join, and " 'now' " gives " now". resultCount() drops tags and all blanks but keeps the
    // quotes.
    QTest::newRow("tags, quotes, nbsp and line breaks go") << "[<i>Red</i>&nbsp;\"shoes\"\r\n 'now' ]"
                                                           << "["
                                                           << "]"
                                                           << "Redshoes now"
                                                           << "Red\"shoes\"'now'";
    QTest::newRow("count: only what follows of") << "[Results 1 - 10 of <b>1,234</b>]"
                                                 << "["
                                                 << "]"
                                                 << "Results 1 - 10 of 1,234"
                                                 << "1,234";
    // "about" stays in the count, and the "OF" in upper case is still found.
    QTest::newRow("count keeps about") << "[1-10 OF about 1,200,000]"
                                       << "["
                                       << "]"
                                       << "1-10 OF about 1,200,000"
                                       << "about 1,200,000";
}

void TestResultParser::element()
{
    QFETCH(QString, text);
    QFETCH(QString, b);
    QFETCH(QString, e);
    QFETCH(QString, element);
    QFETCH(QString, count);
    TestEnv env;
    QCOMPARE(PageMarkers::field(text, b, e), element);
    QCOMPARE(PageMarkers::resultCount(text, b, e), count);
}

// Each row gives an address as found on a page and the expected result of decodeAddress.
void TestResultParser::decodeAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("no code") << "http://h.example/a"
                             << "http://h.example/a";
    QTest::newRow("%40 is kept as its character") << "https://medium.com/%40user/post"
                                                  << "https://medium.com/@user/post";
    QTest::newRow("%2F in either letter case") << "https%3A%2F%2Fh.example%2fa"
                                               << "https://h.example/a";
    QTest::newRow("blank and every other code") << "a%20b%7E%5B%5D%21"
                                                << "a b~[]!";
    // Decoding runs once: "%252F" becomes "%2F", not "/".
    QTest::newRow("%25 is decoded once") << "x%252Fy%2525"
                                         << "x%2Fy%25";
    QTest::newRow("UTF-8 sequence") << "caf%C3%A9/%E6%97%A5" << QString::fromUtf8("caf\xc3\xa9/\xe6\x97\xa5");
    QTest::newRow("four-byte UTF-8") << "%F0%9F%98%80" << QString::fromUtf8("\xf0\x9f\x98\x80");
    // A byte that starts no valid UTF-8 sequence stands for the character of the same value, "%E9"
    // giving é.
    QTest::newRow("a byte that is no UTF-8: byte for byte") << "caf%E9" << QString::fromUtf8("caf\xc3\xa9");
    QTest::newRow("UTF-8 next to a stray byte") << "%C3%A9%E9" << QString::fromUtf8("\xc3\xa9\xc3\xa9");
    // A sequence cut short by a byte outside it falls back to byte for byte: "%C3" becomes Ã and
    // "%28" becomes "(".
    QTest::newRow("cut sequence: byte for byte") << "%C3%28" << QString::fromUtf8("\xc3\x83(");
    QTest::newRow("overlong form: byte for byte") << "%C0%AF" << QString::fromUtf8("\xc3\x80\xc2\xaf");
    QTest::newRow("malformed %4 stays") << "page%4"
                                        << "page%4";
    QTest::newRow("% with no hex digits stays") << "50%off%4G"
                                                << "50%off%4G";
    QTest::newRow("% at the end stays") << "100%"
                                        << "100%";
    // A "%" not followed by two hex digits stays, and the code after it is decoded: "%%41" gives
    // "%A".
    QTest::newRow("a kept % before a code") << "%%41"
                                            << "%A";
    // Codes of control characters are left encoded, in whatever letter case they were written.
    QTest::newRow("control characters stay encoded") << "a%0Ab%0d%09%7F%00"
                                                     << "a%0Ab%0d%09%7F%00";
    QTest::newRow("text around codes is kept")
        << QString::fromUtf8("\xc3\xbc%20x") << QString::fromUtf8("\xc3\xbc x");
}

void TestResultParser::decodeAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(ResultPageReader::decodeAddress(text), decoded);
}

// Each row feeds one page to parsePage and checks the listing file, the link count and the keyword
// list; "body" is the whole page when "count" is empty, otherwise the items placed into page().
void TestResultParser::parsePage_data()
{
    QTest::addColumn<QString>("engine");      // the engine's name (markers are Local GET's)
    QTest::addColumn<QStringList>("markers"); // marker overrides
    QTest::addColumn<QString>("body");        // the whole page, or items to put into page()
    QTest::addColumn<QString>("count");       // the count text of page()
    QTest::addColumn<QStringList>("tracked");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<int>("links");
    QTest::addColumn<QStringList>("results"); // the keyword list afterwards

    const QString own = QStringLiteral("http://127.0.0.1:54321/get/click?r=1");
    const QStringList none;
    const QString countText = QStringLiteral("Results 1 - 10 of 1234");
    const QString kwNoHit = QStringLiteral("red shoes||||1234");

    // Each item gives a line "address;#title;#page" ending in CRLF; with nothing tracked the
    // keyword keeps only the count.
    QTest::newRow("two items") << "" << none
                               << item("Red shoes", "http://a.example/1") +
                                      item("Blue shoes", "http://b.example/2")
                               << countText << none
                               << "http://a.example/1;#Red shoes;#1\r\nhttp://b.example/2;#Blue shoes;#1\r\n"
                               << 2 << QStringList{kwNoHit};
    // Without "<!--get-results-->" the items are read from the page's start up to the end marker's
    // first character, so "Out" is lost, and the count "7" is found in a bare count paragraph.
    QTest::newRow("no result start: up to the end marker's first character")
        << "" << none
        << QStringLiteral("<p class=\"get-count\">of 7</p>") + item("In", "http://in.example/") +
               QStringLiteral("<!--/get-results-->") + item("Out", "http://out.example/")
        << "" << none << "http://in.example/;#In;#1\r\n"
        << 1 << QStringList{"red shoes||||7"};
    // With both item markers empty, no item is read at all, yet the count is still stored.
    QTest::newRow("both item markers empty: no item")
        << "" << QStringList{"SectionStart=", "SectionEnd="} << item("Red", "http://a.example/") << countText
        << none << "" << 0 << QStringList{kwNoHit};
    // The engine's own link gives no line and takes no place in the count of links, so "Real" gets
    // position 1.
    QTest::newRow("the engine's own link: no line, no count")
        << "" << none << item("Ad", own) + item("Real", "http://r.example/") << countText
        << QStringList{"r.example"} << "http://r.example/;#Real;#1\r\n"
        << 1 << QStringList{"red shoes|1|http://r.example/|1|1234"};
    // With no engine key, the engine's own link is an ordinary item.
    QTest::newRow("no engine key skips nothing")
        << "" << QStringList{"EngineKey="} << item("Ad", own) << countText << none << own + ";#Ad;#1\r\n"
        << 1 << QStringList{kwNoHit};
    // An empty address still gives a listing line but neither counts as a link nor takes a
    // position, so "Next" is at position 1.
    QTest::newRow("empty address: a line but no position")
        << "" << none << item("Bare", "") + item("Next", "http://n.example/") << countText
        << QStringList{"n.example"} << ";#Bare;#1\r\nhttp://n.example/;#Next;#1\r\n"
        << 1 << QStringList{"red shoes|1|http://n.example/|1|1234"};
    QTest::newRow("no title: nothing for the item")
        << "" << none
        << QStringLiteral("<li class=\"get-item\"><span class=\"get-title\"> </span>"
                          "<a class=\"get-url\" href=\"http://x/\">x</a></li>")
        << countText << none << "" << 0 << QStringList{kwNoHit};
    QTest::newRow("relative address gets http:// only")
        << "" << none << item("Rel", "/page.html") << countText << none << "http:///page.html;#Rel;#1\r\n"
        << 1 << QStringList{kwNoHit};
    // "%2F" and "%20" are decoded, and "%2540" becomes "%40" and stays so.
    QTest::newRow("address codes decoded once") << "" << none << item("Enc", "http://h.example/%2Fa%20b%2540")
                                                << countText << none << "http://h.example//a b%40;#Enc;#1\r\n"
                                                << 1 << QStringList{kwNoHit};
    // Both non-empty tracked addresses match the second item, so the keyword gets two entries: the
    // first under its own text, the second under "red shoes(1)", both at position 2. Only the
    // first holds the count.
    QTest::newRow("two tracked addresses in one item: kw and kw(1)")
        << "" << none << item("One", "http://x.example/") + item("Two", "http://www.shop.example/a")
        << countText << QStringList{"shop.example", "", "www.shop.example"}
        << "http://x.example/;#One;#1\r\nhttp://www.shop.example/a;#Two;#1\r\n"
        << 2
        << QStringList{"red shoes|2|http://www.shop.example/a|1|1234",
                       "red shoes(1)|2|http://www.shop.example/a|1|"};
    // A match found in the item's text stores the tracked address as it was written, in upper
    // case.
    QTest::newRow("tracked address found in the item's text")
        << "" << none << item("Mirror", "http://m.example/", "seen on www.shop.example") << countText
        << QStringList{"WWW.SHOP.EXAMPLE"} << "http://m.example/;#Mirror;#1\r\n"
        << 1 << QStringList{"red shoes|1|WWW.SHOP.EXAMPLE|1|1234"};
    // A count preceded by "about" is not stored, while the next row stores the same number given
    // as it stands.
    QTest::newRow("count about 1,200,000 is not stored")
        << "" << none << item("A", "http://a.example/") << "Results 1 - 10 of about 1,200,000" << none
        << "http://a.example/;#A;#1\r\n"
        << 1 << QStringList{"red shoes||||"};
    QTest::newRow("count 1,200,000 is stored as it stands")
        << "" << none << item("A", "http://a.example/") << "Results 1 - 10 of 1,200,000" << none
        << "http://a.example/;#A;#1\r\n"
        << 1 << QStringList{"red shoes||||1,200,000"};
    QTest::newRow("markers in other letter case")
        << "" << none
        << QStringLiteral("<LI CLASS=\"GET-ITEM\"><SPAN CLASS=\"GET-TITLE\">Up</SPAN>"
                          "<A CLASS=\"GET-URL\" HREF=\"HTTP://UP.EXAMPLE/\">x</A></LI>")
        << countText << none << "HTTP://UP.EXAMPLE/;#Up;#1\r\n"
        << 1 << QStringList{kwNoHit};
    // The listing writes "&" and "#" of its values as references: no value holds ";#".
    QTest::newRow("a title or address with ;# keeps three parts")
        << "" << none << item("A;#B", "http://a.example/?x=;#y") << countText << none
        << "http://a.example/?x=;&#35;y;#A;&#35;B;#1\r\n"
        << 1 << QStringList{kwNoHit};

    // Engine family rules: the same markers, told apart by the engine's name.
    const QStringList pipeEnd{"beginURL=url=", "endURL=|</li>"};
    const QString pipeItem = QStringLiteral("<li class=\"get-item\"><span class=\"get-title\">Ad</span>"
                                            "url=http://ad.example/|</li>");
    // An engine name that carries the item-end rule keeps "</li>" in the item, so the address ends
    // before "|".
    QTest::newRow("Sprinks: the item end marker is part of the item")
        << "Sprinks Paid" << pipeEnd << pipeItem << countText << none << "http://ad.example/;#Ad;#1\r\n"
        << 1 << QStringList{kwNoHit};
    // Without the rule the item is cut before "</li>", "|</li>" is never found, and the address
    // runs to the item's end, "|" included.
    QTest::newRow("other engines: the item stops before its end marker")
        << "" << pipeEnd << pipeItem << countText << none << "http://ad.example/|;#Ad;#1\r\n"
        << 1 << QStringList{kwNoHit};
    const QString wrapped = item("Shoe", "http://clk.example/r?a=1&url=http%3A%2F%2Fshop.example%2F&b=2");
    // An engine name that carries the wrapped-address rule lists the decoded target of the url=
    // parameter.
    QTest::newRow("LookSmart: the target address")
        << "Our LookSmart" << none << wrapped << countText << none << "http://shop.example/;#Shoe;#1\r\n"
        << 1 << QStringList{kwNoHit};
    // Other engines keep the whole click address; the listing writes each "&" of it as "&amp;".
    QTest::newRow("other engines keep the wrapped address")
        << "" << none << wrapped << countText << none
        << "http://clk.example/r?a=1&amp;url=http://shop.example/&amp;b=2;#Shoe;#1\r\n"
        << 1 << QStringList{kwNoHit};
    // An engine name that carries the numbering rule, in any letter case, drops "1. 2 " from the
    // title.
    QTest::newRow("Espotting: leading numbering dropped from titles")
        << "espotting" << none << item("1. 2 Cheap shoes", "http://c.example/") << countText << none
        << "http://c.example/;#Cheap shoes;#1\r\n"
        << 1 << QStringList{kwNoHit};
    // A name that only begins with that engine name keeps the numbering.
    QTest::newRow("an engine named more than Espotting keeps it")
        << "Espotting UK" << none << item("1. Cheap shoes", "http://c.example/") << countText << none
        << "http://c.example/;#1. Cheap shoes;#1\r\n"
        << 1 << QStringList{kwNoHit};
}

void TestResultParser::parsePage()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, markers);
    QFETCH(QString, body);
    QFETCH(QString, count);
    QFETCH(QStringList, tracked);
    QFETCH(QString, listing);
    QFETCH(int, links);
    QFETCH(QStringList, results);
    TestEnv env;
    Lookup lookup(engines::Get, engine);
    lookup.override(markers);
    lookup.track(tracked);
    const QString text = count.isEmpty() ? body : page(body, count);
    lookup.k.parsePage(text);
    lookup.end();

    // No row may log anything, whatever its markers or items.
    QCOMPARE(env.log(), QString());
    QCOMPARE(lookup.k.pages(), 1);
    QCOMPARE(lookup.k.linksCount(), links);
    const QString engineName = engine.isEmpty() ? engines::Get : engine;
    QCOMPARE(QString::fromUtf8(TestEnv::readFile(ResultFiles::listingFile(engineName, kKeyword))), listing);
    QCOMPARE(lookup.results(), results);

    const QString fragment = QString::fromUtf8(
        TestEnv::readFile(ResultFiles::fragmentFile(QStringLiteral("Shop"), engineName, kKeyword)));
    // The fragment holds one "<li>" for each listing line.
    QCOMPARE(fragment.count(QStringLiteral("<li>")), listing.count(QStringLiteral("\r\n")));
    // "</ol><br>" closes the list only when the engine has item markers.
    const bool itemMarkers = markers != QStringList{"SectionStart=", "SectionEnd="};
    QCOMPARE(fragment.endsWith(QStringLiteral("</ol><br>\r\n")), itemMarkers);
}

// Each row is laid out so that a search for items could find the same place again and again; the
// test passes only if parsing returns.
void TestResultParser::itemLoopAlwaysEnds_data()
{
    QTest::addColumn<QString>("resultStart");
    QTest::addColumn<QString>("sectionStart");
    QTest::addColumn<QString>("sectionEnd");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("listing");
    // An empty item start and an item end at the very start of the section.
    QTest::newRow("end marker first") << "<!--get-results-->"
                                      << ""
                                      << "<!--get-results-->"
                                      << "<span class=\"get-title\">A</span><!--get-results-->"
                                      << "";
    // The item end occurs only inside the item start marker.
    QTest::newRow("end only inside the start marker")
        << "<li class=get-item>"
        << "<li class=get-item>"
        << "item>"
        << "<li class=get-item><span class=\"get-title\">A</span><a class=\"get-url\" href=\"http://a/\">"
        << "";
    // The same start marker later in the section: that one cut is used, then the loop stops.
    QTest::newRow("start marker later, no end after it")
        << "<!--get-results-->"
        << "<li class=get-item>"
        << "item>"
        << "x <li class=get-item><span class=\"get-title\">A</span><a class=\"get-url\" href=\"http://a/\">"
        << "http://a/;#A;#1\r\n";
}

// Wraps the body in the results markers; pages() of 1 shows that parsePage came back.
void TestResultParser::itemLoopAlwaysEnds()
{
    QFETCH(QString, resultStart);
    QFETCH(QString, sectionStart);
    QFETCH(QString, sectionEnd);
    QFETCH(QString, body);
    QFETCH(QString, listing);
    TestEnv env;
    Lookup lookup;
    lookup.override(
        {"ResultStartString=" + resultStart, "SectionStart=" + sectionStart, "SectionEnd=" + sectionEnd});
    lookup.k.parsePage(QStringLiteral("<!--get-results-->") + body + QStringLiteral("<!--/get-results-->"));
    lookup.end();
    QCOMPARE(lookup.k.pages(), 1);
    QCOMPARE(QString::fromUtf8(TestEnv::readFile(ResultFiles::listingFile(engines::Get, kKeyword))), listing);
}

// Pages of many blocks: the items, in mixed letter case and with letters beyond ASCII,
// run over block boundaries, and the results' end lies far behind the last item.
void TestResultParser::bigPageItemsUpToTheResultsEnd_data()
{
    QTest::addColumn<QString>("tail"); // what follows the thirty items
    QTest::addColumn<QString>("extraLine");

    // Forty thousand blanks put the results' end far from the last item.
    const QString blanks(40000, u' ');
    const QString after = item(QStringLiteral("After"), QStringLiteral("http://after.example/"));
    QTest::newRow("end marker after a long run of blanks")
        << blanks + QStringLiteral("<!--/get-results-->") + after << QString();
    // The end marker in upper case is still found, so "After" is not read.
    QTest::newRow("end marker in upper case") << QStringLiteral("<!--/GET-RESULTS-->") + after << QString();
    QTest::newRow("no end marker: items up to the page's end")
        << blanks + after << QStringLiteral("http://after.example/;#After;#1\r\n");
    // "Cut" opens before the results' end but closes only after it, so neither "Cut" nor "After"
    // may be listed.
    QTest::newRow("an item whose end lies past the results' end")
        << QStringLiteral("<li class=\"get-item\"><span class=\"get-title\">Cut</span><a class=\"get-url\" "
                          "href=\"http://cut.example/\">") +
               blanks + QStringLiteral("<!--/get-results--></a></li>") + after
        << QString();
}

void TestResultParser::bigPageItemsUpToTheResultsEnd()
{
    QFETCH(QString, tail);
    QFETCH(QString, extraLine);
    TestEnv env;
    Lookup lookup;
    QString filler;
    // The filler mixes letters beyond ASCII, among them the Kelvin sign and the long s, which
    // Unicode case folding turns into ASCII letters, with tags and "&".
    while (filler.size() < 2500)
        filler +=
            QStringLiteral("Gr\u00fc\u00dfe AUS \u00c4RGERLICHEM \u212Aalt, \u017Fchuhe & <b>Mehr</b> ");
    QString body;
    QString listing;
    for (int i = 0; i < 30; ++i) {
        QString one =
            item(QStringLiteral("Title %1").arg(i), QStringLiteral("http://site%1.example/p").arg(i), filler);
        // Every odd item has its markers in upper case.
        if (i % 2)
            one.replace(QStringLiteral("get-"), QStringLiteral("GET-"));
        body += one;
        listing += QStringLiteral("http://site%1.example/p;#Title %1;#1\r\n").arg(i);
    }
    QString out;
    QString fragment;
    // parsePageText fills the listing and fragment text without writing any file.
    lookup.k.parsePageText(QStringLiteral("<!--get-results-->\n<ol>\n") + body + tail, out, fragment);
    QCOMPARE(out, listing + extraLine);
}

// No one title, address or count of a page, however long, costs more than a bounded stretch
// of the page or swells the listing and fragment; a field within its bound is read as ever.
void TestResultParser::pageFieldsAreBounded_data()
{
    QTest::addColumn<QString>("head"); // what comes before the results
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("listedTitle");
    QTest::addColumn<QString>("listedAddress");
    QTest::addColumn<QString>("count"); // the count stored

    const QString count = QStringLiteral("<p class=\"get-count\">Results 1 - 10 of 1,234</p>");
    const QString a = QStringLiteral("http://a.example/");
    const QString t1000(1000, u't');
    QTest::newRow("title as long as the bound") << count << t1000 << a << t1000 << a << "1,234";
    QTest::newRow("longer title is cut") << count << t1000 + "uvw" << a << t1000 << a << "1,234";
    // Two hundred thousand "<" are no tag, so the first thousand are listed as text.
    QTest::newRow("title of 200,000 <")
        << count << QString(200000, u'<') << a << QString(1000, u'<') << a << "1,234";
    // The tags go first: twenty thousand "x" remain, and the first thousand are listed.
    QTest::newRow("title of tags and text")
        << count << QStringLiteral("<b>x</b>").repeated(20000) << a << QString(1000, u'x') << a << "1,234";
    // 999 "t" and a smiley of two UTF-16 units would reach 1001, so the cut falls before the whole
    // pair and only the 999 "t" are listed.
    QTest::newRow("no half of a surrogate pair at the cut")
        << count << QString(999, u't') + QString::fromUtf8("\xF0\x9F\x98\x80") + "u" << a
        << QString(999, u't') << a << "1,234";
    const QString path = QStringLiteral("x").repeated(4096 - a.size());
    QTest::newRow("address as long as the bound") << count << "T" << a + path << "T" << a + path << "1,234";
    QTest::newRow("longer address is cut") << count << "T" << a + path + "yz"
                                           << "T" << a + path << "1,234";

    // The count: what lies between its markers, or before the end marker when the begin
    // marker is missing, is read when it is at most 1000 characters long.
    const QString tags = QStringLiteral("<i></i>").repeated(140); // 980 characters
    // 980 characters of tags, 15 blanks and "1,234" make exactly 1000, so the count is read; the
    // next row's 16th blank makes 1001 and gives no count.
    QTest::newRow("count text as long as the bound")
        << "<p class=\"get-count\">" + tags + QString(15, u' ') + "1,234</p>"
        << "T" << a << "T" << a << "1,234";
    QTest::newRow("longer count text is no count")
        << "<p class=\"get-count\">" + tags + QString(16, u' ') + "1,234</p>"
        << "T" << a << "T" << a << "";
    // The head starts the page, so the text before "</p>" is the same 1000 characters, read when
    // the begin marker is missing.
    QTest::newRow("no begin marker, text before the end marker as long as the bound")
        << tags + QString(15, u' ') + "1,234</p>"
        << "T" << a << "T" << a << "1,234";
    QTest::newRow("no begin marker, longer text before the end marker")
        << tags + QString(16, u' ') + "1,234</p>"
        << "T" << a << "T" << a << "";
}

void TestResultParser::pageFieldsAreBounded()
{
    QFETCH(QString, head);
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, listedTitle);
    QFETCH(QString, listedAddress);
    QFETCH(QString, count);
    TestEnv env;
    Lookup lookup;
    const QString text = head + QStringLiteral("\n<!--get-results-->\n<ol>\n") + item(title, address) +
                         QStringLiteral("</ol>\n<!--/get-results-->\n");
    QString listing;
    QString fragment;
    lookup.k.parsePageText(text, listing, fragment);
    // The listing has the line form "address;#title;#1" with the cut values.
    QCOMPARE(listing, listedAddress + ";#" + listedTitle + ";#1\r\n");
    QCOMPARE(lookup.results(), QStringList{"red shoes||||" + count});
    // The fragment shows the title as listed (escaped), and the address as listed.
    QCOMPARE(fragment.count(QStringLiteral("&lt;")), listedTitle.count(u'<'));
    QVERIFY(fragment.contains(QStringLiteral("<li><a href=\"") + listedAddress + QStringLiteral("\">")));
}

void TestResultParser::fragmentEscapesPageTexts()
{
    TestEnv env;
    // The keyword itself holds tags and must show escaped in the fragment.
    Lookup lookup(engines::Get, QString(), QStringLiteral("<script>kw</script>"));
    lookup.track({QStringLiteral("evil.example")});
    // The first item's title holds an img tag and its address a ">"; the other two addresses use
    // the javascript: and data: schemes.
    lookup.k.parsePage(page(item("<img src=x onerror=alert(1)//", "http://evil.example/?a=1&b=2>") +
                            item("Script", "javascript:alert(http)") + item("Data", "data:text/html,http")));
    lookup.end();
    const QString fragment = QString::fromUtf8(TestEnv::readFile(ResultFiles::fragmentFile(
        QStringLiteral("Shop"), engines::Get, QStringLiteral("<script>kw</script>"))));
    QVERIFY(fragment.contains(QStringLiteral("&lt;img src=x onerror=alert(1)//")));
    QVERIFY(!fragment.contains(QStringLiteral("<img")));
    QVERIFY(fragment.contains(QStringLiteral("->: &lt;script&gt;kw&lt;/script&gt;</font>")));
    QVERIFY(!fragment.contains(QStringLiteral("<script>")));
    // The address is escaped inside the href and again in the "Matched URL" line.
    QVERIFY(fragment.contains(QStringLiteral("<a href=\"http://evil.example/?a=1&amp;b=2&gt;\">")));
    QVERIFY(fragment.contains(QStringLiteral("Matched URL: http://evil.example/?a=1&amp;b=2&gt;</b>")));
    // Addresses that are no web addresses are shown, never linked.
    QVERIFY(
        fragment.contains(QStringLiteral("<li>Script <font color=#999999>(javascript:alert(http))</font>")));
    QVERIFY(fragment.contains(QStringLiteral("<li>Data <font color=#999999>(data:text/html,http)</font>")));
    QVERIFY(!fragment.contains(QStringLiteral("href=\"javascript")));
    // The raw page stays as received.
    const QByteArray raw = TestEnv::readFile(ResultFiles::pageFile(QStringLiteral("Shop"), engines::Get,
                                                                   QStringLiteral("<script>kw</script>"), 1));
    // The raw page file keeps the page's markup exactly, whatever the fragment does.
    QVERIFY(raw.contains("<span class=\"get-title\"><img src=x onerror=alert(1)//</span>"));
}

// References in a page's texts are decoded where they are cut; the fragment escapes the
// result once, the listing keeps it whole.
void TestResultParser::pageTextsDecodedOnceEscapedOnce()
{
    TestEnv env;
    Lookup lookup;
    lookup.track({QStringLiteral("blog.exemple.org")});
    // Worked through: the title decodes once to "Café – crème & <b>gras</b> &amp;"; the decoded
    // "<b>" is text, not a tag, and "&amp;amp;" becomes "&amp;", not "&".
    lookup.k.parsePage(page(item("Caf&eacute; &ndash; cr&#232;me &amp; &lt;b&gt;gras&lt;/b&gt; &amp;amp;",
                                 "https://blog.exemple.org/caf&#233;?a=1&amp;b=2") +
                            item("C# &#59;# F&#35;&#10;suite", "https://dev.exemple.net/c#x")));
    lookup.end();
    QCOMPARE(env.log(), QString());
    const QString title = QString::fromUtf8("Caf\u00e9 \u2013 cr\u00e8me & <b>gras</b> &amp;");
    const QString address = QString::fromUtf8("https://blog.exemple.org/caf\u00e9?a=1&b=2");

    const QString fragment = QString::fromUtf8(
        TestEnv::readFile(ResultFiles::fragmentFile(QStringLiteral("Shop"), engines::Get, kKeyword)));
    // The fragment links the escaped address around the escaped title.
    QVERIFY2(fragment.contains(QStringLiteral("<li><a href=\"") + HtmlReferences::escape(address) +
                               QStringLiteral("\">") + HtmlReferences::escape(title) +
                               QStringLiteral("</b></a>")),
             qPrintable(fragment));
    QVERIFY(fragment.contains(
        QString::fromUtf8("Caf\u00e9 \u2013 cr\u00e8me &amp; &lt;b&gt;gras&lt;/b&gt; &amp;amp;")));
    QVERIFY(fragment.contains(QStringLiteral("Matched URL: ") + HtmlReferences::escape(address) +
                              QStringLiteral("</b>")));
    // Nothing is escaped twice: no reference is turned into "&amp;#" or "&amp;eacute;".
    QVERIFY(!fragment.contains(QStringLiteral("&amp;#")));
    QVERIFY(!fragment.contains(QStringLiteral("&amp;eacute;")));

    const QStringList lines = platform::splitLines(
        platform::decodeText(TestEnv::readFile(ResultFiles::listingFile(engines::Get, kKeyword))));
    QCOMPARE(lines.size(), 2);
    const auto first = ListingLine::read(lines[0]);
    const auto second = ListingLine::read(lines[1]);
    QVERIFY(first && second);
    QCOMPARE(first->title, title);
    QCOMPARE(first->address, address);
    // A line break given by a reference is white space in a title, as the page shows it.
    QCOMPARE(second->title, QStringLiteral("C# ;# F# suite"));
    QCOMPARE(second->address, QStringLiteral("https://dev.exemple.net/c#x"));
    QCOMPARE(second->page, QStringLiteral("1"));
    // Only the first item holds the tracked address, so the keyword is at position 1.
    QCOMPARE(lookup.results(), QStringList{kKeyword + "|1|" + address + "|1|1234"});
}

// Each row gives the address, the title and the listing line expected for page 2.
void TestResultParser::listingLines_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << "http://a.example/" << QString::fromUtf8("Caf\u00e9 cr\u00e8me")
                           << QString::fromUtf8("http://a.example/;#Caf\u00e9 cr\u00e8me;#2\r\n");
    // Each "#" of these rows is written "&#35;", so ";#" can only be a separator.
    QTest::newRow("separator in both") << "http://a.example/x;#y"
                                       << "a;#b;#c"
                                       << "http://a.example/x;&#35;y;#a;&#35;b;&#35;c;#2\r\n";
    QTest::newRow("text ending in ; and starting with #") << "http://a.example/;"
                                                          << "#1;"
                                                          << "http://a.example/;;#&#35;1;;#2\r\n";
    // An "&" is written "&amp;", so "&#233;" written as text reads back as text, not as é.
    QTest::newRow("references as text")
        << "http://a.example/?a=1&b=2"
        << "&#233; &amp; &"
        << "http://a.example/?a=1&amp;b=2;#&amp;&#35;233; &amp;amp; &amp;;#2\r\n";
    // CR and LF are written "&#13;" and "&#10;", keeping the listing entry on one line.
    QTest::newRow("line breaks") << ""
                                 << "a\r\nb\nc\r"
                                 << ";#a&#13;&#10;b&#10;c&#13;;#2\r\n";
    QTest::newRow("empty") << ""
                           << ""
                           << ";#;#2\r\n";
}

void TestResultParser::listingLines()
{
    QFETCH(QString, address);
    QFETCH(QString, title);
    QFETCH(QString, line);
    const QString written = ListingLine::text(address, title, 2);
    QCOMPARE(written, line);
    // splitLines finds no line break in the written line other than its final CRLF.
    QCOMPARE(platform::splitLines(written).size(), 1);
    const auto read = ListingLine::read(QStringView(written).chopped(2));
    QVERIFY(read);
    QCOMPARE(read->address, address);
    QCOMPARE(read->title, title);
    QCOMPARE(read->page, QStringLiteral("2"));
}

// Listings of earlier versions hold the page's own texts: they read back as the page meant them.
void TestResultParser::olderListingLinesRead_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    // References written by the page itself are decoded when such a line is read.
    QTest::newRow("raw references")
        << "http://a.example/?a=1&amp;b=2;#Mots cl&#233;s gr&#226;ce &#224; &ndash; R&amp;D;#1" << true
        << "http://a.example/?a=1&b=2" << QString::fromUtf8("Mots cl\u00e9s gr\u00e2ce \u00e0 \u2013 R&D");
    // A bare "&" stays, and "; #" with a blank between is not a separator, so the title keeps it.
    QTest::newRow("bare & and separator written with a blank")
        << "http://a.example/;#Tom & Jerry; #1;#1" << true << "http://a.example/"
        << "Tom & Jerry; #1";
    // A line must split into exactly three fields; two and four are both rejected.
    QTest::newRow("two fields") << "http://a.example/;#Title" << false << ""
                                << "";
    QTest::newRow("four fields") << "a;#b;#c;#1" << false << ""
                                 << "";
}

void TestResultParser::olderListingLinesRead()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    QFETCH(QString, address);
    QFETCH(QString, title);
    const auto read = ListingLine::read(line);
    QCOMPARE(bool(read), valid);
    if (!valid)
        return;
    QCOMPARE(read->address, address);
    QCOMPARE(read->title, title);
}

// Compares the listing and fragment byte for byte with the stored golden files; the items cover a
// reference, a tag, a relative address and an empty address.
void TestResultParser::goldenListingAndFragment()
{
    TestEnv env;
    Lookup lookup;
    lookup.track({QStringLiteral("www.shop.example")});
    lookup.k.parsePage(page(item("Red shoes &amp; more", "http://www.shop.example/red") +
                            item("Shoe <b>sale</b>", "/sale.html") + item("Empty", "")));
    lookup.end();
    QCOMPARE(env.log(), QString());
    QCOMPARE(TestEnv::readFile(ResultFiles::listingFile(engines::Get, kKeyword)),
             golden(QStringLiteral("page1.listing.dat")));
    QCOMPARE(TestEnv::readFile(ResultFiles::fragmentFile(QStringLiteral("Shop"), engines::Get, kKeyword)),
             golden(QStringLiteral("page1.fragment.html")));
}

// Two pages of one run, then a second run, then a run left unfinished.
void TestResultParser::filesAcrossPagesAndRuns()
{
    TestEnv env;
    Lookup lookup;
    lookup.track({QStringLiteral("b.example")});
    const QString page1 = page(item("A", "http://a.example/") + item("B", "http://b.example/"));
    const QString page2 = page(item("C", "http://c.example/") + item("B again", "http://b.example/x"));
    lookup.k.parsePage(page1);
    lookup.k.parsePage(page2);
    lookup.end();
    QCOMPARE(lookup.k.pages(), 2);
    // Positions run on across pages: the second page's items are the third and fourth links.
    QCOMPARE(lookup.k.linksCount(), 4);

    const QString listPath = ResultFiles::listingFile(engines::Get, kKeyword);
    const QString fragmentPath = ResultFiles::fragmentFile(QStringLiteral("Shop"), engines::Get, kKeyword);
    QCOMPARE(listPath, env.path(QStringLiteral("Results/Local GET/red shoes.dat")));
    QCOMPARE(fragmentPath, env.path(QStringLiteral("reports/Shop/Local GET_red_shoes.html")));
    // Lines from page two carry the page number 2.
    QCOMPARE(TestEnv::readFile(listPath),
             QByteArray("http://a.example/;#A;#1\r\nhttp://b.example/;#B;#1\r\n"
                        "http://c.example/;#C;#2\r\nhttp://b.example/x;#B again;#2\r\n"));
    // Each raw page file is the page as UTF-8 with CRLF added.
    QCOMPARE(TestEnv::readFile(env.path(QStringLiteral("reports/Shop/Local GET_red_shoes_p1.html"))),
             page1.toUtf8() + "\r\n");
    QCOMPARE(TestEnv::readFile(env.path(QStringLiteral("reports/Shop/Local GET_red_shoes_p2.html"))),
             page2.toUtf8() + "\r\n");
    // Both matches, the second one under kw(1) with its own page.
    QCOMPARE(lookup.results(),
             (QStringList{"red shoes|2|http://b.example/|1|1234", "red shoes(1)|4|http://b.example/x|2|"}));
    QString fragment = QString::fromUtf8(TestEnv::readFile(fragmentPath));
    // A single table, however many pages; the link to page two's file has its blank written as
    // "%20".
    QCOMPARE(fragment.count(QStringLiteral("<table")), 1);
    QVERIFY(
        fragment.contains(QStringLiteral("<br><b>Page 2: </b><a href=\"Local%20GET_red_shoes_p2.html\">")));
    QVERIFY(fragment.contains(QStringLiteral("Position: 4 Page: 2<br>Matched URL: http://b.example/x</b>")));

    // A new run starts both files afresh, and the match counter with linksCount.
    lookup.k.setPages(0);
    lookup.k.setLinksCount(0);
    lookup.k.parsePage(page(item("D", "http://b.example/d")));
    lookup.end();
    QCOMPARE(TestEnv::readFile(listPath), QByteArray("http://b.example/d;#D;#1\r\n"));
    fragment = QString::fromUtf8(TestEnv::readFile(fragmentPath));
    QCOMPARE(fragment.count(QStringLiteral("<table")), 1);
    QCOMPARE(fragment.count(QStringLiteral("<li>")), 1);
    QCOMPARE(lookup.results().first(), QStringLiteral("red shoes|1|http://b.example/d|1|1234"));

    // A run cut short after its first page (the keyword's lookup never ends) keeps that page,
    // and leaves both files as the last whole run wrote them.
    const QByteArray listing = TestEnv::readFile(listPath);
    const QByteArray lastFragment = TestEnv::readFile(fragmentPath);
    lookup.k.setPages(0);
    lookup.k.setLinksCount(0);
    const QString cut = page(item("E", "http://e.example/"));
    // The page file is queued at once, while the listing and fragment wait for end().
    lookup.k.parsePage(cut);
    platform::writequeue::waitForDone();
    QCOMPARE(TestEnv::readFile(env.path(QStringLiteral("reports/Shop/Local GET_red_shoes_p1.html"))),
             cut.toUtf8() + "\r\n");
    QCOMPARE(TestEnv::readFile(listPath), listing);
    QCOMPARE(TestEnv::readFile(fragmentPath), lastFragment);
}

void TestResultParser::rawPageKeptAsReceived()
{
    TestEnv env;
    Lookup lookup;
    // The raw bytes carry é as a single windows-1252 byte, which only a byte-for-byte copy keeps.
    const QByteArray raw =
        "<html><meta charset=windows-1252>caf\xe9 " + page(item("A", "http://a/")).toLatin1();
    // An older, longer snapshot of the same page leaves nothing behind.
    const QString path = ResultFiles::pageFile(QStringLiteral("Shop"), engines::Get, kKeyword, 1);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old file is three times longer than the new page; nothing of it may remain.
    old.write(QByteArray(raw.size() * 3, 'o'));
    old.close();
    // parsePage gets both the decoded text for reading and the bytes to keep.
    lookup.k.parsePage(platform::decodeText(raw), raw);
    lookup.end();
    QCOMPARE(TestEnv::readFile(path), raw + "\r\n");
    QCOMPARE(env.log(), QString());
}

// Each row holds names that would climb out of a folder or carry a slash or question mark.
void TestResultParser::outsideNamesStayInTheirFolders_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("keyword");
    QTest::newRow("keyword climbing up") << "Shop"
                                         << "Local GET"
                                         << "../../x";
    QTest::newRow("keyword with a slash") << "Shop"
                                          << "Local GET"
                                          << "a/b";
    QTest::newRow("keyword with a question mark") << "Shop"
                                                  << "Local GET"
                                                  << "how to?";
    QTest::newRow("engine and project climbing up") << "../.."
                                                    << "../E"
                                                    << "kw";
}

void TestResultParser::outsideNamesStayInTheirFolders()
{
    QFETCH(QString, project);
    QFETCH(QString, engine);
    QFETCH(QString, keyword);
    TestEnv env;
    Lookup lookup(engines::Get, engine, keyword);
    lookup.k.setProjectName(project);
    lookup.k.parsePage(page(item("A", "http://a.example/")));
    lookup.end();
    QCOMPARE(env.log(), QString());

    const QString list = ResultFiles::listingFile(engine, keyword);
    const QString pageFile = ResultFiles::pageFile(project, engine, keyword, 1);
    const QString fragment = ResultFiles::fragmentFile(project, engine, keyword);
    QCOMPARE(TestEnv::readFile(list), QByteArray("http://a.example/;#A;#1\r\n"));
    QVERIFY(QFileInfo::exists(pageFile));
    QVERIFY(QFileInfo::exists(fragment));
    const QString results = QDir(env.dataRoot()).filePath(QStringLiteral("Results"));
    const QString reports = QDir(env.dataRoot()).filePath(QStringLiteral("reports"));
    // The listing lies in a folder right under Results, the page file in one right under reports,
    // and the fragment beside the page file.
    QCOMPARE(QFileInfo(QFileInfo(list).absolutePath()).absolutePath(), results);
    QCOMPARE(QFileInfo(QFileInfo(pageFile).absolutePath()).absolutePath(), reports);
    QCOMPARE(QFileInfo(fragment).absolutePath(), QFileInfo(pageFile).absolutePath());
    // Nothing else was written anywhere in the program folder.
    QStringList written;
    QDirIterator it(env.dataRoot(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    written.sort();
    QStringList expected{list, pageFile, fragment};
    expected.sort();
    QCOMPARE(written, expected);
}

// Each row gives the fault set up before the first page, the files that fail and the failure
// reason expected in the log.
void TestResultParser::failedFileStillCountsThePage_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("failed"); // "page 1", "page 2", "listing", "fragment"
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file where the results folder belongs")
        << "results folder is a file" << QStringList{"listing"} << "Not a directory";
    // A file in place of the project's reports folder makes both page files and the fragment fail.
    QTest::newRow("a file where the project's reports folder belongs")
        << "reports folder is a file" << QStringList{"page 1", "page 2", "fragment"} << "Not a directory";
    // The write of the first page stops part-way at the size limit, as on a full disk.
    QTest::newRow("page cut short") << "file size limit" << QStringList{"page 1"} << "File too large";
    QTest::newRow("an older listing that cannot be replaced")
        << "listing is a folder" << QStringList{"listing"} << "Is a directory";
}

// A keyword of two pages whose files cannot all be written: every page counts, and each file
// that failed is logged with its path and kept for the run's box, once.
void TestResultParser::failedFileStillCountsThePage()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, failed);
    QFETCH(QString, reason);
    TestEnv env;
    Lookup lookup;
    lookup.track({QStringLiteral("a.example")});
    // Only "B", the second item, holds the tracked address, so the match sits at position 2.
    QString items = item("A", "http://b.example/") + item("B", "http://a.example/");
    const QMap<QString, QString> paths{
        {"listing", ResultFiles::listingFile(engines::Get, kKeyword)},
        {"page 1", ResultFiles::pageFile(QStringLiteral("Shop"), engines::Get, kKeyword, 1)},
        {"page 2", ResultFiles::pageFile(QStringLiteral("Shop"), engines::Get, kKeyword, 2)},
        {"fragment", ResultFiles::fragmentFile(QStringLiteral("Shop"), engines::Get, kKeyword)}};
    std::optional<testsupport::FileSizeLimit> limit;
    if (fault == QLatin1String("results folder is a file")) {
        TestEnv::writeFile(env.path(QStringLiteral("Results")), "a file where the folder belongs");
    } else if (fault == QLatin1String("reports folder is a file")) {
        TestEnv::writeFile(env.path(QStringLiteral("reports/Shop")), "a file where the folder belongs");
    } else if (fault == QLatin1String("listing is a folder")) {
        QVERIFY(QDir().mkpath(paths["listing"]));
    } else {
        // 4096 blanks push the first page beyond the 1024-byte limit; later pages are written
        // without it.
        items += QString(4096, u' ');
        limit.emplace(1024);
    }
    lookup.k.parsePage(page(items));
    // The limit holds until the queued page has been written.
    platform::writequeue::waitForDone();
    limit.reset();
    // The second page comes after the fault and gives one more link, for 3 in all.
    lookup.k.parsePage(page(item("C", "http://c.example/")));
    lookup.end();

    // The pages count as if every file had been written.
    QCOMPARE(lookup.k.pages(), 2);
    QCOMPARE(lookup.k.linksCount(), 3);
    QCOMPARE(lookup.results(), QStringList{"red shoes|2|http://a.example/|1|1234"});
    // In the order written: the pages as they came, then the listing and the fragment.
    QString log;
    QList<platform::FileFailure> failures;
    for (const QString name : {"page 1", "page 2", "listing", "fragment"}) {
        if (!failed.contains(name))
            continue;
        // Each failure logs one line with the engine's name, the path and the reason, in that
        // order.
        log += QStringLiteral("clsRanking_GetResult: Engine Name = Local GETError= ") + paths[name] +
               QStringLiteral(": ") + reason + QStringLiteral("\r\n");
        failures.append({paths[name], reason});
    }
    QCOMPARE(env.log(), log);
    QCOMPARE(lookup.writes->failures(), failures);
    // A second collect adds nothing: each failure is kept once.
    lookup.writes->collect();
    QCOMPARE(lookup.writes->failures(), failures);
    // The files that could be written hold both pages.
    for (const QString name : {"page 1", "page 2", "listing", "fragment"}) {
        if (!failed.contains(name))
            QVERIFY2(QFileInfo(paths[name]).size() > 0, qPrintable(name));
    }
    if (!failed.contains("listing")) {
        // The listing holds the lines of both pages, page numbers included.
        QCOMPARE(
            TestEnv::readFile(paths["listing"]),
            QByteArray("http://b.example/;#A;#1\r\nhttp://a.example/;#B;#1\r\nhttp://c.example/;#C;#2\r\n"));
    }
}

// A result page kept from an earlier lookup stays whole when the next lookup's page cannot be
// written (a full disk): it is replaced whole or not at all.
void TestResultParser::pageFileStaysWhole()
{
    TestEnv env;
    Lookup lookup;
    lookup.track({QStringLiteral("a.example")});
    const QString path = ResultFiles::pageFile(QStringLiteral("Shop"), engines::Get, kKeyword, 1);
    lookup.k.parsePage(page(item("A", "http://a.example/")));
    lookup.end();
    const QByteArray whole = TestEnv::readFile(path);
    QVERIFY(whole.endsWith("</html>\r\n"));
    // Page number 0 makes the next page be written to the page 1 file again.
    lookup.k.setPages(0);
    {
        // The limit lasts until the queued page has been written, and ends with the block.
        testsupport::FileSizeLimit limit(1024);
        lookup.k.parsePage(page(item("B", "http://a.example/") + QString(4096, u' ')));
        platform::writequeue::waitForDone();
    }
    lookup.writes->collect();
    QCOMPARE(TestEnv::readFile(path), whole);
    QCOMPARE(lookup.writes->failures(),
             (QList<platform::FileFailure>{{path, QStringLiteral("File too large")}}));
    // No file with "partial" in its name is left beside the page.
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files).filter(QStringLiteral("partial")),
             QStringList());
}

// Saves the list's results file and reads back the line of the keyword.
void TestResultParser::resultsFileKeepsItsFields()
{
    TestEnv env;
    Lookup lookup;
    lookup.track({QStringLiteral("a.example")});
    lookup.k.parsePage(page(item("A", "http://a.example/x;jsessionid=1")));
    lookup.end();
    QVERIFY(lookup.list->saveResults());
    const QStringList lines = platform::splitLines(
        QString::fromUtf8(TestEnv::readFile(ProjectFiles::resultsFile("Shop", engines::Get))));
    // A ";" in the matched address would add a field; the line keeps 8 fields, and the address
    // shows the ";" as a blank.
    QCOMPARE(lines.first().split(u';').size(), 8);
    QCOMPARE(lines.first().split(u';').at(6), QStringLiteral("http://a.example/x jsessionid=1"));
}

// markers holds resultStartString at index 0 and nextPage1 to nextPage4 at indexes 1 to 4; log is
// what the lookup must write.
void TestResultParser::nextPage_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("url"); // the page just read
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("markers"); // resultStartString, nextPage1 to nextPage4
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("log");

    const QString g = QStringLiteral("Local GET");
    const QString shoes = QStringLiteral("http://h.example/search/web?q=shoes");
    const QStringList nx{"", "Next</a>", "", "", ""};
    QTest::newRow("root-relative link, single quotes, &amp;")
        << g << shoes << "<p>x</p> <a href='/search/web?q=shoes&amp;b=11' class=x>Next</a>" << nx
        << "http://h.example/search/web?q=shoes&b=11"
        << "";
    // A relative link takes the folder of the page's path: "/search/web" gives
    // "/search/page2.html".
    QTest::newRow("relative link takes the page's folder")
        << g << shoes << "<p>x</p> <a href=page2.html>Next</a>" << nx << "http://h.example/search/page2.html"
        << "";
    // The search starts at the results start marker, found here in another letter case, and takes
    // the last href before the next-page marker, so "/skip" and "/one" are passed over.
    QTest::newRow("double quotes, results start marker, last href before the marker")
        << g << shoes
        << "<a href=\"/skip\">Next</a> START <a href=\"/one\">1</a> <a href=\"/two\" id=n>Next</a>"
        << QStringList{"start", "next</A>", "", "", ""} << "http://h.example/two"
        << "";
    QTest::newRow("no marker: no next page") << g << shoes << "<a href=/x>More</a>" << nx << ""
                                             << "";
    QTest::newRow("no href before the marker")
        << g << shoes << "<p>words</p> Next</a> <a href=/x>" << nx << ""
        << "";
    // "Next</a>" begins at 0, within its own eight characters of the page's start, so it counts as
    // missing and NextPage2 is tried.
    QTest::newRow("NextPage1 within its own length of the start; NextPage2 tried")
        << g << shoes << "Next</a><a href=/alt>More</a>" << QStringList{"", "Next</a>", "More</a>", "", ""}
        << "http://h.example/alt"
        << "";
    QTest::newRow("NextPage3 after NextPage2 misses")
        << g << shoes << "<p>...</p><a href=/third>Later</a>"
        << QStringList{"", "Next</a>", "More</a>", "Later</a>", ""} << "http://h.example/third"
        << "";
    // An empty NextPage1 gives no next page and writes the error line, even though NextPage2 would
    // match.
    QTest::newRow("empty NextPage1 ends the keyword")
        << g << shoes << "<p>x</p><a href=/alt>More</a>" << QStringList{"", "", "More</a>", "", ""} << ""
        << "getNextURL_Error:Invalid procedure call or argument\r\n";
    // NextPage4 names the attribute that holds the link, here "data-u=" in place of "href=".
    QTest::newRow("own NextPage4") << g << shoes << "<p>x</p><a data-u=/go href=/no>Next</a>"
                                   << QStringList{"", "Next</a>", "", "", "data-u="} << "http://h.example/go"
                                   << "";
    QTest::newRow("https page: relative link stays https")
        << g << "https://h.example/search?q=1"
        << "<p>x</p><a href=\"/p2\">Next</a>" << nx << "https://h.example/p2"
        << "";
    QTest::newRow("scheme-relative link takes the page's scheme")
        << g << "https://h.example/search?q=1"
        << "<p>x</p><a href=\"//cdn.example/p2\">Next</a>" << nx << "https://cdn.example/p2"
        << "";
    QTest::newRow("absolute https link")
        << g << shoes << "<p>x</p><a href=\"https://o.example/p\">Next</a>" << nx << "https://o.example/p"
        << "";
    QTest::newRow("link with another scheme: no next page")
        << g << shoes << "<p>x</p><a href=\"javascript:go(2)\">Next</a>" << nx << ""
        << "";
    QTest::newRow("port 8080 stays") << g << "http://h.example:8080/s?q=1"
                                     << "<p>x</p><a href=\"/p2\">Next</a>" << nx << "http://h.example:8080/p2"
                                     << "";
    // ":80" goes only from the host part; the query's "x:80" stays.
    QTest::newRow("port 80 goes") << g << shoes
                                  << "<p>x</p><a href=\"http://h.example:80/p2?u=x:80\">Next</a>" << nx
                                  << "http://h.example/p2?u=x:80"
                                  << "";
    // An engine name that carries the star rule takes the address after "*" and drops its port 80.
    QTest::newRow("Yahoo: the address after the *")
        << "Yahoo Web" << shoes << "<p>x</p><a href=\"/r/*http://real.example:80/p?x=1\">Next</a>" << nx
        << "http://real.example/p?x=1"
        << "";
    // An address after a second "*" gives no next page.
    QTest::newRow("Yahoo: a full address after the *")
        << "Yahoo Web" << shoes << "<p>x</p><a href=\"/r/**http://real.example/p\">Next</a>" << nx << ""
        << "";
    // An address without a host would only cost a failing request.
    QTest::newRow("scheme and no host") << g << shoes << "<p>x</p><a href=http:<>Next</a>" << nx << ""
                                        << "";
    QTest::newRow("one slash after the scheme")
        << g << shoes << "<p>x</p><a href=\"http:/127.0.0.1:80/x\">Next</a>" << nx << ""
        << "";
    QTest::newRow("three slashes after the scheme")
        << g << shoes << "<p>x</p><a href=\"https:///x\">Next</a>" << nx << ""
        << "";
    QTest::newRow("scheme only") << g << shoes << "<p>x</p><a href=\"http://\">Next</a>" << nx << ""
                                 << "";
    // The link is 4096 characters long, the most allowed; the next row adds one and gets nothing.
    const QString longPath = QStringLiteral("/p") + QString(4094, u'x');
    QTest::newRow("link as long as an address may be")
        << g << shoes << "<p>x</p><a href=" + longPath + ">Next</a>" << nx << "http://h.example" + longPath
        << "";
    QTest::newRow("longer link: no next page")
        << g << shoes << "<p>x</p><a href=" + longPath + "y>Next</a>" << nx << ""
        << "";
    // Local GET keeps the whole link, "*" and all.
    QTest::newRow("Yahoo rule only for Yahoo")
        << g << shoes << "<p>x</p><a href=\"/r/*http://real.example/p\">Next</a>" << nx
        << "http://h.example/r/*http://real.example/p"
        << "";
}

void TestResultParser::nextPage()
{
    QFETCH(QString, engine);
    QFETCH(QString, url);
    QFETCH(QString, text);
    QFETCH(QStringList, markers);
    QFETCH(QString, next);
    QFETCH(QString, log);
    TestEnv env;
    Lookup lookup(engines::Get, engine);
    lookup.k.setUrl(url);
    Engine markerSet = lookup.k.engine();
    markerSet.resultStartString = markers[0];
    markerSet.nextPage1 = markers[1];
    markerSet.nextPage2 = markers[2];
    markerSet.nextPage3 = markers[3];
    markerSet.nextPage4 = markers[4];
    lookup.k.setEngine(markerSet);
    QString page = text;
    // nextPageUrl takes the page as a non-const string; the next comparison checks that it is left
    // unchanged.
    QCOMPARE(lookup.k.nextPageUrl(page), next);
    QCOMPARE(page, text);
    QCOMPARE(env.log(), log);
}

// Each row gives a text, a needle, the position to search from and the expected result, -1 for
// none.
void TestResultParser::textSearch_data()
{
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("found");
    const QString long40 = QString(37, u'a') + QStringLiteral("xyz");
    // An empty needle is found at from while from lies in the text, including at its end.
    QTest::newRow("empty needle at from") << "abc"
                                          << "" << 2 << 2;
    QTest::newRow("empty needle past the end") << "abc"
                                               << "" << 4 << -1;
    QTest::newRow("needle longer than the text") << "ab"
                                                 << "abc" << 0 << -1;
    QTest::newRow("at the very end of a long text") << long40 << "xyz" << 0 << 37;
    // Thirty-three "a" and a "b": the match at 32 lies past the last whole vector of the text.
    QTest::newRow("one code unit past the last vector") << QString(33, u'a') + u'b' << "ab" << 0 << 32;
    // "axb" has the needle's first and last units but not its middle, so the match is "ayb" at 24.
    QTest::newRow("first and last unit match, middle does not")
        << QString(20, u'-') + QStringLiteral("axb ayb") << "ayb" << 0 << 24;
    QTest::newRow("from after the only match") << long40 << "xyz" << 38 << -1;
    QTest::newRow("non-ASCII") << QString(30, u'.') + QStringLiteral("\u00e9t\u00e9") << "\u00e9t\u00e9" << 0
                               << 30;
}

void TestResultParser::textSearch()
{
    QFETCH(QString, haystack);
    QFETCH(QString, needle);
    QFETCH(int, from);
    QFETCH(int, found);
    QCOMPARE(TextSearch::indexOf(haystack, needle, from), qsizetype(found));

    // Every needle cut from a text with repeats is found where a plain search finds it.
    const QString text = QStringLiteral("<li><a href=x>A</a></li> <li><a href=y>B</a></li>").repeated(3);
    // Pieces of 1 to 12 units from every third start, searched from every seventh position, must
    // give what QString::indexOf gives.
    for (qsizetype start = 0; start < text.size(); start += 3) {
        for (qsizetype n = 1; n <= 12 && start + n <= text.size(); ++n) {
            const QString piece = text.mid(start, n);
            for (qsizetype f = 0; f <= text.size(); f += 7)
                QCOMPARE(TextSearch::indexOf(text, piece, f), text.indexOf(piece, f));
        }
    }
}

// An empty NextPage4 falls back to "href=", and the engine keeps that value afterwards.
void TestResultParser::nextPageMarkerDefaultsToHref()
{
    TestEnv env;
    Lookup lookup;
    Engine engine = lookup.k.engine();
    engine.nextPage4.clear();
    lookup.k.setEngine(engine);
    lookup.k.setUrl(QStringLiteral("http://127.0.0.1:54321/get/search?q=red+shoes&lang=en"));
    const QString text = page(item("A", "http://a/"));
    // The href after the results, "/get/search?q=red+shoes&amp;page=2", has its reference decoded
    // and takes the page's host and port; the page's own query, with lang=en, is not carried over.
    QCOMPARE(lookup.k.nextPageUrl(text),
             QStringLiteral("http://127.0.0.1:54321/get/search?q=red+shoes&page=2"));
    QCOMPARE(lookup.k.engine().nextPage4, QStringLiteral("href="));
}

QTEST_GUILESS_MAIN(TestResultParser)
#include "tst_resultparser.moc"
