/*
 * Exercises KeywordList, a list of keywords that keeps its order and is looked up by text with
 * letter case ignored. It also checks the bookkeeping of positions and changes during a lookup,
 * and the further-match rows named "<keyword>(n)", which are stored only in the per-engine results
 * file. parsePageOne replays the result parser's calls in their order: setCount, clearPositions,
 * setPosition for the first match, setFurtherMatch for the rest, then setStatus. File tests run
 * inside a TestEnv, write under Projects/<project>/, and reload into a fresh list to compare texts
 * or exact bytes. Further tests cover copies of damaged files through DamagedProjectFiles, the
 * ProjectFiles name mapping, and which texts count as valid keywords.
 */
#include "foundation/DamagedProjectFiles.h"
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/TextCodec.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <memory>

using testsupport::TestEnv;

namespace {

// Texts of every row in list order, further-match rows included.
QStringList texts(const KeywordList& list)
{
    QStringList out;
    for (const auto& k : list.keywords())
        out << k->text();
    return out;
}

// What the result parser sends for one keyword's page 1 with matches at the given
// positions (the first the keyword's own, later ones further matches).
void parsePageOne(KeywordList& list, const QString& kw, const QList<int>& positions)
{
    // The count is set before clearPositions, which is the call that starts a lookup by moving the
    // position into lastPosition.
    list.setCount(kw, "1000");
    list.clearPositions(kw);
    // counter 0 is the keyword's own match; each later position becomes further match 1, 2 and so
    // on. So {2, 5, 9} gives position 2 and the rows (1) at 5 and (2) at 9.
    int counter = 0;
    for (int pos : positions) {
        const QString url = "http://mine.example/" + QString::number(pos);
        if (counter == 0)
            list.setPosition(kw, pos, 1, url);
        else
            list.setFurtherMatch(kw, counter, pos, 1, url);
        ++counter;
    }
    list.setStatus(kw, "done");
}

} // namespace

class TestKeywords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listKeysIgnoreCaseAndKeepOrder();
    void changeRules_data();
    void changeRules();
    void unknownKeywordIsAppended();
    void extraHitRowsLiveOnlyInResultsFile();
    void newLookupDropsOldExtraHits();
    void extraHitRowsFollowTheirBaseText_data();
    void extraHitRowsFollowTheirBaseText();
    void largeListLookupsAfterRemovals();
    void setRowsPutsTheListInOrder();
    void userKeywordsWithParenthesesAreSaved();
    void furtherMatchNeverTakesAKeywordsRow_data();
    void furtherMatchNeverTakesAKeywordsRow();
    void keywordListFileFormat();
    void loadSkipsBadLinesOnly();
    void loadRefusesSemicolonInKeyword_data();
    void loadRefusesSemicolonInKeyword();
    void onlyUnreadableBytesAreDamage_data();
    void onlyUnreadableBytesAreDamage();
    void damagedListCopiedOnceAcrossResultsSaves();
    void resultsFileFieldsNeverShift();
    void filesKeepEveryCharacter_data();
    void filesKeepEveryCharacter();
    void resultsFileLinesIgnored();
    void engineFileStem_data();
    void engineFileStem();
    void resultsFileNeverOverwritesProjectFiles();
    void projectNamesStayInsideProjects();
    void validKeywords_data();
    void validKeywords();
};

// add refuses a text equal to an existing one when letter case is ignored, and the first spelling
// is kept. Positions passed to add, addKeyword, textAt and removeKeywordAt are 1-based:
// add("clogs", 3) inserts before the third row.
void TestKeywords::listKeysIgnoreCaseAndKeepOrder()
{
    KeywordList list;
    QVERIFY(list.add("Shoes"));
    QVERIFY(list.add("boots"));
    QVERIFY(!list.add("SHOES"));
    QCOMPARE(texts(list), QStringList({"Shoes", "boots"}));

    const auto fresh = list.find("shoes");
    QVERIFY(fresh);
    // A newly added keyword starts optimized, with all result fields empty.
    QVERIFY(fresh->isOptimized());
    QVERIFY(fresh->resultCount().isEmpty() && fresh->position().isEmpty() && fresh->status().isEmpty() &&
            fresh->change().isEmpty() && fresh->lastPosition().isEmpty());

    auto first = std::make_shared<Keyword>();
    first->setText("sandals");
    QVERIFY(list.addKeyword(first, 1));
    QVERIFY(list.add("clogs", 3));
    QCOMPARE(texts(list), QStringList({"sandals", "Shoes", "clogs", "boots"}));

    // Removing leaves positions and look-ups consistent, also for a text just looked up.
    QVERIFY(list.find("shoes") == fresh);
    QVERIFY(list.remove("SHOES"));
    QVERIFY(!list.find("shoes"));
    QVERIFY(!list.remove("shoes"));
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.textAt(2), QStringLiteral("clogs"));
    list.removeKeywordAt(1);
    QCOMPARE(texts(list), QStringList({"clogs", "boots"}));
    QCOMPARE(list.find("BOOTS")->text(), QStringLiteral("boots"));
    // Re-adding a removed text creates a new Keyword object, so a pointer held from before, such
    // as fresh, no longer matches.
    QVERIFY(list.add("shoes", 1));
    QCOMPARE(texts(list), QStringList({"shoes", "clogs", "boots"}));
    QCOMPARE(list.find("shoes"), list.keywordAt(1));
    QVERIFY(list.find("shoes") != fresh);
    QCOMPARE(list.find("clogs"), list.keywordAt(2));
    bool thrown = false;
    // An index past the end throws AppError with SubscriptOutOfRange instead of returning an empty
    // text. With three rows, index 4 throws.
    try {
        list.textAt(4);
    } catch (const platform::AppError& e) {
        thrown = e.number() == platform::err::SubscriptOutOfRange;
    }
    QVERIFY(thrown);
    // clear() also empties the lookup index, so find no longer returns anything.
    list.clear();
    QVERIFY(!list.find("clogs"));
}

