#include "foundation/DamagedProjectFiles.h"
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using testsupport::TestEnv;

namespace {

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

// A literal's bytes, NULs included.
template <qsizetype N> QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

Project fullProject(const QString& name)
{
    Project a;
    a.setName(name);
    a.setSchedulerEnabled(true);
    a.setFrequency(2);
    a.setLastLookup(QDate(2003, 3, 5));
    a.setStartDate(QDate(2003, 1, 31));
    a.setNextLookup(QDate(2003, 12, 12));
    a.setSendReport(true);
    a.setKeywordSummaryReport(true);
    a.setReportFormat(1);
    a.setReportTo("boss@example.com");
    a.setSubject("Weekly ranks");
    a.setCc("me@example.com");
    a.setLinksLimit(30);
    a.setRankingDetailReport("True");
    TrackedAddress mine, rival;
    mine.setUrl("www.mine.example");
    rival.setUrl("rival.example");
    rival.setCompetitor(true);
    a.setAddresses(Project::AddressList{mine, rival});
    a.setEngines(QStringList{"Google", "Yahoo (UK)"});
    return a;
}

QString projectFile(const TestEnv& env, const QString& name)
{
    return env.path("Projects/" + name + "/" + name + ".dat");
}

Project loaded(const QString& name)
{
    Project a;
    a.setName(name);
    a.load();
    return a;
}

QStringList urlTexts(const Project& a)
{
    QStringList out;
    if (a.addresses()) {
        for (const TrackedAddress& u : *a.addresses())
            out << u.url() + (u.isCompetitor() ? "|c" : "");
    }
    return out;
}

struct FakeListView : AddressListView
{
    void clearItems() override
    {
        if (failClear)
            throw platform::AppError(platform::err::ObjectNotSet);
        rows.clear();
    }
    void addItem(const QString& key, const QString& text, const QString& icon) override
    {
        if (key == failKey)
            throw platform::AppError(platform::err::DuplicateKey);
        rows << key + "=" + text + ":" + icon;
    }
    QStringList rows{"old row"};
    bool failClear = false;
    QString failKey;
};

// Run as a child process under the German language: saves project "Acme" and checks that
// a file written with German month names reads. Exit code 0 when all held.
int germanSession()
{
    if (QLocale::system().language() != QLocale::German)
        return 2;
    Project a = fullProject("Acme");
    a.save();
    TestEnv::writeFile(QFileInfo(ProjectFiles::settingsFile("Alt")).absoluteFilePath(),
                       "[Schedler]\r\nSchedlerEnable=False\r\nLastLookup=März,05 2003\r\n"
                       "StartDate=Dezember,31 2002\r\nNextLookup=Mai,01 2003\r\n");
    const Project alt = loaded("Alt");
    if (alt.lastLookup() != QDate(2003, 3, 5) || alt.startDate() != QDate(2002, 12, 31) ||
        alt.nextLookup() != QDate(2003, 5, 1))
        return 3;
    return 0;
}

} // namespace

class TestProject : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyUnreadableBytesAreDamage_data();
    void onlyUnreadableBytesAreDamage();
    void damagedFileCopiedOnceAcrossNextDates();
    void damagedFileRewrittenAsRead_data();
    void damagedFileRewrittenAsRead();
    void roundTripByteForByte();
    void germanSessionFileReadsUnderEnglish();
    void schedulerSteps_data();
    void schedulerSteps();
    void missingDatesFallBack();
    void booleanValues_data();
    void booleanValues();
    void badAddressAndEngineLinesSkipped();
    void damagedFileNotCopiedIsNotWrittenOver();
    void controlCharactersRemovedAsSaved();
    void shorterListsLeaveOldKeysUnread();
    void valuesLoseControlCharacters_data();
    void valuesLoseControlCharacters();
    void missingFileAndMissingLists();
    void deleteKeepsFolder();
    void projectNamedKeywords();
    void longNames_data();
    void longNames();
    void failedSaveLeavesNoFolder();
    void populateAddressList();
};

