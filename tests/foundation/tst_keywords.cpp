#include "foundation/clsAccount.h"
#include "foundation/clsKeywords.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/VbError.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using testsupport::TestEnv;

namespace {

QStringList texts(const clsKeywords& list)
{
    QStringList out;
    for (const auto& k : list.Keywords())
        out << k->Keyword();
    return out;
}

// What the result parser sends for one keyword's page 1 with matches at the given
// positions (the first under the keyword itself, later ones as "kw(n)").
void parsePageOne(clsKeywords& list, const QString& kw, const QList<int>& positions)
{
    list.UpdateObject(kw, "Count", "1000");
    list.UpdateObject(kw, "LastPos", "");
    list.UpdateObject(kw, "CurPos", "");
    int counter = 0;
    for (int pos : positions) {
        const QString key = counter == 0 ? kw : kw + '(' + QString::number(counter) + ')';
        list.UpdateObject(key, "CurPos", QString::number(pos));
        list.UpdateObject(key, "URL", "http://mine.example/" + QString::number(pos));
        list.UpdateObject(key, "Page", "1");
        ++counter;
    }
    list.UpdateObject(kw, "Status", "done");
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
    void userKeywordsWithParenthesesAreSaved();
    void keywordListFileFormat();
    void loadSkipsBadLinesOnly();
    void resultsFileFieldsNeverShift();
    void resultsFileLinesIgnored();
    void engineFileStem_data();
    void engineFileStem();
    void resultsFileNeverOverwritesProjectFiles();
    void projectNamesStayInsideProjects();
    void validKeywords_data();
    void validKeywords();
};

void TestKeywords::listKeysIgnoreCaseAndKeepOrder()
{
    clsKeywords list;
    QVERIFY(list.Add("Shoes"));
    QVERIFY(list.Add("boots"));
    QVERIFY(!list.Add("SHOES"));
    QCOMPARE(texts(list), QStringList({"Shoes", "boots"}));

    const auto fresh = list.Find("shoes");
    QVERIFY(fresh);
    QVERIFY(fresh->Optimize());
    QVERIFY(fresh->Count().isEmpty() && fresh->CurPos().isEmpty() && fresh->Status().isEmpty() &&
            fresh->Change().isEmpty() && fresh->LastPosition().isEmpty());

    auto first = std::make_shared<clsKeyword>();
    first->setKeyword("sandals");
    QVERIFY(list.AddKeyword(first, 1));
    QVERIFY(list.Add("clogs", 3));
    QCOMPARE(texts(list), QStringList({"sandals", "Shoes", "clogs", "boots"}));

    // Removing leaves positions and look-ups consistent.
    QVERIFY(list.Remove("SHOES"));
    QVERIFY(!list.Remove("shoes"));
    QCOMPARE(list.Count(), 3);
    QCOMPARE(list.GetKeyword(2), QStringLiteral("clogs"));
    list.Remove(1);
    QCOMPARE(texts(list), QStringList({"clogs", "boots"}));
    QCOMPARE(list.Find("BOOTS")->Keyword(), QStringLiteral("boots"));
    QVERIFY(list.Add("shoes", 1));
    QCOMPARE(texts(list), QStringList({"shoes", "clogs", "boots"}));
    QCOMPARE(list.Find("clogs"), list.Item(2));
    bool thrown = false;
    try {
        list.GetKeyword(4);
    } catch (const platform::VbError& e) {
        thrown = e.number() == platform::err::SubscriptOutOfRange;
    }
    QVERIFY(thrown);
}

void TestKeywords::changeRules_data()
{
    QTest::addColumn<QString>("before"); // CurPos of the earlier lookup
    QTest::addColumn<QString>("now");    // CurPos of this one
    QTest::addColumn<QString>("field");  // how the caller spells "CurPos"
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("page");
    QTest::newRow("first hit") << ""
                               << "7"
                               << "CurPos"
                               << "7+"
                               << "2";
    QTest::newRow("improvement") << "10"
                                 << "3"
                                 << "CurPos"
                                 << "+7"
                                 << "2";
    QTest::newRow("worse") << "3"
                           << "10"
                           << "CurPos"
                           << "-7"
                           << "2";
    QTest::newRow("same place") << "3"
                                << "3"
                                << "CurPos"
                                << "0"
                                << "2";
    QTest::newRow("one down") << "1"
                              << "3"
                              << "CurPos"
                              << "-2"
                              << "2";
    QTest::newRow("dropped out clears page") << "5"
                                             << ""
                                             << "CurPos"
                                             << "-5"
                                             << "";
    QTest::newRow("never found") << ""
                                 << ""
                                 << "CurPos"
                                 << "old"
                                 << "2";
    QTest::newRow("lower case field") << "10"
                                      << "3"
                                      << "curpos"
                                      << "+7"
                                      << "2";
    QTest::newRow("non-numeric last counts as 0") << "n/a"
                                                  << "4"
                                                  << "CURPOS"
                                                  << "-4"
                                                  << "2";
}

void TestKeywords::changeRules()
{
    QFETCH(QString, before);
    QFETCH(QString, now);
    QFETCH(QString, field);
    QFETCH(QString, change);
    QFETCH(QString, page);
    clsKeywords list;
    list.Add("kw");
    const auto k = list.Find("kw");
    k->setCurPos(before);
    k->setChange("old");
    k->setPage("2");
    QVERIFY(list.UpdateObject("KW", field.toLower() == "curpos" ? "lastpos" : "LastPos", "ignored"));
    QCOMPARE(k->LastPosition(), before);
    QVERIFY(list.UpdateObject("kw", field, now));
    QCOMPARE(k->CurPos(), now);
    QCOMPARE(k->Change(), change);
    QCOMPARE(k->Page(), page);
}

void TestKeywords::unknownKeywordIsAppended()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(QDate(2003, 3, 5), QTime(10, 0)));
    clsKeywords list;
    list.Add("a");
    QVERIFY(!list.UpdateObject("new one", "Count", "500"));
    QVERIFY(!list.UpdateObject("placed", "CurPos", "4"));
    QVERIFY(!list.UpdateObject("bad;one", "Count", "1"));
    QCOMPARE(texts(list), QStringList({"a", "new one", "placed"}));
    const auto added = list.Find("new one");
    QVERIFY(added->Count().isEmpty());
    QVERIFY(added->Optimize());
    QVERIFY(!added->IsExtraHit());
    const auto placed = list.Find("placed");
    QCOMPARE(placed->CurPos(), QStringLiteral("4"));
    QCOMPARE(placed->Status(), platform::shortDate(QDate(2003, 3, 5)));
    QVERIFY(placed->Change().isEmpty());
    QVERIFY(!placed->IsExtraHit());
    // Unknown field names change nothing but still report the keyword as known.
    QVERIFY(list.UpdateObject("a", "Colour", "x"));
}