// The change is the earlier position minus the new one, with its sign: 10 then 3 gives "+7", 3
// then 10 gives "-7", equal positions give "0". An empty earlier position makes a first hit,
// written as the new position followed by "+". Dropping out gives minus the old position and
// clears the page. A non-empty but non-numeric earlier value counts as 0, so "n/a" then 4 gives
// "-4".
void TestKeywords::changeRules_data()
{
    QTest::addColumn<QString>("before"); // CurPos of the earlier lookup
    QTest::addColumn<QString>("now");    // CurPos of this one
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("page");
    QTest::newRow("first hit") << ""
                               << "7"
                               << "7+"
                               << "2";
    QTest::newRow("improvement") << "10"
                                 << "3"
                                 << "+7"
                                 << "2";
    QTest::newRow("worse") << "3"
                           << "10"
                           << "-7"
                           << "2";
    QTest::newRow("same place") << "3"
                                << "3"
                                << "0"
                                << "2";
    QTest::newRow("one down") << "1"
                              << "3"
                              << "-2"
                              << "2";
    QTest::newRow("dropped out clears page") << "5"
                                             << ""
                                             << "-5"
                                             << "";
    QTest::newRow("never found") << ""
                                 << ""
                                 << "old"
                                 << "2";
    QTest::newRow("non-numeric last counts as 0") << "n/a"
                                                  << "4"
                                                  << "-4"
                                                  << "2";
}

void TestKeywords::changeRules()
{
    QFETCH(QString, before);
    QFETCH(QString, now);
    QFETCH(QString, change);
    QFETCH(QString, page);
    KeywordList list;
    list.add("kw");
    const auto k = list.find("kw");
    k->setPosition(before);
    k->setChange("old");
    k->setPage("2");
    // The lookup starts; then the keyword is found at now, on page 2, or nowhere.
    QVERIFY(list.clearPositions("KW"));
    QCOMPARE(k->lastPosition(), before);
    // An empty now stands for not found: only clearPositions runs, and that alone sets the change
    // and page.
    if (!now.isEmpty())
        QVERIFY(list.setPosition("kw", now.toInt(), 2, "http://x.example/"));
    QCOMPARE(k->position(), now);
    QCOMPARE(k->change(), change);
    QCOMPARE(k->page(), page);
}

// setCount and setPosition on an unknown text append a new keyword and return false; a text with a
// semicolon is not appended at all. The placed keyword's status is the clock's short date, which
// is why the clock is fixed. Its change stays empty because no clearPositions came first.
void TestKeywords::unknownKeywordIsAppended()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(QDate(2003, 3, 5), QTime(10, 0)));
    KeywordList list;
    list.add("a");
    QVERIFY(!list.setCount("new one", "500"));
    QVERIFY(!list.setPosition("placed", 4, 1, "http://x.example/"));
    QVERIFY(!list.setCount("bad;one", "1"));
    QCOMPARE(texts(list), QStringList({"a", "new one", "placed"}));
    const auto added = list.find("new one");
    QVERIFY(added->resultCount().isEmpty());
    QVERIFY(added->isOptimized());
    QVERIFY(!added->isExtraHit());
    const auto placed = list.find("placed");
    QCOMPARE(placed->position(), QStringLiteral("4"));
    QCOMPARE(placed->status(), platform::shortDate(QDate(2003, 3, 5)));
    QVERIFY(placed->change().isEmpty());
    QVERIFY(!placed->isExtraHit());
}

// The results line fields are: keyword, count, position, page, last position, change, URL and
// status. The engine name loses its parentheses in the file name.
void TestKeywords::extraHitRowsLiveOnlyInResultsFile()
{
    TestEnv env;
    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("Google (UK)");
    list.add("shoes");
    list.add("boots");
    parsePageOne(list, "shoes", {2, 5, 9});
    QCOMPARE(texts(list), QStringList({"shoes", "boots", "shoes(1)", "shoes(2)"}));
    QVERIFY(list.find("shoes(2)")->isExtraHit());
    QCOMPARE(list.find("shoes(2)")->position(), QStringLiteral("9"));
    QVERIFY(list.save());
    QVERIFY(list.saveResults());

    const QString folder = env.path("Projects/Acme/");
    // One "text;flag" line per real keyword, -1 meaning optimized, followed by an empty line.
    // Further-match rows are never written here.
    QCOMPARE(TestEnv::readFile(folder + "Keywords.dat"), QByteArray("shoes;-1\r\nboots;-1\r\n\r\n"));
    const QByteArray results = TestEnv::readFile(folder + "Google UK.dat");
    // A keyword without results still gets a line, with all seven fields after its text empty.
    QVERIFY(results.startsWith("shoes;1000;2;1;;2+;http://mine.example/2;done\r\nboots;;;;;;;\r\n"));
    QVERIFY(results.contains("\r\nshoes(2);;9;1;;;http://mine.example/9;"));
    QVERIFY(results.endsWith("\r\n\r\n"));

    KeywordList again;
    again.setProjectName("Acme");
    again.setEngine("Google (UK)");
    // load() reads only the real keywords; loadResults() then appends the further-match rows from
    // the results file.
    again.load();
    QCOMPARE(texts(again), QStringList({"shoes", "boots"}));
    again.loadResults();
    QCOMPARE(texts(again), QStringList({"shoes", "boots", "shoes(1)", "shoes(2)"}));
    QVERIFY(again.find("shoes(1)")->isExtraHit());
    QCOMPARE(again.find("shoes(1)")->position(), QStringLiteral("5"));
    QCOMPARE(again.find("shoes")->change(), QStringLiteral("2+"));
    // Saving the reloaded list writes the same two files.
    QVERIFY(again.save());
    QVERIFY(again.saveResults());
    QCOMPARE(TestEnv::readFile(folder + "Keywords.dat"), QByteArray("shoes;-1\r\nboots;-1\r\n\r\n"));
    QCOMPARE(TestEnv::readFile(folder + "Google UK.dat"), results);
}