void TestProject::roundTripByteForByte()
{
    TestEnv env;
    QVERIFY(fullProject("Acme").save());
    const QString file = projectFile(env, "Acme");
    QCOMPARE(TestEnv::readFile(file), kFullProject);

    Project a = loaded("Acme");
    QCOMPARE(a.lastLookup(), QDate(2003, 3, 5));
    QCOMPARE(a.startDate(), QDate(2003, 1, 31));
    QCOMPARE(a.nextLookup(), QDate(2003, 12, 12));
    QVERIFY(a.schedulerEnabled() && a.sendReport() && a.keywordSummaryReport());
    QVERIFY(!a.engineSummaryReport() && !a.excludeUnranked());
    QCOMPARE(a.frequency(), 2);
    QCOMPARE(a.linksLimit(), 30);
    QCOMPARE(a.rankingDetailReport(), QStringLiteral("True"));
    QCOMPARE(urlTexts(a), QStringList({"www.mine.example", "rival.example|c"}));
    QCOMPARE(*a.engines(), QStringList({"Google", "Yahoo (UK)"}));

    QVERIFY(QFile::remove(file));
    QVERIFY(a.save());
    QCOMPARE(TestEnv::readFile(file), kFullProject);

    // The choice of the ranking details report survives a restart; an old file reads False.
    a.setRankingDetailReport("false");
    QVERIFY(a.save());
    QCOMPARE(loaded("Acme").rankingDetailReport(), QStringLiteral("False"));
    TestEnv::writeFile(projectFile(env, "Old"), "[Schedler]\r\nSchedlerEnable=True\r\n");
    QCOMPARE(loaded("Old").rankingDetailReport(), QStringLiteral("False"));
}

void TestProject::germanSessionFileReadsUnderEnglish()
{
    TestEnv env;
    QCOMPARE(QLocale::system().language(), QLocale::English);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "de_DE.UTF-8");
    environment.insert("ZO_TEST_GERMAN_SESSION", "1");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitCode(), 0);

    const QByteArray bytes = TestEnv::readFile(projectFile(env, "Acme"));
    QCOMPARE(bytes, kFullProject);
    const Project a = loaded("Acme");
    QCOMPARE(a.lastLookup(), QDate(2003, 3, 5));
    QCOMPARE(a.startDate(), QDate(2003, 1, 31));
    QCOMPARE(a.nextLookup(), QDate(2003, 12, 12));
}

void TestProject::schedulerSteps_data()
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

void TestProject::schedulerSteps()
{
    QFETCH(int, frequency);
    QFETCH(QDate, from);
    QFETCH(QDate, next);
    QFETCH(bool, logged);
    TestEnv env;
    TestEnv::writeFile(projectFile(env, "Acme"), "[Schedler]\r\nSchedlerEnable=True\r\nFrequency=" +
                                                     QByteArray::number(frequency) + "\r\n");
    Project a = loaded("Acme");
    QCOMPARE(a.frequency(), frequency);
    QVERIFY(a.setNextLookupFrom(from));
    QCOMPARE(a.nextLookup(), next);
    QCOMPARE(loaded("Acme").nextLookup(), next);
    QCOMPARE(env.log().contains("clsAccount_SetNextLoopUpDate error: Invalid property value"), logged);
}

void TestProject::missingDatesFallBack()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(QDate(2003, 3, 5), QTime(9, 0)));
    TestEnv::writeFile(projectFile(env, "Acme"), "[Schedler]\r\nSchedlerEnable=False\r\nFrequency=1\r\n"
                                                 "LastLookup=Smarch,05 2003\r\nStartDate=\r\n");
    const Project a = loaded("Acme");
    QCOMPARE(a.lastLookup(), QDate(2003, 3, 5));
    QCOMPARE(a.startDate(), QDate(2003, 3, 5));
    QCOMPARE(a.nextLookup(), QDate(2003, 3, 19));
    QVERIFY(TestEnv::readFile(projectFile(env, "Acme")).contains("\r\nNextLookup=March,19 2003\r\n"));
}

void TestProject::booleanValues_data()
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