void TestKeywords::extraHitRowsLiveOnlyInResultsFile()
{
    TestEnv env;
    clsKeywords list;
    list.setAccountName("Acme");
    list.setEngine("Google (UK)");
    list.Add("shoes");
    list.Add("boots");
    parsePageOne(list, "shoes", {2, 5, 9});
    QCOMPARE(texts(list), QStringList({"shoes", "boots", "shoes(1)", "shoes(2)"}));
    QVERIFY(list.Find("shoes(2)")->IsExtraHit());
    QCOMPARE(list.Find("shoes(2)")->CurPos(), QStringLiteral("9"));
    QVERIFY(list.SaveKeywords());
    QVERIFY(list.SaveKeywordResults());

    const QString folder = env.path("Projects/Acme/");
    QCOMPARE(TestEnv::readFile(folder + "Keywords.dat"), QByteArray("shoes;-1\r\nboots;-1\r\n\r\n"));
    const QByteArray results = TestEnv::readFile(folder + "Google UK.dat");
    QVERIFY(results.startsWith("shoes;1000;2;1;;2+;http://mine.example/2;done\r\nboots;;;;;;;\r\n"));
    QVERIFY(results.contains("\r\nshoes(2);;9;1;;;http://mine.example/9;"));
    QVERIFY(results.endsWith("\r\n\r\n"));

    clsKeywords again;
    again.setAccountName("Acme");
    again.setEngine("Google (UK)");
    again.LoadKeywords();
    QCOMPARE(texts(again), QStringList({"shoes", "boots"}));
    again.FillKeywordsLookupValue();
    QCOMPARE(texts(again), QStringList({"shoes", "boots", "shoes(1)", "shoes(2)"}));
    QVERIFY(again.Find("shoes(1)")->IsExtraHit());
    QCOMPARE(again.Find("shoes(1)")->CurPos(), QStringLiteral("5"));
    QCOMPARE(again.Find("shoes")->Change(), QStringLiteral("2+"));
    // Saving the reloaded list writes the same two files.
    QVERIFY(again.SaveKeywords());
    QVERIFY(again.SaveKeywordResults());
    QCOMPARE(TestEnv::readFile(folder + "Keywords.dat"), QByteArray("shoes;-1\r\nboots;-1\r\n\r\n"));
    QCOMPARE(TestEnv::readFile(folder + "Google UK.dat"), results);
}

