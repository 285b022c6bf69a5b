/*
 * Tests `PageAnalysis`, which takes a page's HTML, an address, a report date and
 * `OptimizerSettings` and returns advice texts, tag texts, density rows with marks and the pieces
 * of a listing preview. `page` builds the HTML from a `PageParts`, putting each of title, keywords
 * meta and description meta in the head only if its flag is set. `analyse` runs the analysis with
 * a fixed day and default settings, so only the parts change a result. Some tests call the class's
 * static helpers directly: match counting, rounding to a percent, address handling. Some check how
 * the analysis fails: `Cancelled` from the cancel callback, and `AppError` Overflow once a count
 * or tag length passes the 16-bit limits.
 */
#include "platform/AppError.h"
#include "platform/DateFormat.h"
#include "tools/PageAnalysis.h"

#include <QLocale>
#include <QTest>

using Mark = PageAnalysis::Mark;
using Targets = PageAnalysis::Targets;

// These declarations let `Mark` and `Targets` be used as QTest data columns.
Q_DECLARE_METATYPE(PageAnalysis::Mark)
Q_DECLARE_METATYPE(PageAnalysis::Targets)

namespace {

// The flags default to true, so a part left empty still gives an empty tag. Setting a flag to
// false leaves the tag out, which is how the "none" rows are built.
struct PageParts
{
    QString keywords;
    QString description;
    QString title;
    QString body;
    bool hasKeywords = true;
    bool hasDescription = true;
    bool hasTitle = true;
};

// The parts are inserted as given, without escaping, in the order title, keywords meta,
// description meta, body.
QString page(const PageParts& p)
{
    QString html = QStringLiteral("<html><head>");
    if (p.hasTitle)
        html += QStringLiteral("<title>") + p.title + QStringLiteral("</title>");
    if (p.hasKeywords)
        html += QStringLiteral("<meta name=\"keywords\" content=\"") + p.keywords + QStringLiteral("\">");
    if (p.hasDescription)
        html +=
            QStringLiteral("<meta name=\"description\" content=\"") + p.description + QStringLiteral("\">");
    return html + QStringLiteral("</head><body>") + p.body + QStringLiteral("</body></html>");
}

// n distinct words "w1 w2 ...".
QString words(int n, const QString& stem = QStringLiteral("w"))
{
    // For n of 0 the result is empty.
    QStringList list;
    for (int i = 1; i <= n; ++i)
        list.append(stem + QString::number(i));
    return list.join(u' ');
}

PageAnalysis analyse(const PageParts& parts, const QString& address = QStringLiteral("www.example.com"))
{
    // A fixed day and default settings keep every result dependent on the parts alone.
    return PageAnalysis::analyse(page(parts), address, QDate(2026, 3, 5), OptimizerSettings());
}

// Advice pieces shared by several expected texts.
const QString kShortKeywords =
    QStringLiteral("However, they are less than 35% of the permitted length of 1000 characters. ");
const QString kCommaNote =
    QStringLiteral(" Note that the keywords should be separated with commas rather than spaces.");
const QString kTitleNote =
    QStringLiteral(" Note that the title should not start or end with a space or carriage return.");

} // namespace

class TestOptimizerAnalysis : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keywordsAdvice_data();
    void keywordsAdvice();
    void descriptionAdvice_data();
    void descriptionAdvice();
    void titleAdvice_data();
    void titleAdvice();
    void contents_data();
    void contents();
    void bodyDensities_data();
    void bodyDensities();
    void descriptionDensities_data();
    void descriptionDensities();
    void keywordPiecesAsSplit();
    void matchCounting_data();
    void matchCounting();
    void countsAcrossBlocks();
    void manyKeywordsInOnePass();
    void cancelStopsAtACheck();
    void percentRounding_data();
    void percentRounding();
    void listingPreview();
    void addressAndLocalPaths_data();
    void addressAndLocalPaths();
    void settingsPieces();
    void sixteenBitLimits_data();
    void sixteenBitLimits();
};