void TestProject::booleanValues()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, scheduler);
    QFETCH(bool, sentReport);
    QFETCH(bool, logged);
    TestEnv env;
    TestEnv::writeFile(projectFile(env, "Acme"),
                       "[Schedler]\r\nSchedlerEnable=" + stored + "\r\nSentReport=" + stored +
                           "\r\nNumLink=25\r\n[URL]\r\n1=a.example|False\r\nNumURL=1\r\n");
    const Project a = loaded("Acme");
    QCOMPARE(a.schedulerEnabled(), scheduler);
    QCOMPARE(a.sendReport(), sentReport);
    // A bad switch costs nothing else.
    QCOMPARE(a.linksLimit(), 25);
    QCOMPARE(urlTexts(a), QStringList({"a.example"}));
    QCOMPARE(env.log().contains("clsAccount_GetSettings error: Type mismatch"), logged);
}

void TestProject::badAddressAndEngineLinesSkipped()
{
    TestEnv env;
    TestEnv::writeFile(projectFile(env, "Acme"),
                       "[Schedler]\r\nSchedlerEnable=True\r\n"
                       "[URL]\r\n1=first.example|True\r\n2=no-bar.example\r\n"
                       "3=bad.example|maybe\r\n4=FIRST.example|False\r\n5=\r\n"
                       "6=last.example|false\r\nNumURL=6\r\n"
                       "[Engine]\r\n1=Google\r\n2=google\r\n3=Bing\r\nNumEngine=3\r\n");
    const Project a = loaded("Acme");
    QCOMPARE(urlTexts(a), QStringList({"first.example|c", "last.example"}));
    QCOMPARE(*a.engines(), QStringList({"Google", "Bing"}));
    const QString log = env.log();
    QVERIFY(log.contains("clsAccount_LoadURLs error: Invalid procedure call or argument"));
    QVERIFY(log.contains("clsAccount_LoadURLs error: Type mismatch"));
    QVERIFY(log.contains("clsAccount_LoadURLs error: This key is already associated"));
    QVERIFY(log.contains("clsAccount_LoadEngines error: This key is already associated"));
}

// A damaged project file that could not be copied is not written over by the project read
// from it; a load that can copy it lets the project save again.
void TestProject::damagedFileNotCopiedIsNotWrittenOver()
{
    TestEnv env;
    const QString file = projectFile(env, "Acme");
    // Larger than the size this process may write: it cannot be copied.
    const QByteArray damaged = "[Schedler]\r\nSchedlerEnable=True\r\nSubject=" + QByteArray(64 * 1024, 'x') +
                               "\r\n[URL]\r\n1=a.example\r\n2=b.example|False\r\nNumURL=2\r\n";
    TestEnv::writeFile(file, damaged);
    Project a;
    a.setName("Acme");
    {
        testsupport::FileSizeLimit limit(32 * 1024);
        a.load();
    }
    QVERIFY(
        env.log().contains("clsAccount_GetSettings error: the project file " + file +
                           " could not be read whole, not read: key 1 in [URL]; it could not be copied to "
                           "keep it and is not written over\r\n"));
    // The next date it lacks is not written either.
    QVERIFY(a.nextLookup().isValid());
    QCOMPARE(urlTexts(a), QStringList{"b.example"});
    QVERIFY_THROWS_EXCEPTION(platform::AppError, a.save());
    QVERIFY_THROWS_EXCEPTION(platform::AppError, a.setNextLookupFrom(QDate(2026, 3, 1)));
    QCOMPARE(TestEnv::readFile(file), damaged);

    a.load();
    QVERIFY(a.save());
    QVERIFY(TestEnv::readFile(file) != damaged);
    QCOMPARE(QDir(env.path("Projects/Acme")).entryList({"Acme-damaged-*.dat"}, QDir::Files).size(), 1);
}

// A value holding control characters (a damaged file, kept as it was) loads without them, as
// the next save writes it, so that saving and loading again changes nothing more.
void TestProject::controlCharactersRemovedAsSaved()
{
    TestEnv env;
    TestEnv::writeFile(projectFile(env, "Acme"),
                       "[Schedler]\r\nSchedlerEnable=True\r\nSubject=\x01Weekly\x1b report\x7f\r\n"
                       "CC=a@b.example\tc@d.example\r\n[URL]\r\n1=a.example|False\r\nNumURL=1\r\n");
    Project a = loaded("Acme");
    QCOMPARE(a.subject(), QStringLiteral("Weekly report\x7f"));
    QCOMPARE(a.cc(), QStringLiteral("a@b.example\tc@d.example"));
    QVERIFY(a.save());
    QVERIFY(TestEnv::readFile(projectFile(env, "Acme")).contains("\r\nSubject=Weekly report\x7f\r\n"));
    QCOMPARE(loaded("Acme").subject(), a.subject());
}

