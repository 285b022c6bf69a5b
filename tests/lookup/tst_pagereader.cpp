/*
 * Tests the reading of search result pages. ResultPageReader walks a FoldedText of a page between
 * the engine's results markers and yields items with decoded titles and addresses. EngineQuirks
 * switches on per-engine rules found from an engine's name and address. ResultMatcher finds
 * tracked addresses in an item, and ListingLine writes and reads the ";#"-separated lines of a
 * listing. Most cases use the short marker set built by engine(), so each rule shows on a page of
 * a few dozen characters.
 */
#include "lookup/Engine.h"
#include "lookup/EngineQuirks.h"
#include "lookup/FoldedText.h"
#include "lookup/ListingLine.h"
#include "lookup/ResultMatcher.h"
#include "lookup/ResultPageReader.h"

#include <QTest>

namespace {

// Markers of a small made-up engine: "<i>" items, "[title]" and "(address)".
Engine engine()
{
    Engine e;
    e.resultStartString = QStringLiteral("<results>");
    e.resultEndString = QStringLiteral("</results>");
    e.sectionStart = QStringLiteral("<i>");
    e.sectionEnd = QStringLiteral("</i>");
    e.beginTitle = QStringLiteral("[");
    e.endTitle = QStringLiteral("]");
    e.beginUrl = QStringLiteral("(");
    e.endUrl = QStringLiteral(")");
    e.beginMatches = QStringLiteral("<n>");
    e.endMatches = QStringLiteral("</n>");
    e.key = QStringLiteral("engine.example");
    // nextPageLink looks for this text and takes the link just before it.
    e.nextPage1 = QStringLiteral(">Next<");
    return e;
}

// Collects "title|address" for each item until next() gives nothing, then asks once more and adds
// "(more)" if an item still comes, so a reader that starts again after its end fails the
// comparison.
QStringList read(const QString& page, const Engine& markers, const EngineQuirks& quirks = {})
{
    const FoldedText text(page);
    ResultPageReader reader(text, markers, quirks);
    QStringList items;
    while (const auto item = reader.next())
        items << item->title + u'|' + item->address;
    // Once ended, the reader stays ended.
    if (reader.next())
        items << QStringLiteral("(more)");
    return items;
}

TrackedAddress tracked(const QString& url)
{
    TrackedAddress a;
    a.setUrl(url);
    return a;
}

} // namespace

class TestPageReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void items_data();
    void items();
    void countAndNextPage();
    void noItemMarkers();
    void matches_data();
    void matches();
    void quirksByName_data();
    void quirksByName();
    void listingLineRoundTrip_data();
    void listingLineRoundTrip();
    void listingText();
};

void TestPageReader::items_data()
{
    QTest::addColumn<QString>("results"); // what stands between the results markers
    QTest::addColumn<int>("quirk"); // 0 none, 1 numbered titles, 2 wrapped addresses, 3 item end in item
    QTest::addColumn<QStringList>("items");

    // Markers are found in any letter case, while the address keeps the case written on the page.
    QTest::newRow("two items, letter case of markers ignored")
        << "<i>[One](http://a.example/)</i> <I>[Two](HTTP://B.EXAMPLE/)</I>" << 0
        << QStringList{"One|http://a.example/", "Two|HTTP://B.EXAMPLE/"};
    QTest::newRow("an item without a title is passed over")
        << "<i>[](http://a.example/)</i><i>[B](http://b.example/)</i>" << 0
        << QStringList{"B|http://b.example/"};
    QTest::newRow("the engine's own link is passed over")
        << "<i>[Ad](http://www.ENGINE.example/click)</i><i>[B](http://b.example/)</i>" << 0
        << QStringList{"B|http://b.example/"};
    QTest::newRow("references decoded, tags gone, http:// added, codes decoded")
        << "<i>[Caf&eacute; <b>&amp;</b> co](www.c.example/a%20b?x=1&amp;y=2)</i>" << 0
        << QStringList{QString::fromUtf8("Caf\u00e9 & co|http://www.c.example/a b?x=1&y=2")};
    QTest::newRow("an item without an address still counts")
        << "<i>[Bare]()</i>" << 0 << QStringList{"Bare|"};
    // The first "</results>" ends the reading; items after it stay unread.
    QTest::newRow("items outside the results are not read")
        << "<i>[In](http://in.example/)</i></results><i>[Out](http://out.example/)</i>" << 0
        << QStringList{"In|http://in.example/"};
    // With the numbering rule both leading numbers, "1." and "2", go from "1. 2 Shoes".
    QTest::newRow("numbered titles") << "<i>[1. 2 Shoes](http://s.example/)</i>" << 1
                                     << QStringList{"Shoes|http://s.example/"};
    QTest::newRow("numbering kept without the rule")
        << "<i>[1. Shoes](http://s.example/)</i>" << 0 << QStringList{"1. Shoes|http://s.example/"};
    QTest::newRow("wrapped address")
        << "<i>[W](http://clk.example/r?a=1&url=http%3A%2F%2Fw.example%2F&b=2)</i>" << 2
        << QStringList{"W|http://w.example/"};
    // items() sets the address end to "|</i>" for this row, so the item end "</i>" lies inside it;
    // with the rule the item keeps its end marker and the address stops before "|".
    QTest::newRow("item end in the item")
        << "<i>[E](http://e.example/|</i>" << 3 << QStringList{"E|http://e.example/"};
}

