/*
 * Tests how clsAccount saves and loads project settings. fullAccount builds an account with every
 * field set. SaveSettings writes it to Projects/<name>/<name>.dat under the TestEnv data root, and
 * loaded reads it back through GetSettings so each test can compare both bytes and properties. The
 * file is INI-like text with [Schedler], [URL] and [Engine] sections, CRLF line ends and English
 * month names in its dates. Every slot makes its own TestEnv before touching files. main runs
 * either the test slots or, when an environment variable is set, only the German child session.
 */
#include "foundation/clsAccount.h"
#include "foundation/clsKeywords.h"
#include "platform/Clock.h"
#include "platform/VbError.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTest>

using testsupport::TestEnv;

namespace {

// The exact bytes SaveSettings must write for fullAccount. Keys the account never sets,
// ExcludeUnRanking and EngineSummary, still appear as False. Each address carries its competitor
// flag after a bar, and each list ends with its count key.
const QByteArray kFullProject = "[Schedler]\r\n"
                                "SchedlerEnable=True\r\n"
                                "Frequency=2\r\n"
                                "LastLookup=March,05 2003\r\n"
                                "StartDate=January,31 2003\r\n"
                                "NextLookup=December,12 2003\r\n"
                                "SentReport=True\r\n"
                                "ExcludeUnRanking=False\r\n"
                                "KeywordSummary=True\r\n"
                                "EngineSummary=False\r\n"
                                "Reportformat=1\r\n"
                                "ReportTo=boss@example.com\r\n"
                                "Subject=Weekly ranks\r\n"
                                "CC=me@example.com\r\n"
                                "NumLink=30\r\n"
                                "RankingDetail=True\r\n"
                                "[URL]\r\n"
                                "1=www.mine.example|False\r\n"
                                "2=rival.example|True\r\n"
                                "NumURL=2\r\n"
                                "[Engine]\r\n"
                                "1=Google\r\n"
                                "2=Yahoo (UK)\r\n"
                                "NumEngine=2\r\n";

// Sets every property that kFullProject records. A value changed here without the same change in
// that constant breaks the byte comparisons in two tests.
clsAccount fullAccount(const QString& name)
{
    clsAccount a;
    a.setAccountName(name);
    a.setSchedulerEnable(true);
    a.setFrequency(2);
    a.setLastLookup(QDate(2003, 3, 5));
    a.setStartDate(QDate(2003, 1, 31));
    a.setNextLookup(QDate(2003, 12, 12));
    a.setSentReport(true);
    a.setKeywordSummaryReport(true);
    a.setReportFormat(1);
    a.setReportTo("boss@example.com");
    a.setSubject("Weekly ranks");
    a.setCC("me@example.com");
    a.setLinksNum(30);
    a.setRankingDetailReport("True");
    clsURL mine, rival;
    mine.setURL("www.mine.example");
    rival.setURL("rival.example");
    rival.setIsCompetitor(true);
    a.setURL(clsAccount::URLList{mine, rival});
    // Each engine is added with the same text as both key and item, so the key doubles as the name
    // written to the file.
    Collection engines;
    engines.add("Google", "Google");
    engines.add("Yahoo (UK)", "Yahoo (UK)");
    a.setEngine(engines);
    return a;
}

// Where an account keeps its settings, for example "Acme" gives Projects/Acme/Acme.dat under the
// test's data root.
QString projectFile(const TestEnv& env, const QString& name)
{
    return env.path("Projects/" + name + "/" + name + ".dat");
}

// Reads into a fresh account, so a check sees only what GetSettings took from the file and nothing
// left over from the object that saved it.
clsAccount loaded(const QString& name)
{
    clsAccount a;
    a.setAccountName(name);
    a.GetSettings();
    return a;
}

// Gives one string per address, with "|c" added for competitors. An account with no list yields an
// empty result instead of dereferencing a null list.
QStringList urlTexts(const clsAccount& a)
{
    QStringList out;
    if (a.URL()) {
        for (const clsURL& u : *a.URL())
            out << u.URL() + (u.IsCompetitor() ? "|c" : "");
    }
    return out;
}

// Test view that records each row as key=text:icon. It throws the platform errors on request so
// that PopulateAccountURLs can be driven down its error paths.
struct FakeListView : URLListView
{
    void clearItems() override
    {
        if (failClear)
            throw platform::VbError(platform::err::ObjectNotSet);
        rows.clear();
    }
    void addItem(const QString& key, const QString& text, const QString& icon) override
    {
        if (key == failKey)
            throw platform::VbError(platform::err::DuplicateKey);
        rows << key + "=" + text + ":" + icon;
    }
    // Starts non-empty so a test can tell whether clearItems ran.
    QStringList rows{"old row"};
    bool failClear = false;
    QString failKey;
};

// Run as a child process under the German language: saves project "Acme" and checks that
// a file written with German month names reads. Exit code 0 when all held.
int germanSession()
{
    // Exit code 2 tells the parent that the German locale did not take, which keeps it apart from
    // 3 for a misread date.
    if (QLocale::system().language() != QLocale::German)
        return 2;
    clsAccount a = fullAccount("Acme");
    // The parent later compares these bytes with kFullProject, so a save under German must still
    // write English month names.
    a.SaveSettings();
    TestEnv::writeFile(QFileInfo(clsAccount::ProjectSettingsFile("Alt")).absoluteFilePath(),
                       "[Schedler]\r\nSchedlerEnable=False\r\nLastLookup=März,05 2003\r\n"
                       "StartDate=Dezember,31 2002\r\nNextLookup=Mai,01 2003\r\n");
    const clsAccount alt = loaded("Alt");
    if (alt.LastLookup() != QDate(2003, 3, 5) || alt.StartDate() != QDate(2002, 12, 31) ||
        alt.NextLookup() != QDate(2003, 5, 1))
        return 3;
    return 0;
}

} // namespace

class TestAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripByteForByte();
    void germanSessionFileReadsUnderEnglish();
    void schedulerSteps_data();
    void schedulerSteps();
    void missingDatesFallBack();
    void booleanValues_data();
    void booleanValues();
    void badAddressAndEngineLinesSkipped();
    void shorterListsLeaveOldKeysUnread();
    void missingFileAndMissingLists();
    void deleteKeepsFolder();
    void projectNamedKeywords();
    void populateAddressList();
};

// Saves, compares the bytes, loads and checks every property. It then saves the loaded account
// again, proving that load followed by save reproduces the same file.
void TestAccount::roundTripByteForByte()
{
    TestEnv env;
    QVERIFY(fullAccount("Acme").SaveSettings());
    const QString file = projectFile(env, "Acme");
    QCOMPARE(TestEnv::readFile(file), kFullProject);

    clsAccount a = loaded("Acme");
    QCOMPARE(a.LastLookup(), QDate(2003, 3, 5));
    QCOMPARE(a.StartDate(), QDate(2003, 1, 31));
    QCOMPARE(a.NextLookup(), QDate(2003, 12, 12));
    QVERIFY(a.SchedulerEnable() && a.SentReport() && a.KeywordSummaryReport());
    QVERIFY(!a.EngineSummaryReport() && !a.ExcludeUnRanking());
    QCOMPARE(a.Frequency(), 2);
    QCOMPARE(a.LinksNum(), 30);
    QCOMPARE(a.RankingDetailReport(), QStringLiteral("True"));
    QCOMPARE(urlTexts(a), QStringList({"www.mine.example", "rival.example|c"}));
    QCOMPARE(a.Engine()->items(), QStringList({"Google", "Yahoo (UK)"}));

    // Deleting the file first makes the second save write from nothing rather than leave the
    // earlier bytes in place.
    QVERIFY(QFile::remove(file));
    QVERIFY(a.SaveSettings());
    QCOMPARE(TestEnv::readFile(file), kFullProject);

    // The choice of the ranking details report survives a restart; an old file reads False.
    a.setRankingDetailReport("false");
    QVERIFY(a.SaveSettings());
    QCOMPARE(loaded("Acme").RankingDetailReport(), QStringLiteral("False"));
    TestEnv::writeFile(projectFile(env, "Old"), "[Schedler]\r\nSchedlerEnable=True\r\n");
    QCOMPARE(loaded("Old").RankingDetailReport(), QStringLiteral("False"));
}