void TestOptimizerAnalysis::keywordsAdvice_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("advice");

    const QString lengthy = QStringLiteral("a,") + QString(297, u'k'); // 299 with a comma
    // The keyword length sets the advice. Under 300 characters is short. 300 to 1000 is fine. 1001
    // or more is too long.
    QTest::newRow("none")
        << QString() << false
        << QStringLiteral("No <META> keywords tag was found in the <font COLOR=#0000ff>&lt;HEAD&gt;</font>..."
                          "<font COLOR=#0000ff>&lt;/HEAD&gt;</font> portion. Please make sure to add one "
                          "before submitting your web site. This meta tag will be used by search engine how "
                          "to index your web site.");
    QTest::newRow("299") << lengthy << true
                         << QStringLiteral("The keywords are 299 characters, which is fine. ") +
                                kShortKeywords +
                                QStringLiteral(
                                    "For optimal results we suggest a keyword tag sized between 300 and "
                                    "500 characters. Consider adding more keywords to this tag to make "
                                    "the most out of it. ");
    const QString fine = QStringLiteral(" characters, which is fine. For optimal results we suggest a tag "
                                        "sized between 300 and 500 characters. ");
    // One more `k` brings the 299 characters to 300, the first length with the plain "fine"
    // advice.
    QTest::newRow("300") << lengthy + u'k' << true << QStringLiteral("The keywords are 300") + fine;
    QTest::newRow("1000") << QStringLiteral("a,") + QString(998, u'k') << true
                          << QStringLiteral("The keywords are 1000") + fine;
    QTest::newRow("1001") << QStringLiteral("a,") + QString(999, u'k') << true
                          << QStringLiteral(
                                 "The keywords are 1001 characters, which is more than the permitted "
                                 "length. They should be no longer than 1000 characters. Otherwise, "
                                 "search engines will simply use the words in the first 1000 "
                                 "characters.");
    // The comma note: blanks only get it, a comma anywhere does not.
    QTest::newRow("blanks only") << QStringLiteral("red shoes cheap") << true
                                 << QStringLiteral("The keywords are 15 characters, which is fine. ") +
                                        kShortKeywords +
                                        QStringLiteral(
                                            "For optimal results we suggest a keyword tag sized between "
                                            "300 and 500 characters. Consider adding more keywords to "
                                            "this tag to make the most out of it. ") +
                                        kCommaNote;
    QTest::newRow("too long, no comma")
        << QString(1001, u'k') << true
        << QStringLiteral(
               "The keywords are 1001 characters, which is more than the permitted length. They should "
               "be no longer than 1000 characters. Otherwise, search engines will simply use the words "
               "in the first 1000 characters.") +
               kCommaNote;
}

void TestOptimizerAnalysis::keywordsAdvice()
{
    QFETCH(QString, keywords);
    QFETCH(bool, present);
    QFETCH(QString, advice);
    PageParts parts;
    parts.keywords = keywords;
    parts.hasKeywords = present;
    const PageAnalysis a = analyse(parts);
    // The keyword text comes back exactly as written in the tag.
    QCOMPARE(a.keywords, keywords);
    QCOMPARE(a.keywordsAdvice, advice);
}

void TestOptimizerAnalysis::descriptionAdvice_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("advice");
    QTest::addColumn<Targets>("targets");

    const QString fine =
        QStringLiteral(" characters, which is fine. Make sure it is attractive, and well describes "
                       "your web site's purpose.");
    // Length 0 leaves the tag out. The targets follow the length: under 20 characters gives 20 to
    // 30, 20 to 100 gives 10 to 20, 101 and more gives 5 to 10. Over 200 the advice changes as
    // well.
    QTest::newRow("none") << 0
                          << QStringLiteral(
                                 "No <META> description tag was found in the  <font "
                                 "COLOR=#0000ff>&lt;HEAD&gt;</font>...<font "
                                 "COLOR=#0000ff>&lt;/HEAD&gt;</font>> portion. Please make sure to add "
                                 "one before submitting your web site. This meta tag will be used by "
                                 "search engine to index your web site.")
                          << Targets{20, 30};
    QTest::newRow("19") << 19 << QStringLiteral("The description tag is 19") + fine << Targets{20, 30};
    QTest::newRow("20") << 20 << QStringLiteral("The description tag is 20") + fine << Targets{10, 20};
    QTest::newRow("100") << 100 << QStringLiteral("The description tag is 100") + fine << Targets{10, 20};
    QTest::newRow("101") << 101 << QStringLiteral("The description tag is 101") + fine << Targets{5, 10};
    QTest::newRow("200") << 200 << QStringLiteral("The description tag is 200") + fine << Targets{5, 10};
    QTest::newRow("201") << 201
                         << QStringLiteral(
                                "The description is 201 characters, which is more than the permitted "
                                "length. It should be no longer than 200 characters. Otherwise, search "
                                "engines will use the first 200 characters in your description.")
                         << Targets{5, 10};
}