void TestKeywords::newLookupDropsOldExtraHits()
{
    TestEnv env;
    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("Bing");
    list.add("shoes");
    list.add("boots");
    parsePageOne(list, "shoes", {2, 5, 9});
    parsePageOne(list, "boots", {1, 3});
    QVERIFY(list.save());
    QVERIFY(list.saveResults());

    KeywordList loaded;
    loaded.setProjectName("Acme");
    loaded.setEngine("Bing");
    loaded.load();
    loaded.loadResults();
    QCOMPARE(loaded.count(), 5);
    // The next lookup finds shoes once only: its old further matches must not stay.
    parsePageOne(loaded, "SHOES", {4});
    QCOMPARE(texts(loaded), QStringList({"shoes", "boots", "boots(1)"}));
    // A lookup under other letter case still finds shoes; clearPositions dropped its rows (1) and
    // (2). The change -2 comes from the reloaded position 2 and the new position 4.
    QCOMPARE(loaded.find("shoes")->change(), QStringLiteral("-2"));
    // The existing row boots(1) takes the new further match in place: same text and place, new
    // position 6.
    parsePageOne(loaded, "boots", {1, 6});
    QCOMPARE(texts(loaded), QStringList({"shoes", "boots", "boots(1)"}));
    QCOMPARE(loaded.find("boots(1)")->position(), QStringLiteral("6"));
}

// Steps are "remove X", "list" (checks that keywords() and count() agree) and "add X at N".
void TestKeywords::extraHitRowsFollowTheirBaseText_data()
{
    // What happens to the list between the run that made shoes' further-match rows and the
    // next lookup of shoes, and the list that lookup leaves.
    QTest::addColumn<QString>("between");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("nothing") << "" << QStringList({"a", "shoes", "b", "a(1)"});
    // Closing the hole of a removed row and inserting before the rows move them.
    QTest::newRow("rows moved") << "remove b, list, insert c at 1"
                                << QStringList({"c", "a", "shoes", "a(1)"});
    // A rename and back: the keyword leaves and comes again under the same text.
    QTest::newRow("base re-added") << "remove shoes, add Shoes at 2"
                                   << QStringList({"a", "Shoes", "b", "a(1)"});
    // Without the base keyword its rows stay until a keyword of that text looks them up.
    QTest::newRow("base removed") << "remove shoes" << QStringList({"a", "b", "a(1)", "shoes"});
}

void TestKeywords::extraHitRowsFollowTheirBaseText()
{
    QFETCH(QString, between);
    QFETCH(QStringList, after);
    TestEnv env;
    KeywordList list;
    list.add("a");
    list.add("shoes");
    list.add("b");
    parsePageOne(list, "shoes", {2, 5, 9});
    parsePageOne(list, "a", {1, 4});
    QCOMPARE(texts(list), QStringList({"a", "shoes", "b", "shoes(1)", "shoes(2)", "a(1)"}));
    // w[3] is the number after "at". Without it, -1 is passed, which appends.
    for (const QString& step : between.split(", ", Qt::SkipEmptyParts)) {
        const QStringList w = step.split(' ');
        if (w[0] == "remove")
            QVERIFY(list.remove(w[1]));
        else if (w[0] == "list")
            QCOMPARE(list.keywords().size(), list.count());
        else
            QVERIFY(list.add(w[1], w.size() > 3 ? w[3].toInt() : -1));
    }
    // The new lookup of shoes drops its old rows wherever they now sit, while a(1) stays. In "base
    // removed", setCount first appends shoes as an unknown text, then its old rows go: [a, b,
    // shoes(1), shoes(2), a(1), shoes] becomes [a, b, a(1), shoes].
    parsePageOne(list, "shoes", {7});
    QCOMPARE(texts(list), after);
    QCOMPARE(list.find("shoes")->position(), QStringLiteral("7"));
    QVERIFY(list.find("a(1)")->isExtraHit());
}

void TestKeywords::largeListLookupsAfterRemovals()
{
    // Enough keywords for long runs in the index, with letter case and accents, then every
    // third one removed in turns by text and by position.
    KeywordList list;
    const auto text = [](int i) {
        return (i % 2 ? QStringLiteral("Keyword %1 ÄÖÜ") : QStringLiteral("keyword %1 é")).arg(i);
    };
    constexpr int n = 3000;
    for (int i = 0; i < n; ++i)
        QVERIFY(list.add(text(i)));
    // Going from the end keeps the 1-based index i + 1 valid for the rows still to be removed. Odd
    // i are removed by their text in upper case, even i by position. The removed ones are i =
    // 2999, 2996, ... down to 2, which is 1000 keywords.
    for (int i = n - 1; i >= 0; i -= 3) {
        if (i % 2)
            QVERIFY(list.remove(text(i).toUpper()));
        else
            list.removeKeywordAt(i + 1);
    }
    QCOMPARE(list.count(), n - n / 3);
    // Room made for many more while the removed ones still hold their slots: the index is
    // built anew over them.
    list.reserve(4 * n);
    QCOMPARE(list.count(), n - n / 3);
    for (int i = 0; i < n; ++i) {
        const auto found = list.find(text(i).toLower());
        // Lookups in lower case must also fold accented capitals. Exactly the texts with (n - 1 -
        // i) divisible by 3 are gone.
        QVERIFY2(bool(found) == ((n - 1 - i) % 3 != 0), qPrintable(text(i)));
        if (found)
            QCOMPARE(found->text(), text(i));
    }
    // Removed texts come back at the end, each once.
    for (int i = n - 1; i >= 0; i -= 3) {
        // append returns the new keyword, or nothing for a text already present ignoring case. The
        // removed texts come back at the end in the loop's order.
        const auto added = list.append(text(i));
        QVERIFY(added);
        QCOMPARE(list.find(text(i).toUpper()), added);
    }
    QVERIFY(!list.append(text(0).toUpper()));
    QVERIFY(!list.add(text(0).toUpper()));
    QCOMPARE(list.count(), n);
    // 2000 kept rows plus 1000 appended ones: the last appended, text(2) from i = 2, lands at
    // position 3000.
    QCOMPARE(list.textAt(n), text(2));
    QCOMPARE(list.find(text(n - 1))->text(), text(n - 1));
}