void TestPageReader::items()
{
    QFETCH(QString, results);
    QFETCH(int, quirk);
    QFETCH(QStringList, items);
    EngineQuirks quirks;
    quirks.numberedTitles = quirk == 1;
    quirks.wrappedAddresses = quirk == 2;
    quirks.itemEndInItem = quirk == 3;
    Engine markers = engine();
    // Only the item-end-in-item row needs an address end that contains the item end.
    if (quirk == 3)
        markers.endUrl = QStringLiteral("|</i>");
    // The title and address markers before "<results>" must give no item, since reading starts at
    // the results start marker.
    QCOMPARE(read(QStringLiteral("<p>[Not](http://not.example/)</p><results>") + results +
                      QStringLiteral("</results>"),
                  markers, quirks),
             items);
}

void TestPageReader::countAndNextPage()
{
    const FoldedText page(
        QStringLiteral("<N>Results 1-10 of 1,234</N><results><i>[A](http://a/)</i></results>"
                       "<a href=\"/s?q=x&amp;p=2\">Next</a>"));
    const Engine markers = engine();
    ResultPageReader reader(page, markers, {});
    // The count marker "<N>" is matched in spite of its case, and only what follows "of" is kept:
    // "Results 1-10 of 1,234" gives "1,234".
    QCOMPARE(reader.resultCount(), QStringLiteral("1,234"));
    QVERIFY(reader.hasItemMarkers());
    // The href before ">Next<", "/s?q=x&amp;p=2", has its reference decoded and is resolved
    // against the page's address; the link lies after "</results>" and is still found.
    QCOMPARE(ResultPageReader::nextPageLink(page, markers, QStringLiteral("https://h.example/s?q=x"), {}),
             QStringLiteral("https://h.example/s?q=x&p=2"));
}

// Without both item markers the reader reports none and yields no item, though the page holds
// "<i>" items.
void TestPageReader::noItemMarkers()
{
    Engine markers = engine();
    markers.sectionStart.clear();
    markers.sectionEnd.clear();
    const FoldedText page(QStringLiteral("<results><i>[A](http://a/)</i></results>"));
    ResultPageReader reader(page, markers, {});
    QVERIFY(!reader.hasItemMarkers());
    QVERIFY(!reader.next());
}

void TestPageReader::matches_data()
{
    QTest::addColumn<QStringList>("tracked");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("matches");
    QTest::newRow("tracked address in the item's address")
        << QStringList{"Shop.example"} << "http://www.shop.EXAMPLE/a"
        << "" << QStringList{"http://www.shop.EXAMPLE/a"};
    QTest::newRow("item's address in the tracked address")
        << QStringList{"http://www.shop.example/a/b"} << "shop.example/a"
        << "" << QStringList{"shop.example/a"};
    // When only the item's text holds the tracked address, the match is reported as the tracked
    // address was written.
    QTest::newRow("tracked address only in the item's text: the tracked one")
        << QStringList{"WWW.Shop.example"} << "http://mirror.example/"
        << "seen on www.shop.example" << QStringList{"WWW.Shop.example"};
    // "b.example" and "a.example" both occur in the address, "" is skipped and "c.example" misses,
    // so two matches come, both the item's address, in tracked order.
    QTest::newRow("each tracked address that matches, in order; empty ones match nothing")
        << QStringList{"b.example", "", "a.example", "c.example"} << "http://a.example/b.example"
        << "" << QStringList{"http://a.example/b.example", "http://a.example/b.example"};
    QTest::newRow("none") << QStringList{"x.example"} << "http://a.example/"
                          << "text" << QStringList{};
}