void TestOptimizerAnalysis::descriptionAdvice()
{
    QFETCH(int, length);
    QFETCH(QString, advice);
    QFETCH(Targets, targets);
    PageParts parts;
    parts.description = QString(length, u'd');
    parts.hasDescription = length > 0;
    const PageAnalysis a = analyse(parts);
    QCOMPARE(a.descriptionAdvice, advice);
    QCOMPARE(a.descriptionTarget, targets);
}

void TestOptimizerAnalysis::titleAdvice_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("advice");

    const QString fine =
        QStringLiteral(" characters, which is fine. For best results, make sure it is descriptive, "
                       "attractive, containing your important keywords and well describes your "
                       "web site's purpose.");
    // Up to 100 characters the title is fine. A leading blank or line break adds the title note, a
    // trailing blank does not, and CR and LF count in the length: "\r\nShoes" is 7.
    QTest::newRow("none") << QString() << false
                          << QStringLiteral(
                                 "No title tag was found in the  <font COLOR=#0000ff>&lt;HEAD&gt;</font>..."
                                 "<font COLOR=#0000ff>&lt;/HEAD&gt;</font> portion. This meta tag will be "
                                 "used to display your web site title by search engine when index your "
                                 "web site. Do not submit your site before it has a title. ");
    QTest::newRow("100") << QString(100, u't') << true << QStringLiteral("The title tag is 100") + fine;
    QTest::newRow("101") << QString(101, u't') << true
                         << QStringLiteral(
                                "The title is 101 characters, which is more than the permitted length. "
                                "It should be no longer than 100 characters. Otherwise, search engines "
                                "will use first 100 characters in the title.");
    QTest::newRow("leading blank") << QStringLiteral(" Shoes") << true
                                   << QStringLiteral("The title tag is 6") + fine + kTitleNote;
    QTest::newRow("leading line break")
        << QStringLiteral("\r\nShoes") << true << QStringLiteral("The title tag is 7") + fine + kTitleNote;
    QTest::newRow("trailing blank") << QStringLiteral("Shoes ") << true
                                    << QStringLiteral("The title tag is 6") + fine;
}

void TestOptimizerAnalysis::titleAdvice()
{
    QFETCH(QString, title);
    QFETCH(bool, present);
    QFETCH(QString, advice);
    PageParts parts;
    parts.title = title;
    parts.hasTitle = present;
    const PageAnalysis a = analyse(parts);
    QCOMPARE(a.title, title);
    QCOMPARE(a.titleAdvice, advice);
    // A page without a title tag lists as "NO TITLE".
    QCOMPARE(a.listingTitle, present ? title : QStringLiteral("NO TITLE"));
}

void TestOptimizerAnalysis::contents_data()
{
    QTest::addColumn<int>("wordCount");
    QTest::addColumn<int>("w");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<Targets>("targets");

    // The counted word total W is always one more than the body's words, so an empty body gives 1.
    // W under 300 is short, with targets 3 to 5. 300 to 1000 is fine, with 2 to 3. 1001 is too
    // long, with 1 to 3.
    QTest::newRow("empty") << 0 << 1
                           << QStringLiteral(
                                  "<font color=#FF0000>Note: </font>The contents of your web page is 1 "
                                  "words, which is too short. Search engines will not consider your web "
                                  "page important to be indexed. Please consider to add more text "
                                  "contents to your web page.")
                           << Targets{3, 5};
    QTest::newRow("298 words") << 298 << 299 << QStringLiteral("which is too short. ") << Targets{3, 5};
    QTest::newRow("299 words") << 299 << 300
                               << QStringLiteral(
                                      "Note: The contents of your web page is 300 words, which it is "
                                      "fine. For best results, make sure it is descriptive, attractive, "
                                      "containing your important keywords and well describes your web "
                                      "site's purpose.")
                               << Targets{2, 3};
    QTest::newRow("999 words") << 999 << 1000 << QStringLiteral("which it is fine. ") << Targets{2, 3};
    QTest::newRow("1000 words") << 1000 << 1001
                                << QStringLiteral(
                                       "<font color=#FF0000>Note: </font>The contents of your web page is "
                                       "1001 words, which may be too long. For best results, please "
                                       "consider to shorten your contents between 500 to 800 words  and "
                                       "well describes your web site's purpose.")
                                << Targets{1, 3};
}