// setRows replaces the whole order. Rows left out are removed and new Keyword objects are added,
// while a second text equal ignoring case and a text with a semicolon are dropped.
void TestKeywords::setRowsPutsTheListInOrder()
{
    TestEnv env;
    KeywordList list;
    list.add("a");
    list.add("shoes");
    list.add("b");
    parsePageOne(list, "shoes", {2, 5, 9});
    parsePageOne(list, "a", {1, 4});
    list.remove("b");
    const auto row = [&](const QString& text) { return list.find(text); };
    const auto made = [](const QString& text) {
        auto k = std::make_shared<Keyword>();
        k->setText(text);
        return k;
    };
    // b is left out; c comes in; a second "SHOES" and a text the files cannot hold do not.
    list.setRows({row("shoes(2)"), made("c"), row("a(1)"), row("shoes"), made("SHOES"), row("a"), made("x;y"),
                  row("shoes(1)")});
    // "SHOES" and "x;y" are gone; the rest keep the order given.
    QCOMPARE(texts(list), QStringList({"shoes(2)", "c", "a(1)", "shoes", "a", "shoes(1)"}));
    QCOMPARE(list.count(), 6);
    QCOMPARE(list.keywordAt(2)->text(), QStringLiteral("c"));
    for (const QString& text : texts(list))
        QCOMPARE(list.find(text.toUpper())->text(), text);
    QVERIFY(!list.find("b"));
    // The further-match rows still belong to their keywords: a new lookup drops them.
    parsePageOne(list, "shoes", {7});
    // The shoes rows (1) and (2) are dropped from wherever setRows placed them; a(1) stays because
    // a was not looked up.
    QCOMPARE(texts(list), QStringList({"c", "a(1)", "shoes", "a"}));
    list.removeKeywordAt(1);
    // After c at position 1 is removed, b is inserted at 2: [a(1), shoes, a] becomes [a(1), b,
    // shoes, a].
    QVERIFY(list.add("b", 2));
    QCOMPARE(texts(list), QStringList({"a(1)", "b", "shoes", "a"}));
    // A row whose keyword is left out waits for a keyword of that text, as after a removal.
    list.setRows({row("a(1)"), row("b"), row("shoes")});
    // Leaving a out removes it, but a(1) stays. The new "A" matches it ignoring case, so the
    // lookup of a drops that row.
    QVERIFY(list.add("A"));
    parsePageOne(list, "a", {3});
    QCOMPARE(texts(list), QStringList({"b", "shoes", "A"}));

    // A large list turned round is found row by row.
    KeywordList large;
    // 3000 rows reversed by setRows: each text must be found at its new place, and a later add
    // goes to n + 1.
    constexpr int n = 3000;
    for (int i = 0; i < n; ++i)
        QVERIFY(large.add(QStringLiteral("Keyword %1 ÄÖ").arg(i)));
    QList<KeywordList::KeywordPtr> reversed = large.keywords();
    std::reverse(reversed.begin(), reversed.end());
    large.setRows(reversed);
    QCOMPARE(large.count(), n);
    for (int i = 0; i < n; ++i)
        QCOMPARE(large.find(QStringLiteral("keyword %1 äö").arg(i)), reversed.at(n - 1 - i));
    QVERIFY(large.add("one more"));
    QCOMPARE(large.textAt(n + 1), QStringLiteral("one more"));
}

// Texts typed by the user that end in parentheses stay real keywords after a save and reload. Only
// "iphone (3)(1)", made by setFurtherMatch for "iphone (3)", comes back as an extra hit.
void TestKeywords::userKeywordsWithParenthesesAreSaved()
{
    TestEnv env;
    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("Bing");
    QVERIFY(list.add("windows (xp)"));
    QVERIFY(list.add("iphone (3)"));
    QVERIFY(list.add("kw(12)"));
    parsePageOne(list, "iphone (3)", {1, 2});
    QCOMPARE(texts(list), QStringList({"windows (xp)", "iphone (3)", "kw(12)", "iphone (3)(1)"}));
    QVERIFY(list.save());
    QVERIFY(list.saveResults());

    KeywordList loaded;
    loaded.setProjectName("Acme");
    loaded.setEngine("Bing");
    loaded.load();
    loaded.loadResults();
    QCOMPARE(texts(loaded), QStringList({"windows (xp)", "iphone (3)", "kw(12)", "iphone (3)(1)"}));
    QVERIFY(!loaded.find("iphone (3)")->isExtraHit());
    QVERIFY(!loaded.find("kw(12)")->isExtraHit());
    QCOMPARE(loaded.find("iphone (3)")->position(), QStringLiteral("1"));
    QVERIFY(loaded.find("iphone (3)(1)")->isExtraHit());
}

void TestKeywords::furtherMatchNeverTakesAKeywordsRow_data()
{
    QTest::addColumn<bool>("ownFirst"); // "shoes(1)" looked up before "shoes"
    QTest::addColumn<QString>("typed"); // the user's keyword, in the letters typed
    QTest::newRow("own first") << true << "shoes(1)";
    QTest::newRow("shoes first") << false << "shoes(1)";
    QTest::newRow("other letter case") << true << "SHOES(1)";
}