void TestPageReader::matches()
{
    QFETCH(QStringList, tracked);
    QFETCH(QString, address);
    QFETCH(QString, item);
    QFETCH(QStringList, matches);
    QList<TrackedAddress> addresses;
    for (const QString& t : tracked)
        addresses << ::tracked(t);
    // The item text is passed folded, the same way the reader folds a page, while the address goes
    // in as written.
    const QString foldedItem = FoldedText::fold(address + u' ' + item);
    QCOMPARE(ResultMatcher(addresses).matches(address, foldedItem), matches);
}

void TestPageReader::quirksByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("quirks"); // the rules that apply, by letter
    QTest::newRow("none") << "Local GET"
                          << "http://h.example/"
                          << "";
    // A name holding several engine names, in any letter case, switches on three rules together.
    QTest::newRow("names held, letter case ignored") << "our sprinks and looksmart on yahoo!"
                                                     << ""
                                                     << "iwy";
    // The numbered-title rule needs the whole name to equal the held name, letter case aside; the
    // next row's longer name gets nothing.
    QTest::newRow("numbered titles for that very name only") << "ESPOTTING"
                                                             << ""
                                                             << "n";
    QTest::newRow("a longer name keeps its numbering") << "Espotting UK"
                                                       << ""
                                                       << "";
    // The address rules compare the engine's address with its letter case: the same address in
    // upper case switches on nothing.
    QTest::newRow("addresses as written") << "Any"
                                          << "http://espotting.example/anzwers"
                                          << "ba";
    QTest::newRow("addresses in other letter case") << "Any"
                                                    << "http://ESPOTTING.example/ANZWERS"
                                                    << "";
}

void TestPageReader::quirksByName()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, quirks);
    // The letters are built in the fixed order i, n, w, y, b, a, so each expected string must
    // follow that order.
    const EngineQuirks q = EngineQuirks::of(name, address);
    QString found;
    found += q.itemEndInItem ? "i" : "";
    found += q.numberedTitles ? "n" : "";
    found += q.wrappedAddresses ? "w" : "";
    found += q.nextPageAfterStar ? "y" : "";
    found += q.builtNextPages ? "b" : "";
    found += q.nextPageFirstLink ? "a" : "";
    QCOMPARE(found, quirks);
}

void TestPageReader::listingLineRoundTrip_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("title");
    QTest::newRow("separators and hashes") << "http://a.example/;#x#;"
                                           << ";#;;##";
    QTest::newRow("tabs and line breaks") << "http://a.example/\tx"
                                          << "a\tb\r\nc\rd\ne";
    QTest::newRow("non-ASCII") << QString::fromUtf8("http://\u00e9t\u00e9.example/\U0001F600")
                               << QString::fromUtf8("\u65e5\u672c \u2013 \u00c4rger \U0001F600");
    QTest::newRow("references as text") << "http://a.example/?a=1&amp;b"
                                        << "&#35; &lt; &";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPageReader::listingLineRoundTrip()
{
    QFETCH(QString, address);
    QFETCH(QString, title);
    const QString text = ListingLine::text(address, title, 12);
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Exactly two ";#" whatever the values hold, so a separator inside a value must be written in
    // another form.
    QCOMPARE(text.count(QStringLiteral(";#")), 2);
    // Reading drops the CRLF first; the page number comes back as the text "12".
    const std::optional<ListingLine> line = ListingLine::read(QStringView(text).chopped(2));
    QVERIFY(line);
    QCOMPARE(line->address, address);
    QCOMPARE(line->title, title);
    QCOMPARE(line->page, QStringLiteral("12"));
}

void TestPageReader::listingText()
{
    QString text;
    ListingLine::append(text, QStringLiteral("http://a/"), QStringLiteral("A"), 1);
    text += QStringLiteral("not a line\r\n");
    ListingLine::append(text, QStringLiteral("http://b/"), QStringLiteral("B"), 2);
    text += QStringLiteral("\r\n");
    ListingLine::append(text, QStringLiteral("http://c/"), QStringLiteral("C"), 3);
    // Lines that do not split are passed over; the listing ends at its first empty line.
    QStringList read;
    for (const ListingLine& line : ListingLine::readAll(text))
        read << line.address + u'|' + line.title + u'|' + line.page;
    QCOMPARE(read, QStringList({"http://a/|A|1", "http://b/|B|2"}));
}

QTEST_GUILESS_MAIN(TestPageReader)
#include "tst_pagereader.moc"