void TestOptimizerAnalysis::contents()
{
    QFETCH(int, wordCount);
    QFETCH(int, w);
    QFETCH(QString, verdict);
    QFETCH(Targets, targets);
    PageParts parts;
    // Blanks, tabs and line breaks between words do not make words of their own.
    parts.body = words(wordCount).replace(QStringLiteral(" w7 "), QStringLiteral("  \t w7\r\n "));
    const PageAnalysis a = analyse(parts);
    QCOMPARE(a.wordCount, w);
    QCOMPARE(a.bodyTarget, targets);
    const QString intro = QStringLiteral(
        "Some search engines use the text near the top of a Web page to index your web site, so make sure "
        "you "
        "place the most important stuff at the top. Search engines that do not support <font "
        "COLOR=#ff0000>&lt;META&gt;</font> tags will use the first 200 (or 250) characters for the site's "
        "description, so the first paragraph should describe/sell your service.<br><br>");
    QVERIFY(a.contentsAdvice.startsWith(intro));
    // Verdicts with "Note: " are whole advice texts and are compared exactly. The others are
    // fragments looked for in the advice.
    if (verdict.contains(QLatin1String("Note: ")))
        QCOMPARE(a.contentsAdvice, intro + verdict);
    else
        QVERIFY2(a.contentsAdvice.contains(verdict), qPrintable(a.contentsAdvice));
    // The analysed body starts with the first words and ends in a blank. An empty body stays
    // empty.
    if (wordCount > 0)
        QVERIFY(a.body.startsWith(QStringLiteral("w1 w2 ")) && a.body.endsWith(u' '));
    else
        QCOMPARE(a.body, QString());
    // The preview is the trimmed body cut to 250 characters.
    QCOMPARE(a.contentsPreview, a.body.trimmed().left(250));
}

void TestOptimizerAnalysis::bodyDensities_data()
{
    QTest::addColumn<int>("bodyWords");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("density");
    QTest::addColumn<Mark>("mark");

    // 300 words count W = 301; the targets are 2 to 3 percent.
    QTest::newRow("9 of 301") << 300 << 9 << "3%" << Mark::Ok;
    QTest::newRow("10 of 301") << 300 << 10 << "3%" << Mark::Ok;
    QTest::newRow("12 of 301") << 300 << 12 << "4%" << Mark::Plus;
    QTest::newRow("4 of 301") << 300 << 4 << "1%" << Mark::Minus;
    QTest::newRow("none of 301") << 300 << 0 << "0%" << Mark::Minus;
    // 199 words count W = 200; targets 3 to 5; 5 of 200 is exactly 2.5 percent, rounded up.
    QTest::newRow("half rounds up") << 199 << 5 << "3%" << Mark::Ok;
    QTest::newRow("11 of 200") << 199 << 11 << "6%" << Mark::Plus;
}

void TestOptimizerAnalysis::bodyDensities()
{
    QFETCH(int, bodyWords);
    QFETCH(int, found);
    QFETCH(QString, density);
    QFETCH(Mark, mark);
    // The filler words make the body's total come to `bodyWords` once `found` copies of "Shoe" are
    // inserted at every third place. "Shoe" still matches the keyword "shoe", since letter case is
    // ignored.
    QStringList list = words(bodyWords - found).split(u' ', Qt::SkipEmptyParts);
    for (int i = 0; i < found; ++i)
        list.insert(i * 3, QStringLiteral("Shoe"));
    PageParts parts;
    parts.keywords = QStringLiteral("shoe");
    parts.body = list.join(u' ');
    const PageAnalysis a = analyse(parts);
    // The analysis's word count is one more than the body's words.
    QCOMPARE(a.wordCount, bodyWords + 1);
    QCOMPARE(a.bodyRows.size(), 1);
    QCOMPARE(a.bodyRows[0].matches, found);
    QCOMPARE(a.bodyRows[0].density, density);
    QCOMPARE(a.bodyRows[0].mark, mark);
}