// A keyword the user typed that reads like a further-match row of another keyword keeps its
// own values: that keyword's further match is not stored in it, nor in a second row.
void TestKeywords::furtherMatchNeverTakesAKeywordsRow()
{
    QFETCH(bool, ownFirst);
    QFETCH(QString, typed);
    TestEnv env;
    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("Bing");
    QVERIFY(list.add("shoes"));
    QVERIFY(list.add(typed));
    const auto own = list.find(typed);
    QVERIFY(!own->isExtraHit());
    // Two rounds. In the second, the first round's 5 is the last position, so the change goes from
    // "5+" to "0".
    for (int round = 0; round < 2; ++round) {
        if (ownFirst) {
            parsePageOne(list, typed, {5});
            parsePageOne(list, "shoes", {2, 9, 12});
        } else {
            parsePageOne(list, "shoes", {2, 9, 12});
            parsePageOne(list, typed, {5});
        }
        // The keyword's own further matches after the refused one keep their numbers.
        QCOMPARE(texts(list), QStringList({"shoes", typed, "shoes(2)"}));
        // Further match 1 of shoes would carry the user's keyword's name, so it is refused and no
        // row of that name is created; match 2 still becomes shoes(2).
        QCOMPARE(list.find(typed), own);
        QCOMPARE(own->position(), QStringLiteral("5"));
        QCOMPARE(own->url(), QStringLiteral("http://mine.example/5"));
        QCOMPARE(own->change(), round == 0 ? QStringLiteral("5+") : QStringLiteral("0"));
        QCOMPARE(own->lastPosition(), round == 0 ? QString() : QStringLiteral("5"));
        QCOMPARE(own->page(), QStringLiteral("1"));
        QCOMPARE(list.find("shoes")->position(), QStringLiteral("2"));
        QVERIFY(list.find("shoes(2)")->isExtraHit());
        QCOMPARE(list.find("shoes(2)")->position(), QStringLiteral("12"));
    }
    // The refusal is told to the caller: nothing was stored.
    QVERIFY(!list.setFurtherMatch("shoes", 1, 9, 1, "http://mine.example/9"));
    QCOMPARE(own->position(), QStringLiteral("5"));
    // A further-match row of the keyword itself takes the match, and says so.
    QVERIFY(list.setFurtherMatch("shoes", 2, 14, 2, "http://mine.example/14"));
    // The call returns true when the match is stored in a further-match row of that keyword,
    // whether the row existed already or is created as shoes(3).
    QCOMPARE(list.find("shoes(2)")->position(), QStringLiteral("14"));
    QVERIFY(list.setFurtherMatch("shoes", 3, 15, 2, "http://mine.example/15"));
    QVERIFY(list.find("shoes(3)")->isExtraHit());
    // The files keep the user's keyword as a keyword, with its own result.
    QVERIFY(list.save());
    QVERIFY(list.saveResults());
    const QString folder = env.path("Projects/Acme/");
    // Both keywords are saved with flag -1, and the user's keyword keeps its own results line with
    // last position 5 and change 0.
    QCOMPARE(TestEnv::readFile(folder + "Keywords.dat"), ("shoes;-1\r\n" + typed + ";-1\r\n\r\n").toUtf8());
    const QByteArray results = TestEnv::readFile(folder + "Bing.dat");
    QVERIFY(results.contains(("\r\n" + typed + ";1000;5;1;5;0;http://mine.example/5;done\r\n").toUtf8()));
}

// The optimized flag is written as -1 when true and 0 when false.
void TestKeywords::keywordListFileFormat()
{
    TestEnv env;
    KeywordList list;
    list.setProjectName("Acme");
    list.add("a");
    list.add("b");
    list.find("b")->setOptimized(false);
    QVERIFY(list.save());
    QCOMPARE(TestEnv::readFile(env.path("Projects/Acme/Keywords.dat")), QByteArray("a;-1\r\nb;0\r\n\r\n"));

    KeywordList empty;
    QVERIFY(!empty.save()); // no project: refused, not written to Projects itself
    QVERIFY(env.log().contains("clsKeywords_SaveKeywordsBad file name"));
    QVERIFY(!QFileInfo::exists(env.path("Projects/Keywords.dat")));
    QVERIFY(!empty.saveResults());
}

// Each keyword text is trimmed of outer blanks. A line without a separator or with a non-numeric
// flag logs "Type mismatch"; a text equal to one already loaded, ignoring case, logs "already
// associated" and is skipped. Empty lines are skipped and a line ended by LF alone still loads.
void TestKeywords::loadSkipsBadLinesOnly()
{
    TestEnv env;
    TestEnv::writeFile(env.path("Projects/Acme/Keywords.dat"), "  first one ;-1\r\n"
                                                               "no separator\r\n"
                                                               "flag;maybe\r\n"
                                                               "FIRST ONE;0\r\n"
                                                               "\r\n"
                                                               "last;0\n"
                                                               "\r\n");
    KeywordList list;
    list.setProjectName("Acme");
    list.add("kept only without a file");
    list.load();
    // The file replaces what the list held before load(); the first spelling and its -1 flag win
    // over "FIRST ONE;0".
    QCOMPARE(texts(list), QStringList({"first one", "last"}));
    QVERIFY(list.find("first one")->isOptimized());
    const QString log = env.log();
    QCOMPARE(log.count("frmAutoBidetting_LoadKeywords error : Type mismatch"), 2);
    QCOMPARE(log.count("frmAutoBidetting_LoadKeywords error : This key is already associated"), 1);

    // Without a file the list keeps what it holds, and the folders are made.
    KeywordList other;
    other.setProjectName("Fresh");
    other.add("x");
    other.load();
    QCOMPARE(texts(other), QStringList({"x"}));
    QVERIFY(QFileInfo(env.path("Projects/Fresh")).isDir());
}

void TestKeywords::loadRefusesSemicolonInKeyword_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("refused");
    QTest::newRow("keyword with semicolon") << QByteArray("a;b;-1") << 1;
    QTest::newRow("two semicolons in keyword") << QByteArray("a;b;c;0") << 1;
    QTest::newRow("trailing semicolon") << QByteArray("a;-1;") << 1;
    QTest::newRow("empty middle field") << QByteArray("a;;0") << 1;
    QTest::newRow("only separators") << QByteArray(";;") << 1;
    QTest::newRow("plain line") << QByteArray("middle;0") << 0;
    // Accepted lines hold exactly one semicolon and a numeric flag. An empty keyword is skipped
    // without a log line, while the other bad shapes log "Type mismatch" once.
    QTest::newRow("empty keyword") << QByteArray(";-1") << 0;
}