// Runs this same executable as a child with a German LC_ALL and the session flag. The environment
// passes on, so the child writes Acme into this test's data root. The English parent then checks
// the child's file byte for byte and reads its dates.
void TestAccount::germanSessionFileReadsUnderEnglish()
{
    TestEnv env;
    QCOMPARE(QLocale::system().language(), QLocale::English);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "de_DE.UTF-8");
    environment.insert("ZO_TEST_GERMAN_SESSION", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    // The child gets 20 seconds. A timeout fails here before the exit code is read.
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);

    const QByteArray bytes = TestEnv::readFile(projectFile(env, "Acme"));
    QCOMPARE(bytes, kFullProject);
    const clsAccount a = loaded("Acme");
    QCOMPARE(a.LastLookup(), QDate(2003, 3, 5));
    QCOMPARE(a.StartDate(), QDate(2003, 1, 31));
    QCOMPARE(a.NextLookup(), QDate(2003, 12, 12));
}

// Frequency 0 steps a week, 1 two weeks, 2 a month and 3 a quarter. Month steps clamp to the last
// day of a shorter month: 31 January 2003 gives 28 February, and 30 November 2003 plus a quarter
// gives 29 February 2004. Any other code falls back to a week and logs an invalid property value.
void TestAccount::schedulerSteps_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("next");
    QTest::addColumn<bool>("logged");
    QTest::newRow("week") << 0 << QDate(2003, 12, 29) << QDate(2004, 1, 5) << false;
    QTest::newRow("two weeks") << 1 << QDate(2003, 2, 20) << QDate(2003, 3, 6) << false;
    QTest::newRow("month from 31 January") << 2 << QDate(2003, 1, 31) << QDate(2003, 2, 28) << false;
    QTest::newRow("month in a leap year") << 2 << QDate(2004, 1, 31) << QDate(2004, 2, 29) << false;
    QTest::newRow("month from 31 August") << 2 << QDate(2003, 8, 31) << QDate(2003, 9, 30) << false;
    QTest::newRow("quarter from 15 November") << 3 << QDate(2003, 11, 15) << QDate(2004, 2, 15) << false;
    QTest::newRow("quarter from 30 November") << 3 << QDate(2003, 11, 30) << QDate(2004, 2, 29) << false;
    QTest::newRow("unknown steps weekly") << 7 << QDate(2003, 3, 5) << QDate(2003, 3, 12) << true;
    QTest::newRow("negative steps weekly") << -1 << QDate(2003, 3, 5) << QDate(2003, 3, 12) << true;
}

// Frequency reaches the account only through the file. SetNextLoopUpDate both sets NextLookup and
// saves it, which the second fresh load shows.
void TestAccount::schedulerSteps()
{
    QFETCH(int, frequency);
    QFETCH(QDate, from);
    QFETCH(QDate, next);
    QFETCH(bool, logged);
    TestEnv env;
    TestEnv::writeFile(projectFile(env, "Acme"), "[Schedler]\r\nSchedlerEnable=True\r\nFrequency=" +
                                                     QByteArray::number(frequency) + "\r\n");
    clsAccount a = loaded("Acme");
    QCOMPARE(a.Frequency(), frequency);
    a.SetNextLoopUpDate(from);
    QCOMPARE(a.NextLookup(), next);
    QCOMPARE(loaded("Acme").NextLookup(), next);
    QCOMPARE(env.log().contains("clsAccount_SetNextLoopUpDate error: Invalid property value"), logged);
}

// With the clock fixed at 5 March 2003, the unreadable LastLookup and the empty StartDate both
// fall back to today. The missing NextLookup is derived with frequency 1, two weeks, giving 19
// March, and that derived date is written back into the file.
void TestAccount::missingDatesFallBack()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(QDate(2003, 3, 5), QTime(9, 0)));
    TestEnv::writeFile(projectFile(env, "Acme"), "[Schedler]\r\nSchedlerEnable=False\r\nFrequency=1\r\n"
                                                 "LastLookup=Smarch,05 2003\r\nStartDate=\r\n");
    const clsAccount a = loaded("Acme");
    QCOMPARE(a.LastLookup(), QDate(2003, 3, 5));
    QCOMPARE(a.StartDate(), QDate(2003, 3, 5));
    QCOMPARE(a.NextLookup(), QDate(2003, 3, 19));
    QVERIFY(TestEnv::readFile(projectFile(env, "Acme")).contains("\r\nNextLookup=March,19 2003\r\n"));
}