void TestOptimizerAnalysis::descriptionDensities_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("matches");
    QTest::addColumn<QString>("density");
    QTest::addColumn<Mark>("mark");

    // 19 characters, 4 words: targets 20 to 30 percent.
    QTest::newRow("1 of 4, short") << "shoe and red things" << 1 << "25%" << Mark::Ok;
    QTest::newRow("2 of 4, short") << "shoe and shoe thing" << 2 << "50%" << Mark::Plus;
    // Empty pieces count as words: "shoe  x" is three words.
    QTest::newRow("double blank") << "shoe  x" << 1 << "33%" << Mark::Plus;
    QTest::newRow("empty") << "" << 0 << "0%" << Mark::Minus;
    // 101 characters and more: targets 5 to 10.
    QTest::newRow("long") << QStringLiteral("shoe ") + words(15, "longword") << 1 << "6%" << Mark::Ok;
}

void TestOptimizerAnalysis::descriptionDensities()
{
    QFETCH(QString, description);
    QFETCH(int, matches);
    QFETCH(QString, density);
    QFETCH(Mark, mark);
    PageParts parts;
    parts.keywords = QStringLiteral("Shoe");
    parts.description = description;
    parts.hasDescription = !description.isEmpty();
    const PageAnalysis a = analyse(parts);
    QCOMPARE(a.descriptionRows.size(), 1);
    QCOMPARE(a.descriptionRows[0].matches, matches);
    QCOMPARE(a.descriptionRows[0].density, density);
    QCOMPARE(a.descriptionRows[0].mark, mark);
}

void TestOptimizerAnalysis::keywordPiecesAsSplit()
{
    PageParts parts;
    // Splitting at commas drops the empty pieces but keeps the blanks around the others. That
    // leaves the pieces "word", " " and " second", each with its own row.
    parts.keywords = QStringLiteral("word, , second,,");
    parts.body = QStringLiteral("word second word");
    parts.description = QStringLiteral("a second");
    const PageAnalysis a = analyse(parts);
    QCOMPARE(a.bodyRows.size(), 3);
    QCOMPARE(a.descriptionRows.size(), 3);
    const QStringList pieces{QStringLiteral("word"), QStringLiteral(" "), QStringLiteral(" second")};
    const QList<int> bodyMatches{2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(a.bodyRows[i].piece, pieces[i]);
        QCOMPARE(a.descriptionRows[i].piece, pieces[i]);
        QCOMPARE(a.bodyRows[i].matches, bodyMatches[i]);
    }
    // The blank-only piece counts no matches in the body.
    QCOMPARE(a.bodyRows[1].density, QStringLiteral("0%"));
    QCOMPARE(a.descriptionRows[2].matches, 1);
    // " second" matches once in the two words of "a second", which is 50%.
    QCOMPARE(a.descriptionRows[2].density, QStringLiteral("50%"));
    // A page without meta keywords has no rows.
    parts.hasKeywords = false;
    QVERIFY(analyse(parts).bodyRows.isEmpty());
}

void TestOptimizerAnalysis::matchCounting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("count");

    // Counting goes left to right without overlap, so "aaaaa" holds two "aa".
    QTest::newRow("non-overlapping") << "aaaa"
                                     << "aa" << 2;
    QTest::newRow("three in five") << "aaaaa"
                                   << "aa" << 2;
    QTest::newRow("letter case ignored") << "Shoe SHOE shoe"
                                         << "sHoE" << 3;
    QTest::newRow("inside longer words") << "shoes horseshoe"
                                         << "shoe" << 2;
    QTest::newRow("phrase") << "red shoes, red shoes "
                            << "red shoes" << 2;
    QTest::newRow("empty keyword") << "abc"
                                   << "" << 0;
    // Case is folded per character: "ß" is not read as "SS", so "STRASSE" does not match.
    QTest::newRow("non-ASCII") << QString::fromUtf8("Straße STRASSE straße") << QString::fromUtf8("STRAßE")
                               << 2;
}

void TestOptimizerAnalysis::matchCounting()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(int, count);
    QCOMPARE(PageAnalysis::countMatches(text, what), qint64(count));
}