void TestKeywords::loadRefusesSemicolonInKeyword()
{
    QFETCH(QByteArray, line);
    QFETCH(int, refused);
    TestEnv env;
    TestEnv::writeFile(env.path("Projects/Acme/Keywords.dat"),
                       "before;0\r\n" + line + "\r\nafter;-1\r\n\r\n");
    TestEnv::writeFile(env.path("Projects/Acme/Bing.dat"),
                       "before;10;3;1;5;+2;http://x.example/b;1/2/2024\r\n"
                       "after;20;7;1;;7+;http://x.example/a;1/2/2024\r\n\r\n");
    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("Bing");
    list.load();
    list.loadResults();
    // Only the plain line adds a keyword, between the other two.
    QStringList expected{"before", "after"};
    if (line == "middle;0")
        expected.insert(1, "middle");
    QCOMPARE(texts(list), expected);
    QCOMPARE(env.log().count("frmAutoBidetting_LoadKeywords error : Type mismatch"), refused);
    // The other lines' results still load.
    QCOMPARE(list.find("before")->position(), QStringLiteral("3"));
    QCOMPARE(list.find("after")->position(), QStringLiteral("7"));
    QVERIFY(list.find("after")->isOptimized());
}

void TestKeywords::onlyUnreadableBytesAreDamage_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("loaded"); // empty: not compared
    QTest::addColumn<bool>("damaged");
    // Letters of Windows-1250 and -1251 that Windows-1252 leaves undefined (0x8F, 0x90, 0x9D):
    // read through its fallback as before, not as control characters.
    const QByteArray polish("\x8Fr\xF3\x64\xB3\x61");
    const QByteArray cyrillic("\x90\xE0\xE7\x9D\xE0");
    QTest::newRow("Windows-1250 letters")
        << polish + ";0\r\nbuty;-1\r\n\r\n"
        << QStringList{platform::decodeWindows1252(polish), "buty"} << false;
    QTest::newRow("Windows-1251 letters")
        << "obuv;-1\r\n" + cyrillic + ";-1\r\n\r\n"
        << QStringList{"obuv", platform::decodeWindows1252(cyrillic)} << false;
    QTest::newRow("DOS end-of-file mark")
        << QByteArray("shoes;-1\r\nboots;0\r\n\x1A") << QStringList{"shoes", "boots"} << false;
    QTest::newRow("a line of blanks")
        << QByteArray("shoes;-1\r\n   \r\nboots;0\r\n\r\n") << QStringList{"shoes", "boots"} << false;
    // The first run of NUL bytes makes the file damaged; only the line before it loads.
    QTest::newRow("a block of NUL bytes") << "shoes;-1\r\n" + QByteArray(4096, '\0') + "boots;0\r\n\r\n"
                                          << QStringList{"shoes"} << true;
    // The generator's fixed seed gives the same 16 KiB on every run. The texts are not compared,
    // only the damage.
    QByteArray random(16 * 1024, '\0');
    QRandomGenerator generator(43);
    for (char& c : random)
        c = char(generator.bounded(256));
    QTest::newRow("random bytes") << random << QStringList() << true;
}

// Only what the program could never read makes a keyword list damaged: NUL and the other C0
// controls but the tab. A legacy code page's text, an end-of-file mark and a line of blanks
// load as before, with no copy and no message, and a save keeps what loaded.
void TestKeywords::onlyUnreadableBytesAreDamage()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, loaded);
    QFETCH(bool, damaged);
    TestEnv env;
    // The clock is fixed because the damaged copy's name carries the load time.
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    const QString file = env.path("Projects/Acme/Keywords.dat");
    TestEnv::writeFile(file, list);
    KeywordList first;
    first.setProjectName("Acme");
    first.load();
    if (!loaded.isEmpty())
        QCOMPARE(texts(first), loaded);
    // Copy name: the file's stem, "-damaged-", then the date and the hours, minutes and seconds of
    // the fixed clock.
    const QString copy = env.path("Projects/Acme/Keywords-damaged-2026-12-14-093005.dat");
    QCOMPARE(QFileInfo::exists(copy), damaged);
    if (damaged)
        QCOMPARE(TestEnv::readFile(copy), list);
    // Shows the pending damage message; the count is checked again after the save and reload.
    DamagedProjectFiles::tellPending();
    QCOMPARE(env.messages().shown.size(), damaged ? 1 : 0);

    // The saved file holds only what loaded, so the reload must find no damage: no new message and
    // no second copy.
    QVERIFY(first.save());
    KeywordList again;
    again.setProjectName("Acme");
    again.load();
    QCOMPARE(texts(again), texts(first));
    for (const auto& keyword : first.keywords())
        QCOMPARE(again.find(keyword->text())->isOptimized(), keyword->isOptimized());
    // Still one message, so each damaged file is reported once.
    DamagedProjectFiles::tellPending();
    QCOMPARE(env.messages().shown.size(), damaged ? 1 : 0);
    QCOMPARE(QDir(env.path("Projects/Acme")).entryList({"Keywords-damaged-*"}, QDir::Files).size(),
             damaged ? 1 : 0);
}