// For SentReport only "True" in any case and "-1" count as true. For SchedlerEnable "1" is also
// on, so the two keys are read differently. Text that is no Boolean reads false and logs a type
// mismatch.
void TestAccount::booleanValues_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("scheduler");
    QTest::addColumn<bool>("sentReport");
    QTest::addColumn<bool>("logged");
    QTest::newRow("True") << QByteArray("True") << true << true << false;
    QTest::newRow("lower case") << QByteArray("true") << true << true << false;
    QTest::newRow("-1") << QByteArray("-1") << true << true << false;
    QTest::newRow("1") << QByteArray("1") << true << false << false;
    QTest::newRow("0") << QByteArray("0") << false << false << false;
    QTest::newRow("no Boolean") << QByteArray("yes") << false << false << true;
    QTest::newRow("empty") << QByteArray("") << false << false << true;
}

// The file carries NumLink and one address after the two switches, so a bad switch must not stop
// the rest being read.
void TestAccount::booleanValues()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, scheduler);
    QFETCH(bool, sentReport);
    QFETCH(bool, logged);
    TestEnv env;
    TestEnv::writeFile(projectFile(env, "Acme"),
                       "[Schedler]\r\nSchedlerEnable=" + stored + "\r\nSentReport=" + stored +
                           "\r\nNumLink=25\r\n[URL]\r\n1=a.example|False\r\nNumURL=1\r\n");
    const clsAccount a = loaded("Acme");
    QCOMPARE(a.SchedulerEnable(), scheduler);
    QCOMPARE(a.SentReport(), sentReport);
    // A bad switch costs nothing else.
    QCOMPARE(a.LinksNum(), 25);
    QCOMPARE(urlTexts(a), QStringList({"a.example"}));
    QCOMPARE(env.log().contains("clsAccount_GetSettings error: Type mismatch"), logged);
}

// Entries are dropped if they have no bar, a flag that is no Boolean, an address repeating an
// earlier one in another letter case, or an empty value. Each drop is logged, and a lower-case
// "false" is still a valid flag. Engine names collide regardless of letter case too, so the second
// spelling of the first engine is dropped as a duplicate key.
void TestAccount::badAddressAndEngineLinesSkipped()
{
    TestEnv env;
    TestEnv::writeFile(projectFile(env, "Acme"),
                       "[Schedler]\r\nSchedlerEnable=True\r\n"
                       "[URL]\r\n1=first.example|True\r\n2=no-bar.example\r\n"
                       "3=bad.example|maybe\r\n4=FIRST.example|False\r\n5=\r\n"
                       "6=last.example|false\r\nNumURL=6\r\n"
                       "[Engine]\r\n1=Google\r\n2=google\r\n3=Bing\r\nNumEngine=3\r\n");
    const clsAccount a = loaded("Acme");
    QCOMPARE(urlTexts(a), QStringList({"first.example|c", "last.example"}));
    QCOMPARE(a.Engine()->items(), QStringList({"Google", "Bing"}));
    const QString log = env.log();
    QVERIFY(log.contains("clsAccount_LoadURLs error: Invalid procedure call or argument"));
    QVERIFY(log.contains("clsAccount_LoadURLs error: Type mismatch"));
    QVERIFY(log.contains("clsAccount_LoadURLs error: This key is already associated"));
    QVERIFY(log.contains("clsAccount_LoadEngines error: This key is already associated"));
}

// Saving three addresses and then two leaves key 3 behind in the file. Loading stops at NumURL, so
// the stale entry is never read. The byte check also shows that the second save renumbers from 1.
void TestAccount::shorterListsLeaveOldKeysUnread()
{
    TestEnv env;
    clsAccount a = fullAccount("Acme");
    clsURL third;
    third.setURL("third.example");
    auto urls = *a.URL();
    urls.append(third);
    a.setURL(urls);
    QVERIFY(a.SaveSettings());
    urls.removeFirst();
    a.setURL(urls);
    QVERIFY(a.SaveSettings());
    const QByteArray bytes = TestEnv::readFile(projectFile(env, "Acme"));
    QVERIFY(bytes.contains(
        "1=rival.example|True\r\n2=third.example|False\r\n3=third.example|False\r\nNumURL=2\r\n"));
    QCOMPARE(urlTexts(loaded("Acme")), QStringList({"rival.example|c", "third.example"}));

    // A count far above the stored keys reads what is there, at once.
    TestEnv::writeFile(projectFile(env, "Big"), "[Schedler]\r\nSchedlerEnable=True\r\n"
                                                "[URL]\r\n2=b.example|False\r\n1=a.example|True\r\n"
                                                "NumURL=2000000000\r\n");
    // The five-second bound shows loading does not step through every index up to the count. The
    // keys stand out of order in the file, yet they come back in index order.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(urlTexts(loaded("Big")), QStringList({"a.example|c", "b.example"}));
    QVERIFY(timer.elapsed() < 5000);
}