void TestOptimizerAnalysis::countsAcrossBlocks()
{
    // Long runs where the left-to-right, non-overlapping rule decides every count, with
    // matches that straddle the 32768-character blocks of the one-pass count.
    QString text = QString(70001, u'a');
    for (qsizetype at : {qsizetype(98302), qsizetype(131070), qsizetype(163838)}) {
        text += QString(at - text.size(), u'x');
        text += QStringLiteral("keyword");
    }
    text += QStringLiteral("aba");
    const QStringList keywords{"aa", "aaa", "keyword", "xkey", "", "aba", "a", "zzz"};
    const QList<qint64> expected{35000, 23333, 3, 3, 0, 1, 70003, 0};
    const QList<qint64> counts = PageAnalysis::countEach(text, keywords);
    QCOMPARE(counts, expected);
    // The single-keyword search `countFolded` must agree with the one-pass count for each keyword.
    for (qsizetype i = 0; i < keywords.size(); ++i)
        QCOMPARE(PageAnalysis::countFolded(text, keywords[i]), expected[i]);
}

// Keywords that are parts, prefixes and suffixes of one another, repeated, overlapping in the
// text and beyond ASCII: each count equals that of a search of its own.
void TestOptimizerAnalysis::manyKeywordsInOnePass()
{
    // The list holds the empty keyword, a duplicate "a", non-ASCII entries, and all 62 strings of
    // a and b of length 1 to 5, which repeat "a" and "b" again.
    QStringList keywords{"", "a", "a", "\u00e4", "\u00e4\u00e4b"};
    for (int length = 1; length <= 5; ++length) {
        for (int bits = 0; bits < (1 << length); ++bits) {
            QString keyword;
            for (int i = 0; i < length; ++i)
                keyword += (bits >> i & 1) ? u'b' : u'a';
            keywords.append(keyword);
        }
    }
    QString text;
    // A fixed-seed linear congruential sequence picks each of the 200000 characters: "a" or "b"
    // with 3 chances in 7 each, "ä" with 1.
    quint32 state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        const quint32 pick = (state >> 16) % 7;
        text += pick < 3 ? u'a' : pick < 6 ? u'b' : u'\u00e4';
    }
    const QList<qint64> counts = PageAnalysis::countEach(text, keywords);
    QCOMPARE(counts.size(), keywords.size());
    for (qsizetype i = 0; i < keywords.size(); ++i)
        QCOMPARE(counts[i], PageAnalysis::countFolded(text, keywords[i]));

    // The rows of a page keep the keywords' order and their pieces as split.
    PageParts p;
    // Duplicate pieces and case variants each keep a row of their own, in the order of the tag.
    p.keywords = QStringLiteral("ab,AB, b,ab");
    p.body = QStringLiteral("abab bab");
    p.description = QStringLiteral("ba");
    const PageAnalysis a = analyse(p);
    QStringList rows;
    for (qsizetype i = 0; i < a.bodyRows.size(); ++i)
        rows << a.bodyRows[i].piece + u'|' + QString::number(a.bodyRows[i].matches) + u'|' +
                    QString::number(a.descriptionRows[i].matches);
    QCOMPARE(rows, (QStringList{"ab|3|0", "AB|3|0", " b|4|1", "ab|3|0"}));
}

// The analysis asks whether it is cancelled between its steps and, on a large body, every so
// often while it counts; it stops at the first yes.
void TestOptimizerAnalysis::cancelStopsAtACheck()
{
    PageParts p;
    QStringList keywords;
    // 2000 keywords make the count over a large body long enough to need checks while it runs.
    for (int i = 0; i < 2000; ++i)
        keywords << QStringLiteral("k%1").arg(i);
    p.keywords = keywords.join(u',');
    // Counts how often the analysis asks, with every answer "no".
    const auto checksOf = [&](const QString& body) {
        p.body = body;
        int checks = 0;
        PageAnalysis::analyse(page(p), QStringLiteral("x"), QDate(2026, 1, 1), OptimizerSettings(), [&] {
            ++checks;
            return false;
        });
        return checks;
    };
    const int small = checksOf(QStringLiteral("k1 k2"));
    const int large = checksOf(words(400000));
    // The large body is counted with checks in between.
    QVERIFY(large > small);

    // Whether the yes comes at the first check, at the small body's last check, halfway or at the
    // large body's last check, the analysis throws `Cancelled` and asks no more.
    for (const int stopAt : {1, small, large / 2, large}) {
        int checks = 0;
        bool cancelled = false;
        try {
            PageAnalysis::analyse(page(p), QStringLiteral("x"), QDate(2026, 1, 1), OptimizerSettings(),
                                  [&] { return ++checks == stopAt; });
        } catch (const PageAnalysis::Cancelled&) {
            cancelled = true;
        }
        QVERIFY2(cancelled, qPrintable(QString::number(stopAt)));
        QCOMPARE(checks, stopAt);
    }
}