void TestProject::shorterListsLeaveOldKeysUnread()
{
    TestEnv env;
    Project a = fullProject("Acme");
    TrackedAddress third;
    third.setUrl("third.example");
    auto urls = *a.addresses();
    urls.append(third);
    a.setAddresses(urls);
    QVERIFY(a.save());
    urls.removeFirst();
    a.setAddresses(urls);
    QVERIFY(a.save());
    const QByteArray bytes = TestEnv::readFile(projectFile(env, "Acme"));
    QVERIFY(bytes.contains(
        "1=rival.example|True\r\n2=third.example|False\r\n3=third.example|False\r\nNumURL=2\r\n"));
    QCOMPARE(urlTexts(loaded("Acme")), QStringList({"rival.example|c", "third.example"}));

    // A count far above the stored keys reads what is there, at once: sooner than the same
    // file with its true count is loaded ten thousand times (a loop up to the count would
    // take some hundred thousand times as long).
    const QByteArray head = "[Schedler]\r\nSchedlerEnable=True\r\n"
                            "[URL]\r\n2=b.example|False\r\n1=a.example|True\r\nNumURL=";
    TestEnv::writeFile(projectFile(env, "Big"), head + "2000000000\r\n");
    TestEnv::writeFile(projectFile(env, "True"), head + "2\r\n");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 10000; ++i)
        loaded("True");
    const qint64 reference = timer.nsecsElapsed();
    timer.restart();
    QCOMPARE(urlTexts(loaded("Big")), QStringList({"a.example|c", "b.example"}));
    QVERIFY2(timer.nsecsElapsed() < reference,
             qPrintable(QString("%1 ns, reference %2 ns").arg(timer.nsecsElapsed()).arg(reference)));
}

void TestProject::valuesLoseControlCharacters_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("blank before NUL") << QByteArray("Local \0POST", 11) << "Local POST";
    QTest::newRow("blank after NUL") << QByteArray("Local\0 POST", 11) << "Local POST";
    QTest::newRow("blanks around") << QByteArray("  padded \0 x ", 14) << "padded  x";
    QTest::newRow("NUL first") << QByteArray("\0hidden", 7) << "hidden";
    QTest::newRow("NUL and another control inside words") << raw("Shoes\x01 re\0port") << "Shoes report";
    QTest::newRow("a word after a NUL") << raw("\x01\0word\x1f") << "word";
    QTest::newRow("inner blank kept") << QByteArray("a  b") << "a  b";
    QTest::newRow("no NUL") << QByteArray("plain ") << "plain";
}

// A value is read without its control characters, whatever they are (NUL too): what loads is
// what the project editor shows, a report mail uses and a save stores.
void TestProject::valuesLoseControlCharacters()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, loaded);
    TestEnv env;
    TestEnv::writeFile(projectFile(env, "Nul"), "[Schedler]\r\nSubject=" + stored + "\r\nCC=x\r\n");
    Project p;
    p.setName("Nul");
    p.load();
    QCOMPARE(p.subject(), loaded);
    // What loads is what a save stores: loading again gives the same text.
    p.setAddresses(Project::AddressList());
    p.setEngines(QStringList());
    QVERIFY(p.save());
    Project again;
    again.setName("Nul");
    again.load();
    QCOMPARE(again.subject(), loaded);
}

void TestProject::missingFileAndMissingLists()
{
    TestEnv env;
    Project a;
    a.setName("Nowhere");
    a.setLinksLimit(9);
    a.load();
    QCOMPARE(a.linksLimit(), 9);
    QVERIFY(!a.loadAddresses());
    QVERIFY(!a.loadEngines());
    QVERIFY(!QFileInfo::exists(env.path("Projects/Nowhere")));

    // Saving without address or engine lists writes the rest and logs the two.
    QVERIFY(!a.save());
    QVERIFY(env.log().contains("clsAccount_SaveURLs error: Object variable or With block variable not set"));
    QVERIFY(
        env.log().contains("clsAccount_SaveEngine error: Object variable or With block variable not set"));
    QCOMPARE(loaded("Nowhere").linksLimit(), 9);

    Project unnamed;
    bool refused = false;
    try {
        unnamed.save();
    } catch (const platform::AppError& e) {
        refused = e.number() == platform::err::BadFileName;
    }
    QVERIFY(refused);
    QVERIFY(!QFileInfo::exists(env.path("Projects/.dat")));
}