// For a project with no file, GetSettings leaves values already set untouched, both list loads
// return false, and reading creates no folder.
void TestAccount::missingFileAndMissingLists()
{
    TestEnv env;
    clsAccount a;
    a.setAccountName("Nowhere");
    a.setLinksNum(9);
    a.GetSettings();
    QCOMPARE(a.LinksNum(), 9);
    QVERIFY(!a.LoadURLs());
    QVERIFY(!a.LoadEngines());
    QVERIFY(!QFileInfo::exists(env.path("Projects/Nowhere")));

    // Saving without address or engine lists writes the rest and logs the two.
    QVERIFY(!a.SaveSettings());
    QVERIFY(env.log().contains("clsAccount_SaveURLs error: Object variable or With block variable not set"));
    QVERIFY(
        env.log().contains("clsAccount_SaveEngine error: Object variable or With block variable not set"));
    // LinksNum reads back, so the other settings were written even though SaveSettings returned
    // false.
    QCOMPARE(loaded("Nowhere").LinksNum(), 9);

    // An account without a name throws BadFileName instead of writing a file named ".dat".
    clsAccount unnamed;
    bool refused = false;
    try {
        unnamed.SaveSettings();
    } catch (const platform::VbError& e) {
        refused = e.number() == platform::err::BadFileName;
    }
    QVERIFY(refused);
    QVERIFY(!QFileInfo::exists(env.path("Projects/.dat")));
}

// DeleteFile removes only the settings file. The keyword file in the same folder stays.
void TestAccount::deleteKeepsFolder()
{
    TestEnv env;
    QVERIFY(fullAccount("Acme").SaveSettings());
    clsKeywords keywords;
    keywords.setAccountName("Acme");
    keywords.Add("kw");
    QVERIFY(keywords.SaveKeywords());
    clsAccount a;
    a.setAccountName("Acme");
    a.DeleteFile();
    QVERIFY(!QFileInfo::exists(projectFile(env, "Acme")));
    QVERIFY(QFileInfo::exists(env.path("Projects/Acme/Keywords.dat")));
    a.DeleteFile(); // nothing left to delete is no error
}

// A project named "keywords" puts keywords.dat and Keywords.dat in one folder, names that differ
// only in letter case. Both must survive and read back on their own.
void TestAccount::projectNamedKeywords()
{
    TestEnv env;
    QVERIFY(fullAccount("keywords").SaveSettings());
    clsKeywords list;
    list.setAccountName("keywords");
    list.Add("kw");
    QVERIFY(list.SaveKeywords());
    QCOMPARE(loaded("keywords").LinksNum(), 30);
    list.LoadKeywords();
    QCOMPARE(list.Count(), 1);
}

// When addItem throws for one key, only that row is missing and the next is still added. The
// second call clears the old rows before filling, and the icon follows the competitor flag. When
// clearItems throws, the rows stay as they were and the error is logged.
void TestAccount::populateAddressList()
{
    TestEnv env;
    clsAccount a = fullAccount("Acme");
    FakeListView view;
    view.failKey = "www.mine.example";
    a.PopulateAccountURLs(view);
    QCOMPARE(view.rows, QStringList({"rival.example=rival.example:Competitor"}));
    view.failKey.clear();
    a.PopulateAccountURLs(view);
    QCOMPARE(view.rows, QStringList({"www.mine.example=www.mine.example:Normal",
                                     "rival.example=rival.example:Competitor"}));
    view.failClear = true;
    a.PopulateAccountURLs(view);
    QCOMPARE(view.rows.size(), 2);
    QVERIFY(env.log().contains("PopulateAccountURLs_Error: Object variable"));
}

int main(int argc, char** argv)
{
    // With the session variable set, the binary runs only germanSession and returns its code; no
    // test slot runs.
    if (qEnvironmentVariableIsSet("ZO_TEST_GERMAN_SESSION")) {
        QCoreApplication app(argc, argv);
        return germanSession();
    }
    // The tests run under English whatever the machine's language is.
    qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    TestAccount test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_account.moc"