// A damaged list reloaded after each results save, as a run's end saves them (the scheduler,
// an engine click, each engine of the all-engines walk): one copy of each file, one message,
// one log line.
void TestKeywords::damagedListCopiedOnceAcrossResultsSaves()
{
    TestEnv env;
    const QString folder = env.path("Projects/Acme");
    // The line "bad;line;0" holds two semicolons, and its results line has nine fields instead of
    // eight.
    const QByteArray list("shoes;-1\r\nbad;line;0\r\nboots;0\r\n\r\n");
    const QByteArray results = "shoes;10;3;1;;3+;http://x.example/s;12/01/2026\r\n"
                               "bad;line;20;4;1;;4+;http://x.example/b;12/01/2026\r\n\r\n";
    TestEnv::writeFile(folder + "/Keywords.dat", list);
    TestEnv::writeFile(folder + "/Google.dat", results);
    // The clock moves one minute per run, so a copy made in a later run would carry another name.
    for (int run = 0; run < 4; ++run) {
        platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30 + run, 5)));
        KeywordList keywords;
        keywords.setProjectName("Acme");
        keywords.setEngine("Google");
        keywords.load();
        keywords.loadResults();
        QCOMPARE(texts(keywords), QStringList({"shoes", "boots"}));
        keywords.beginRun();
        keywords.clearPositions("shoes");
        // Positions 2 to 5 over the runs; the last save writes position 5 with last position 4,
        // while the count 10 read from the file is kept.
        keywords.setPosition("shoes", 2 + run, 1, "http://x.example/s");
        keywords.setStatus("shoes", "12/14/2026");
        // The future's result is an empty string when the save succeeded.
        QFuture<QString> saved = keywords.queueResultsSave();
        saved.waitForFinished();
        QCOMPARE(saved.result(), QString());
    }
    // Only the first run's time appears: each file is copied once, however often it is reloaded.
    QCOMPARE(QDir(folder).entryList({"Keywords-damaged-*"}, QDir::Files),
             QStringList{"Keywords-damaged-2026-12-14-093005.dat"});
    QCOMPARE(QDir(folder).entryList({"Google-damaged-*"}, QDir::Files),
             QStringList{"Google-damaged-2026-12-14-093005.dat"});
    QCOMPARE(TestEnv::readFile(folder + "/Keywords-damaged-2026-12-14-093005.dat"), list);
    QCOMPARE(TestEnv::readFile(folder + "/Google-damaged-2026-12-14-093005.dat"), results);
    QVERIFY(TestEnv::readFile(folder + "/Google.dat").startsWith("shoes;10;5;1;4;"));
    DamagedProjectFiles::tellPending();
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.log().count("could not be read whole"), 1);
}

// Each separator or line-break character inside a value is written as one space, so "1;000\r\n"
// becomes "1 000  " and the semicolon in the URL becomes a blank.
void TestKeywords::resultsFileFieldsNeverShift()
{
    TestEnv env;
    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("Bing");
    list.add("kw");
    list.setCount("kw", "about 1;000\r\nresults");
    list.setPosition("kw", 3, 1, "http://x.example/a;b");
    list.setStatus("kw", "Failed");
    // No page: an empty field between filled ones must not shift them either.
    list.find("kw")->setPage(QString());
    QVERIFY(list.saveResults());
    // The empty page field stays in its place, so status and URL read back from their own fields.
    QCOMPARE(TestEnv::readFile(env.path("Projects/Acme/Bing.dat")),
             QByteArray("kw;about 1 000  results;3;;;3+;http://x.example/a b;Failed\r\n\r\n"));
    KeywordList loaded;
    loaded.setProjectName("Acme");
    loaded.setEngine("Bing");
    loaded.add("kw");
    loaded.loadResults();
    QCOMPARE(loaded.find("kw")->status(), QStringLiteral("Failed"));
    QCOMPARE(loaded.find("kw")->url(), QStringLiteral("http://x.example/a b"));
}

// listLine and resultsLine hold the exact bytes expected in Keywords.dat and in the results file;
// the files are written as UTF-8, as the toUtf8() comparisons elsewhere show.
void TestKeywords::filesKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("listLine");
    QTest::addColumn<QByteArray>("resultsLine");

    QTest::newRow("ascii") << QStringLiteral("plain shoes") << QStringLiteral("1;2")
                           << QStringLiteral("http://x.example/a\nb") << QByteArray("plain shoes;-1")
                           << QByteArray("plain shoes;1 2;3;1;;3+;http://x.example/a b;done");
    QTest::newRow("two-byte letter") << QStringLiteral("café crème") << QStringLiteral("12")
                                     << QStringLiteral("http://x.example/")
                                     << QByteArray("caf\xC3\xA9 cr\xC3\xA8me;-1")
                                     << QByteArray(
                                            "caf\xC3\xA9 cr\xC3\xA8me;12;3;1;;3+;http://x.example/;done");
    QTest::newRow("three-byte letters")
        << QStringLiteral("東京 hotel") << QStringLiteral("約 1,000") << QStringLiteral("http://x.example/")
        << QByteArray("\xE6\x9D\xB1\xE4\xBA\xAC hotel;-1")
        << QByteArray("\xE6\x9D\xB1\xE4\xBA\xAC hotel;\xE7\xB4\x84 1,000;3;1;;3+;http://x.example/;done");
    QTest::newRow("surrogate pair") << QStringLiteral("party 😀") << QStringLiteral("7")
                                    << QStringLiteral("http://x.example/")
                                    << QByteArray("party \xF0\x9F\x98\x80;-1")
                                    << QByteArray("party \xF0\x9F\x98\x80;7;3;1;;3+;http://x.example/;done");
    // The program's encoding writes a lone surrogate as a question mark: fewer bytes than a
    // character of three.
    QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                    << QStringLiteral("7") << QStringLiteral("http://x.example/")
                                    << QByteArray("a?b;-1")
                                    << QByteArray("a?b;7;3;1;;3+;http://x.example/;done");
    // Beyond ASCII only in a later field, with separators and line breaks to blank beside it.
    QTest::newRow("later field") << QStringLiteral("books") << QStringLiteral("1\r\n2")
                                 << QStringLiteral("http://bücher.example/a;b") << QByteArray("books;-1")
                                 << QByteArray("books;1  2;3;1;;3+;http://b\xC3\xBC"
                                               "cher.example/a b;done");
}

void TestKeywords::filesKeepEveryCharacter()
{
    QFETCH(QString, keyword);
    QFETCH(QString, count);
    QFETCH(QString, url);
    QFETCH(QByteArray, listLine);
    QFETCH(QByteArray, resultsLine);

    // Between two plain lines, so that a line written another way sits in the middle of
    // the file.
    TestEnv env;
    // "after" is saved with flag 0, so a shifted or merged line would show in the last line's
    // bytes.
    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("Bing");
    QVERIFY(list.add("before"));
    QVERIFY(list.add(keyword));
    QVERIFY(list.add("after"));
    list.find("after")->setOptimized(false);
    list.setCount(keyword, count);
    list.setPosition(keyword, 3, 1, url);
    list.setStatus(keyword, "done");
    QVERIFY(list.save());
    QVERIFY(list.saveResults());
    QCOMPARE(TestEnv::readFile(env.path("Projects/Acme/Keywords.dat")),
             "before;-1\r\n" + listLine + "\r\nafter;0\r\n\r\n");
    QCOMPARE(TestEnv::readFile(env.path("Projects/Acme/Bing.dat")),
             "before;;;;;;;\r\n" + resultsLine + "\r\nafter;;;;;;;\r\n\r\n");
}