void TestProject::deleteKeepsFolder()
{
    TestEnv env;
    QVERIFY(fullProject("Acme").save());
    KeywordList keywords;
    keywords.setProjectName("Acme");
    keywords.add("kw");
    QVERIFY(keywords.save());
    Project a;
    a.setName("Acme");
    a.removeFile();
    QVERIFY(!QFileInfo::exists(projectFile(env, "Acme")));
    QVERIFY(QFileInfo::exists(env.path("Projects/Acme/Keywords.dat")));
    a.removeFile(); // nothing left to delete is no error
}

void TestProject::projectNamedKeywords()
{
    TestEnv env;
    QVERIFY(fullProject("keywords").save());
    KeywordList list;
    list.setProjectName("keywords");
    list.add("kw");
    QVERIFY(list.save());
    QCOMPARE(loaded("keywords").linksLimit(), 30);
    list.load();
    QCOMPARE(list.count(), 1);
}

void TestProject::longNames_data()
{
    QTest::addColumn<QString>("name");
    // Folder and file names take up to 240 bytes of a name; longer ones are cut with a hash.
    for (const int letters : {200, 233, 234, 236, 240, 241, 300})
        QTest::addRow("%d letters", letters) << QString(letters, u'a');
    // Two bytes a character, a cut that could fall inside one.
    for (const int characters : {117, 118, 119, 120, 121, 160})
        QTest::addRow("%d two-byte characters", characters) << QString(characters, QChar(0xE9));
    QTest::newRow("mixed one- to four-byte characters")
        << QString::fromUtf8("Gr\xC3\xBCn \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8C\xB1 shop ").repeated(32);
    QTest::newRow("three-byte characters") << QString(80, QChar(0x65E5));
}

// Every name that can be a folder name can be saved and used: the project file, its
// keyword list and a results file are written beside each other and read back.
void TestProject::longNames()
{
    QFETCH(QString, name);
    TestEnv env;
    QVERIFY(!ProjectFiles::folder(name).isEmpty());
    QVERIFY(fullProject(name).save());
    const Project reread = loaded(name);
    QCOMPARE(reread.linksLimit(), 30);
    QCOMPARE(urlTexts(reread), QStringList({"www.mine.example", "rival.example|c"}));

    KeywordList keywords;
    keywords.setProjectName(name);
    keywords.setEngine("Google");
    QVERIFY(keywords.add("red shoes"));
    QVERIFY(keywords.save());
    QVERIFY(keywords.setPosition("red shoes", 7, 1, "http://www.mine.example/"));
    QVERIFY(keywords.saveResults());

    KeywordList again;
    again.setProjectName(name);
    again.setEngine("Google");
    again.load();
    again.loadResults();
    QCOMPARE(again.count(), 1);
    QCOMPARE(again.keywordAt(1)->position(), QStringLiteral("7"));
    QCOMPARE(QDir(ProjectFiles::folder(name)).entryList(QDir::Files | QDir::Hidden).size(), 3);
    QVERIFY2(env.log().isEmpty(), qPrintable(env.log()));
}