void TestKeywords::newLookupDropsOldExtraHits()
{
    TestEnv env;
    clsKeywords list;
    list.setAccountName("Acme");
    list.setEngine("Bing");
    list.Add("shoes");
    list.Add("boots");
    parsePageOne(list, "shoes", {2, 5, 9});
    parsePageOne(list, "boots", {1, 3});
    QVERIFY(list.SaveKeywords());
    QVERIFY(list.SaveKeywordResults());

    clsKeywords loaded;
    loaded.setAccountName("Acme");
    loaded.setEngine("Bing");
    loaded.LoadKeywords();
    loaded.FillKeywordsLookupValue();
    QCOMPARE(loaded.Count(), 5);
    // The next lookup finds shoes once only: its old further matches must not stay.
    parsePageOne(loaded, "SHOES", {4});
    QCOMPARE(texts(loaded), QStringList({"shoes", "boots", "boots(1)"}));
    QCOMPARE(loaded.Find("shoes")->Change(), QStringLiteral("-2"));
    parsePageOne(loaded, "boots", {1, 6});
    QCOMPARE(texts(loaded), QStringList({"shoes", "boots", "boots(1)"}));
    QCOMPARE(loaded.Find("boots(1)")->CurPos(), QStringLiteral("6"));
}

void TestKeywords::userKeywordsWithParenthesesAreSaved()
{
    TestEnv env;
    clsKeywords list;
    list.setAccountName("Acme");
    list.setEngine("Bing");
    QVERIFY(list.Add("windows (xp)"));
    QVERIFY(list.Add("iphone (3)"));
    QVERIFY(list.Add("kw(12)"));
    parsePageOne(list, "iphone (3)", {1, 2});
    QCOMPARE(texts(list), QStringList({"windows (xp)", "iphone (3)", "kw(12)", "iphone (3)(1)"}));
    QVERIFY(list.SaveKeywords());
    QVERIFY(list.SaveKeywordResults());

    clsKeywords loaded;
    loaded.setAccountName("Acme");
    loaded.setEngine("Bing");
    loaded.LoadKeywords();
    loaded.FillKeywordsLookupValue();
    QCOMPARE(texts(loaded), QStringList({"windows (xp)", "iphone (3)", "kw(12)", "iphone (3)(1)"}));
    QVERIFY(!loaded.Find("iphone (3)")->IsExtraHit());
    QVERIFY(!loaded.Find("kw(12)")->IsExtraHit());
    QCOMPARE(loaded.Find("iphone (3)")->CurPos(), QStringLiteral("1"));
    QVERIFY(loaded.Find("iphone (3)(1)")->IsExtraHit());
}

void TestKeywords::keywordListFileFormat()
{
    TestEnv env;
    clsKeywords list;
    list.setAccountName("Acme");
    list.Add("a");
    list.Add("b");
    list.Find("b")->setOptimize(false);
    QVERIFY(list.SaveKeywords());
    QCOMPARE(TestEnv::readFile(env.path("Projects/Acme/Keywords.dat")), QByteArray("a;-1\r\nb;0\r\n\r\n"));

    clsKeywords empty;
    QVERIFY(!empty.SaveKeywords()); // no project: refused, not written to Projects itself
    QVERIFY(env.log().contains("clsKeywords_SaveKeywordsBad file name"));
    QVERIFY(!QFileInfo::exists(env.path("Projects/Keywords.dat")));
    QVERIFY(!empty.SaveKeywordResults());
}

void TestKeywords::loadSkipsBadLinesOnly()
{
    TestEnv env;
    TestEnv::writeFile(env.path("Projects/Acme/Keywords.dat"), "  first one ;-1\r\n"
                                                               "a;b;0\r\n"
                                                               "no separator\r\n"
                                                               "flag;maybe\r\n"
                                                               "FIRST ONE;0\r\n"
                                                               "\r\n"
                                                               "last;0\n"
                                                               "\r\n");
    clsKeywords list;
    list.setAccountName("Acme");
    list.Add("kept only without a file");
    list.LoadKeywords();
    QCOMPARE(texts(list), QStringList({"first one", "a;b", "last"}));
    QVERIFY(list.Find("first one")->Optimize());
    QVERIFY(!list.Find("a;b")->Optimize());
    const QString log = env.log();
    QCOMPARE(log.count("frmAutoBidetting_LoadKeywords error : Type mismatch"), 2);
    QCOMPARE(log.count("frmAutoBidetting_LoadKeywords error : This key is already associated"), 1);

    // Without a file the list keeps what it holds, and the folders are made.
    clsKeywords other;
    other.setAccountName("Fresh");
    other.Add("x");
    other.LoadKeywords();
    QCOMPARE(texts(other), QStringList({"x"}));
    QVERIFY(QFileInfo(env.path("Projects/Fresh")).isDir());
}