// Results lines with fewer than eight fields are ignored, and so are lines whose text is neither a
// keyword of the list nor "<keyword>(n)" with a number. A line with extra fields still loads.
// "KW(1)" keeps its own spelling and matches kw ignoring case.
void TestKeywords::resultsFileLinesIgnored()
{
    TestEnv env;
    TestEnv::writeFile(env.path("Projects/Acme/Bing.dat"), "kw;10;1;1;;1+;u;s\r\n"
                                                           "seven;1;2;3;4;5;6\r\n"
                                                           "removed;1;2;1;;2+;u;s\r\n"
                                                           "removed(1);1;4;1;;;u;s\r\n"
                                                           "kw(x);1;4;1;;;u;s\r\n"
                                                           "KW(1);;4;1;;;u;s;extra;fields\r\n"
                                                           "\r\n");
    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("Bing");
    list.add("kw");
    list.add("seven");
    list.loadResults();
    // "removed" and "removed(1)" have no keyword in the list, and "kw(x)" has no number, so none
    // of them is loaded.
    QCOMPARE(texts(list), QStringList({"kw", "seven", "KW(1)"}));
    QCOMPARE(list.find("kw")->resultCount(), QStringLiteral("10"));
    QVERIFY(list.find("seven")->resultCount().isEmpty());
    QCOMPARE(list.find("kw(1)")->position(), QStringLiteral("4"));
    QCOMPARE(list.find("kw(1)")->status(), QStringLiteral("s"));

    KeywordList empty;
    empty.setProjectName("Acme");
    empty.setEngine("Bing");
    empty.loadResults();
    QCOMPARE(empty.count(), 0);
}

// The stem drops dots, commas and parentheses and keeps the spaces; a name made only of those
// characters gives an empty stem.
void TestKeywords::engineFileStem_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stem");
    QTest::newRow("plain") << "Google"
                           << "Google";
    // ".", "(", ")" and "," are removed, with each space left in place.
    QTest::newRow("all four") << "Ask.com (UK), beta"
                              << "Askcom UK beta";
    QTest::newRow("only removed characters") << "(.,)"
                                             << "";
}

void TestKeywords::engineFileStem()
{
    QFETCH(QString, engine);
    QFETCH(QString, stem);
    QCOMPARE(ProjectFiles::engineFileStem(engine), stem);
}

// Engine names that differ only in the removed characters share one results file. An empty stem
// gives an empty path, so saveResults refuses it and logs the bad file name.
void TestKeywords::resultsFileNeverOverwritesProjectFiles()
{
    TestEnv env;
    // Two engines whose names differ only in the removed characters share one file.
    QCOMPARE(ProjectFiles::resultsFile("Acme", "Yahoo (UK)."), ProjectFiles::resultsFile("Acme", "Yahoo UK"));
    QCOMPARE(QFileInfo(ProjectFiles::resultsFile("Acme", "Yahoo (UK).")).fileName(),
             QStringLiteral("Yahoo UK.dat"));
    // A results file never lands on the project's settings file or on Keywords.dat, even for an
    // engine named like the project or like the keyword list.
    const QString projectFile = ProjectFiles::settingsFile("Google");
    QVERIFY(ProjectFiles::resultsFile("Google", "Google.") != projectFile);
    QVERIFY(ProjectFiles::resultsFile("Acme", "Keywords") != ProjectFiles::keywordListFile("Acme"));
    // A name made only of removed characters gives no path at all.
    QVERIFY(ProjectFiles::resultsFile("Acme", "(.)").isEmpty());

    KeywordList list;
    list.setProjectName("Acme");
    list.setEngine("...");
    list.add("kw");
    QVERIFY(!list.saveResults());
    QVERIFY(env.log().contains("clsKeywords_SaveKeywordResultsBad file name"));
}

// Names with "..", slashes or a drive prefix still map to a folder directly inside Projects, and
// nothing is created beside it.
void TestKeywords::projectNamesStayInsideProjects()
{
    TestEnv env;
    const QString projects = QDir(env.dataRoot()).filePath("Projects");
    for (const QString& name : {QStringLiteral("../outside"), QStringLiteral(".."), QStringLiteral("a/b"),
                                QStringLiteral("C:\\x")}) {
        const QString file = ProjectFiles::keywordListFile(name);
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        // The file's folder's parent must be Projects itself.
        QCOMPARE(QFileInfo(QFileInfo(file).absolutePath()).absolutePath(), projects);
        KeywordList list;
        list.setProjectName(name);
        list.add("kw");
        QVERIFY(list.save());
        QVERIFY(QFileInfo::exists(file));
    }
    QVERIFY(!QFileInfo::exists(env.path("outside")));
}

// Valid texts are non-empty, not made only of blanks, hold no semicolon, and contain no control
// character other than the tab.
void TestKeywords::validKeywords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "running shoes" << true;
    QTest::newRow("parentheses") << "windows (xp)" << true;
    QTest::newRow("semicolon") << "a;b" << false;
    QTest::newRow("carriage return") << "a\rb" << false;
    QTest::newRow("line feed") << "a\nb" << false;
    QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
    // A list holding one would read as damaged.
    QTest::newRow("other control character") << QString("a") + QChar(0x1b) + "b" << false;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("empty") << "" << false;
}

void TestKeywords::validKeywords()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(KeywordList::isValidKeyword(text), valid);
    KeywordList list;
    // add accepts exactly the texts that isValidKeyword accepts.
    QCOMPARE(list.add(text), valid);
}

QTEST_GUILESS_MAIN(TestKeywords)
#include "tst_keywords.moc"