// A project file that cannot be written (here: past the file size limit) leaves no empty
// folder of that name behind.
void TestProject::failedSaveLeavesNoFolder()
{
    TestEnv env;
    rlimit old;
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = true;
    try {
        saved = fullProject("Acme").save();
    } catch (const platform::AppError&) {
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    QVERIFY(!saved);
    QVERIFY(QFileInfo::exists(ProjectFiles::projectsFolder()));
    QVERIFY(!QFileInfo::exists(ProjectFiles::folder("Acme")));

    // A folder that was there before stays.
    QVERIFY(QDir().mkpath(ProjectFiles::folder("Acme")));
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    saved = fullProject("Acme").save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    QVERIFY(!saved);
    QVERIFY(QFileInfo::exists(ProjectFiles::folder("Acme")));
}

void TestProject::populateAddressList()
{
    TestEnv env;
    Project a = fullProject("Acme");
    FakeListView view;
    view.failKey = "www.mine.example";
    a.fillAddressView(view);
    QCOMPARE(view.rows, QStringList({"rival.example=rival.example:Competitor"}));
    view.failKey.clear();
    a.fillAddressView(view);
    QCOMPARE(view.rows, QStringList({"www.mine.example=www.mine.example:Normal",
                                     "rival.example=rival.example:Competitor"}));
    view.failClear = true;
    a.fillAddressView(view);
    QCOMPARE(view.rows.size(), 2);
    QVERIFY(env.log().contains("PopulateAccountURLs_Error: Object variable"));
}

void TestProject::onlyUnreadableBytesAreDamage_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("damaged");
    const QByteArray polish("\x8Fr\xF3\x64\xB3\x61 tygodniowe");
    QTest::newRow("a Windows-1250 subject") << QByteArray(kFullProject).replace("Weekly ranks", polish)
                                            << platform::decodeWindows1252(polish) << false;
    QTest::newRow("DOS end-of-file mark") << kFullProject + "\x1A"
                                          << "Weekly ranks" << false;
    QTest::newRow("a NUL block in a value")
        << QByteArray(kFullProject).replace("Weekly ranks", "Weekly" + QByteArray(64, '\0') + " ranks")
        << "Weekly ranks" << true;
    QTest::newRow("an escape character in a value")
        << QByteArray(kFullProject).replace("Weekly ranks", "Weekly\x1b ranks") << "Weekly ranks" << true;
}

// Only what the program could never read makes a project file damaged: a legacy code page's
// text and an end-of-file mark load as before, with no copy and no message, and a save keeps
// them.
void TestProject::onlyUnreadableBytesAreDamage()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, subject);
    QFETCH(bool, damaged);
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    TestEnv::writeFile(projectFile(env, "Acme"), file);
    Project a = loaded("Acme");
    QCOMPARE(a.subject(), subject);
    QCOMPARE(urlTexts(a), QStringList({"www.mine.example", "rival.example|c"}));
    const QStringList copies = QDir(env.path("Projects/Acme")).entryList({"Acme-damaged-*"}, QDir::Files);
    QCOMPARE(copies.size(), damaged ? 1 : 0);
    DamagedProjectFiles::tellPending();
    QCOMPARE(env.messages().shown.size(), damaged ? 1 : 0);
    QVERIFY(a.save());
    QCOMPARE(loaded("Acme").subject(), subject);
    DamagedProjectFiles::tellPending();
    QCOMPARE(env.messages().shown.size(), damaged ? 1 : 0);
    QCOMPARE(QDir(env.path("Projects/Acme")).entryList({"Acme-damaged-*"}, QDir::Files), copies);
}

// A damaged project file loaded and its next date written, as a scheduled run writes it, four
// times: one copy, one message, one log line.
void TestProject::damagedFileCopiedOnceAcrossNextDates()
{
    TestEnv env;
    const QByteArray damaged = QByteArray(kFullProject).replace("Weekly ranks", "Weekly\x01 ranks");
    TestEnv::writeFile(projectFile(env, "Acme"), damaged);
    for (int run = 0; run < 4; ++run) {
        platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14 + run), QTime(9, 30, 5)));
        Project a = loaded("Acme");
        QCOMPARE(a.subject(), QStringLiteral("Weekly ranks"));
        QVERIFY(a.setNextLookupFrom(platform::Clock::today()));
    }
    QCOMPARE(QDir(env.path("Projects/Acme")).entryList({"Acme-damaged-*"}, QDir::Files),
             QStringList{"Acme-damaged-2026-12-14-093005.dat"});
    QCOMPARE(TestEnv::readFile(env.path("Projects/Acme/Acme-damaged-2026-12-14-093005.dat")), damaged);
    QCOMPARE(loaded("Acme").nextLookup(), QDate(2027, 1, 17));
    DamagedProjectFiles::tellPending();
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.log().count("could not be read whole"), 1);
}