void TestOptimizerAnalysis::percentRounding_data()
{
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("percent");
    // The percent is rounded half up. 1/200 is 0.5 and gives 1. 1/40 is 2.5 and gives 3. 7/200 is
    // 3.5 and gives 4. 1/201 is just under 0.5 and gives 0. A total of zero gives 0.
    QTest::newRow("0.5% up") << 1 << 200 << 1;
    QTest::newRow("2.5% up") << 1 << 40 << 3;
    QTest::newRow("3.5% up") << 7 << 200 << 4;
    QTest::newRow("just below half") << 1 << 201 << 0;
    QTest::newRow("all") << 5 << 5 << 100;
    QTest::newRow("no total") << 3 << 0 << 0;
}

void TestOptimizerAnalysis::percentRounding()
{
    QFETCH(int, matches);
    QFETCH(int, total);
    QFETCH(int, percent);
    QCOMPARE(PageAnalysis::percent(matches, total), percent);
}

void TestOptimizerAnalysis::listingPreview()
{
    PageParts parts;
    parts.title = QStringLiteral("Shoes");
    parts.body = words(100);
    parts.hasDescription = false;
    QString html = page(parts);
    // Blanks pad the page to 1234 characters, which shows as thousands with one decimal, "1.2",
    // using the system's decimal point.
    html += QString(1234 - html.size(), u' ');
    const QDate day(2026, 3, 5);
    PageAnalysis a = PageAnalysis::analyse(html, QStringLiteral("shop.example"), day, OptimizerSettings());
    QCOMPARE(a.pageSize, QStringLiteral("1") + QLocale::system().decimalPoint() + QStringLiteral("2"));
    // Without a description, both listing texts are the first 200 characters of the body.
    QCOMPARE(a.firstListingText, a.body.left(200));
    QCOMPARE(a.firstListingText.size(), 200);
    QCOMPARE(a.secondListingText, a.body.left(200));
    // The two listing dates use different formats of the same day, and the report date uses
    // `platform::longDate`.
    QCOMPARE(a.firstDate, QStringLiteral("5 Mar 2026"));
    QCOMPARE(a.secondDate, QStringLiteral("5-Mar-2026"));
    QCOMPARE(a.reportDate, platform::longDate(day));
    QVERIFY(!a.frames);

    parts.hasDescription = true;
    parts.description = QStringLiteral("Shoes for everyone");
    // With a description, the first listing uses it. A `<FRAMESET` anywhere, even after the
    // closing html tag, sets `frames`.
    a = PageAnalysis::analyse(page(parts) + QStringLiteral("<FRAMESET cols=2>"), QStringLiteral("x"), day,
                              OptimizerSettings());
    QCOMPARE(a.firstListingText, QStringLiteral("Shoes for everyone"));
    QCOMPARE(a.secondListingText, a.body.left(200));
    QVERIFY(a.frames);
    // 1250 characters: the half rounds up.
    a = PageAnalysis::analyse(QString(1250, u'x'), QStringLiteral("x"), day, OptimizerSettings());
    QCOMPARE(a.pageSize, QStringLiteral("1") + QLocale::system().decimalPoint() + QStringLiteral("3"));
}