void TestKeywords::resultsFileFieldsNeverShift()
{
    TestEnv env;
    clsKeywords list;
    list.setAccountName("Acme");
    list.setEngine("Bing");
    list.Add("kw");
    list.UpdateObject("kw", "Count", "about 1;000\r\nresults");
    list.UpdateObject("kw", "CurPos", "3");
    list.UpdateObject("kw", "URL", "http://x.example/a;b");
    list.UpdateObject("kw", "Status", "Failed");
    QVERIFY(list.SaveKeywordResults());
    QCOMPARE(TestEnv::readFile(env.path("Projects/Acme/Bing.dat")),
             QByteArray("kw;about 1 000  results;3;;;3+;http://x.example/a b;Failed\r\n\r\n"));
    clsKeywords loaded;
    loaded.setAccountName("Acme");
    loaded.setEngine("Bing");
    loaded.Add("kw");
    loaded.FillKeywordsLookupValue();
    QCOMPARE(loaded.Find("kw")->Status(), QStringLiteral("Failed"));
    QCOMPARE(loaded.Find("kw")->URL(), QStringLiteral("http://x.example/a b"));
}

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
    clsKeywords list;
    list.setAccountName("Acme");
    list.setEngine("Bing");
    list.Add("kw");
    list.Add("seven");
    list.FillKeywordsLookupValue();
    QCOMPARE(texts(list), QStringList({"kw", "seven", "KW(1)"}));
    QCOMPARE(list.Find("kw")->Count(), QStringLiteral("10"));
    QVERIFY(list.Find("seven")->Count().isEmpty());
    QCOMPARE(list.Find("kw(1)")->CurPos(), QStringLiteral("4"));
    QCOMPARE(list.Find("kw(1)")->Status(), QStringLiteral("s"));

    clsKeywords empty;
    empty.setAccountName("Acme");
    empty.setEngine("Bing");
    empty.FillKeywordsLookupValue();
    QCOMPARE(empty.Count(), 0);
}

void TestKeywords::engineFileStem_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stem");
    QTest::newRow("plain") << "Google"
                           << "Google";
    QTest::newRow("all four") << "Ask.com (UK), beta"
                              << "Askcom UK beta";
    QTest::newRow("only removed characters") << "(.,)"
                                             << "";
}

void TestKeywords::engineFileStem()
{
    QFETCH(QString, engine);
    QFETCH(QString, stem);
    QCOMPARE(clsKeywords::EngineFileStem(engine), stem);
}

void TestKeywords::resultsFileNeverOverwritesProjectFiles()
{
    TestEnv env;
    // Two engines whose names differ only in the removed characters share one file.
    QCOMPARE(clsKeywords::ResultsFile("Acme", "Yahoo (UK)."), clsKeywords::ResultsFile("Acme", "Yahoo UK"));
    QCOMPARE(QFileInfo(clsKeywords::ResultsFile("Acme", "Yahoo (UK).")).fileName(),
             QStringLiteral("Yahoo UK.dat"));
    const QString projectFile = clsAccount::ProjectSettingsFile("Google");
    QVERIFY(clsKeywords::ResultsFile("Google", "Google.") != projectFile);
    QVERIFY(clsKeywords::ResultsFile("Acme", "Keywords") != clsKeywords::KeywordListFile("Acme"));
    QVERIFY(clsKeywords::ResultsFile("Acme", "(.)").isEmpty());

    clsKeywords list;
    list.setAccountName("Acme");
    list.setEngine("...");
    list.Add("kw");
    QVERIFY(!list.SaveKeywordResults());
    QVERIFY(env.log().contains("clsKeywords_SaveKeywordResultsBad file name"));
}

void TestKeywords::projectNamesStayInsideProjects()
{
    TestEnv env;
    const QString projects = QDir(env.dataRoot()).filePath("Projects");
    for (const QString& name : {QStringLiteral("../outside"), QStringLiteral(".."), QStringLiteral("a/b"),
                                QStringLiteral("C:\\x")}) {
        const QString file = clsKeywords::KeywordListFile(name);
        QVERIFY2(!file.isEmpty(), qPrintable(name));
        QCOMPARE(QFileInfo(QFileInfo(file).absolutePath()).absolutePath(), projects);
        clsKeywords list;
        list.setAccountName(name);
        list.Add("kw");
        QVERIFY(list.SaveKeywords());
        QVERIFY(QFileInfo::exists(file));
    }
    QVERIFY(!QFileInfo::exists(env.path("outside")));
}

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
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("empty") << "" << false;
}

void TestKeywords::validKeywords()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(clsKeywords::IsValidKeyword(text), valid);
    clsKeywords list;
    QCOMPARE(list.Add(text), valid);
}

QTEST_GUILESS_MAIN(TestKeywords)
#include "tst_keywords.moc"