void TestProject::damagedFileRewrittenAsRead_data()
{
    // The lines a user may add by hand: a key of the project's section, a section of their own.
    const QByteArray own = "RankingDetail=True\r\nComment=kept by hand\r\n";
    const QByteArray notes = "[Notes]\r\nOwner=Jo Smith\r\n";
    const auto project = [&](const QByteArray& subject, const QByteArray& added, const QByteArray& end) {
        return QByteArray(kFullProject)
                   .replace("Subject=Weekly ranks", "Subject=" + subject)
                   .replace("RankingDetail=True\r\n", own + added) +
               end;
    };
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("notRead");
    QTest::newRow("a value with control characters, a section after it")
        << project(raw("Shoes\x01 re\0port"), "", notes) << project("Shoes report", "", notes)
        << "Shoes report"
        << "the control characters of line 13 (its value is read without them)";
    QTest::newRow("values in two sections")
        << project("Weekly ranks", "", "[Notes]\r\nOwner=Jo\x02 Smith\r\nPhone=\x1b\r\n")
        << project("Weekly ranks", "", "[Notes]\r\nOwner=Jo Smith\r\nPhone=\r\n") << "Weekly ranks"
        << "the control characters of lines 27 and 28 (their values are read without them)";
    // A section header left out does not start a section: its lines read, and stay, as lines of
    // the section before it.
    QTest::newRow("a key name, a line without =, a section name")
        << project("Weekly ranks", raw("Sub\0ject=Hidden\r\n\0\0\0\0\r\n[Notes\x01]\r\nOwner=Jo Smith\r\n"),
                   "")
        << project("Weekly ranks", "Owner=Jo Smith\r\n", "") << "Weekly ranks"
        << "lines 18, 19 and 20 (control characters; the lines are left out)";
    QTest::newRow("both kinds")
        << project(raw("Shoes\x01 re\0port"), "\x01\r\n", notes) << project("Shoes report", "", notes)
        << "Shoes report"
        << "the control characters of line 13 (its value is read without them), line 18 (control "
           "characters; the line is left out)";
}

// A damaged project file is copied, and then written as a save writes it over what was read:
// every line of it that a save keeps stays, the user's own keys and sections too; only what
// could not be read goes. The message says what became of each damaged line, and the project
// holds the values it says.
void TestProject::damagedFileRewrittenAsRead()
{
    QFETCH(QByteArray, damaged);
    QFETCH(QByteArray, rewritten);
    QFETCH(QString, subject);
    QFETCH(QString, notRead);
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    const QString file = projectFile(env, "Acme");
    const QString copy = env.path("Projects/Acme/Acme-damaged-2026-12-14-093005.dat");
    TestEnv::writeFile(file, damaged);
    Project a = loaded("Acme");
    QCOMPARE(a.subject(), subject);
    QCOMPARE(urlTexts(a), QStringList({"www.mine.example", "rival.example|c"}));
    QCOMPARE(TestEnv::readFile(copy), damaged);
    QCOMPARE(TestEnv::readFile(file), rewritten);
    DamagedProjectFiles::tellPending();
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].text, "The project file " + file +
                                               " could not be read whole. Not read: " + notRead +
                                               "; the rest is loaded. The file was copied to " + copy +
                                               " before anything is written over it.");
    QVERIFY(env.log().contains("clsAccount_GetSettings error: the project file " + file +
                               " could not be read whole, not read: " + notRead + "; copied to " + copy +
                               "\r\n"));

    // Read again and saved, the file stays as it is: the damage has ended.
    const Project again = loaded("Acme");
    QCOMPARE(again.subject(), subject);
    QVERIFY(Project(again).save());
    QCOMPARE(TestEnv::readFile(file), rewritten);
    DamagedProjectFiles::tellPending();
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(QDir(env.path("Projects/Acme")).entryList({"Acme-damaged-*"}, QDir::Files).size(), 1);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("ZO_TEST_GERMAN_SESSION")) {
        QCoreApplication app(argc, argv);
        return germanSession();
    }
    // The tests run under English whatever the machine's language is.
    qputenv("LC_ALL", "en_US.UTF-8");
    QCoreApplication app(argc, argv);
    TestProject test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_project.moc"