void TestOptimizerAnalysis::addressAndLocalPaths_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("address");

    QTest::newRow("no scheme") << "www.example.com/a" << false << "http://www.example.com/a";
    QTest::newRow("http") << "http://example.com" << false << "http://example.com";
    QTest::newRow("HTTPS") << "HTTPS://example.com" << false << "HTTPS://example.com";
    QTest::newRow("absolute path") << "/home/u/site/index.html" << true << "/home/u/site/index.html";
    QTest::newRow("file address") << "file:///home/u/index.html" << true << "file:///home/u/index.html";
    QTest::newRow("drive path") << "C:\\site\\index.html" << true << "C:\\site\\index.html";
    QTest::newRow("network path") << "\\\\server\\share\\a.html" << false
                                  << "http://\\\\server\\share\\a.html";
}

void TestOptimizerAnalysis::addressAndLocalPaths()
{
    QFETCH(QString, typed);
    QFETCH(bool, local);
    QFETCH(QString, address);
    QCOMPARE(PageAnalysis::isLocalPath(typed), local);
    QCOMPARE(PageAnalysis::reportAddress(typed), address);
}

void TestOptimizerAnalysis::settingsPieces()
{
    OptimizerSettings s;
    s.logoUrl = QStringLiteral("http://logo.example/l.png");
    s.webSite = QStringLiteral("HTTP://www.seller.example");
    s.logoPosition = QStringLiteral("top and BOTTOM");
    PageAnalysis a =
        PageAnalysis::analyse(QStringLiteral("<p>x"), QStringLiteral("a.example"), QDate(2026, 1, 1), s);
    QVERIFY(a.topLogo);
    QVERIFY(a.bottomLogo);
    QCOMPARE(a.site, QStringLiteral("www.seller.example"));
    s.logoPosition = QStringLiteral("Bottom");
    s.webSite = QStringLiteral("www.seller.example");
    a = PageAnalysis::analyse(QStringLiteral("<p>x"), QStringLiteral("a.example"), QDate(2026, 1, 1), s);
    QVERIFY(!a.topLogo);
    QVERIFY(a.bottomLogo);
    QCOMPARE(a.site, QStringLiteral("www.seller.example"));
    // Without a logo address neither logo is shown, even when the position names both.
    s.logoUrl.clear();
    s.logoPosition = QStringLiteral("Top Bottom");
    a = PageAnalysis::analyse(QStringLiteral("<p>x"), QStringLiteral("a.example"), QDate(2026, 1, 1), s);
    QVERIFY(!a.topLogo);
    QVERIFY(!a.bottomLogo);
}

void TestOptimizerAnalysis::sixteenBitLimits_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("fails");

    auto with = [](PageParts p) { return page(p); };
    PageParts p;
    // The limits are those of a signed 16-bit count. Tag lengths and match counts of 32767 pass,
    // and 32768 fails.
    p.keywords = QString(32767, u'k');
    QTest::newRow("keywords 32767") << with(p) << false;
    p.keywords = QString(32768, u'k');
    QTest::newRow("keywords 32768") << with(p) << true;
    p = PageParts();
    p.description = QString(32768, u'd');
    QTest::newRow("description 32768") << with(p) << true;
    p = PageParts();
    p.title = QString(32768, u't');
    QTest::newRow("title 32768") << with(p) << true;
    p = PageParts();
    p.keywords = QStringLiteral("a");
    p.body = QString(32767, u'a');
    QTest::newRow("32767 matches") << with(p) << false;
    // 32768 a's give 32768 matches for the keyword "a", one past the limit.
    p.body = QString(32768, u'a');
    QTest::newRow("32768 matches") << with(p) << true;
    // Long texts without matches are fine: only counts and the three tag lengths are limited.
    p.body = words(40000);
    p.keywords = QStringLiteral("zzz");
    QTest::newRow("40000 words") << with(p) << false;
}

void TestOptimizerAnalysis::sixteenBitLimits()
{
    QFETCH(QString, html);
    QFETCH(bool, fails);
    bool failed = false;
    try {
        // Only an `AppError` is caught, and it must carry `err::Overflow` with the description
        // "Overflow". Any other exception leaves the test.
        PageAnalysis::analyse(html, QStringLiteral("x"), QDate(2026, 1, 1), OptimizerSettings());
    } catch (const platform::AppError& e) {
        failed = true;
        QCOMPARE(e.number(), platform::err::Overflow);
        QCOMPARE(e.description(), QStringLiteral("Overflow"));
    }
    QCOMPARE(failed, fails);
}

QTEST_GUILESS_MAIN(TestOptimizerAnalysis)
#include "tst_optimizeranalysis.moc"
