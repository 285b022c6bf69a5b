/*
 * Checks that saves of a project and of the preferences are whole, and that startup clears what
 * interrupted saves leave behind. The kill test runs this same executable as a child; when
 * ZO_SAVE_FOREVER is set, main makes it save two fully distinct versions, A and B, in turn. The
 * parent kills it with SIGKILL at random moments and reloads both stores, which must each match
 * exactly one version. The startup tests create leftover partial files and old check folders, run
 * startup::run, and check which ones are gone. Each test builds its own TestEnv folders.
 */
#include "foundation/Preferences.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "foundation/Startup.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using testsupport::TestEnv;

namespace {

// The child, the store readers and refusedValueStillSavesTheRest all load and save through this
// one name, so they reach the same project file.
const QString kProjectName = QStringLiteral("Kill test");

// Two saves that differ in every value, and in the number of addresses and engines, so
// that any mix of them is told apart from either.
Project projectVersion(char v)
{
    Project p;
    p.setName(kProjectName);
    const bool a = v == 'A';
    Project::AddressList urls;
    // A has 300 addresses and B has 340, so a file mixing the two never matches either count; the
    // competitor flag is set where i % 3 is 0 for A and 1 for B, so the flags differ at each index
    // too.
    const int n = a ? 300 : 340;
    for (int i = 0; i < n; ++i) {
        TrackedAddress u;
        u.setUrl(a ? QStringLiteral("http://a.example/page%1").arg(i)
                   : QStringLiteral("https://b%1.example/").arg(i));
        u.setCompetitor(i % 3 == (a ? 0 : 1));
        urls.append(u);
    }
    p.setAddresses(urls);
    p.setEngines(a ? QStringList{"Google", "Yahoo"} : QStringList{"Bing", "AltaVista", "Lycos"});
    p.setFrequency(a ? 1 : 2);
    p.setSchedulerEnabled(a);
    p.setLastLookup(a ? QDate(2024, 1, 5) : QDate(2025, 7, 9));
    p.setStartDate(a ? QDate(2023, 2, 1) : QDate(2022, 3, 4));
    p.setNextLookup(a ? QDate(2024, 1, 19) : QDate(2025, 8, 9));
    p.setSendReport(!a);
    p.setReportFormat(a ? 0 : 1);
    p.setLinksLimit(a ? 10 : 20);
    p.setReportTo(a ? "a@example.com" : "b@example.com");
    p.setSubject(a ? "A" : "B");
    p.setCc(a ? "cc-a@example.com" : "cc-b@example.com");
    p.setEngineSummaryReport(a);
    p.setKeywordSummaryReport(!a);
    p.setRankingDetailReport(a ? "True" : "False");
    p.setExcludeUnranked(!a);
    return p;
}

// Every field differs between A and B, so a store holding some of each matches neither.
Preferences preferencesVersion(char v)
{
    Preferences p;
    const bool a = v == 'A';
    p.setProxy(a ? "proxy-a.example" : "proxy-b.example");
    p.setPort(a ? "1111" : "2222");
    p.setTimeOut(a ? "11" : "22");
    p.setSmtpServer(a ? "smtp-a.example" : "smtp-b.example");
    p.setSmtpPort(a ? "25" : "587");
    p.setHttpUserName(a ? "user-a" : "user-b");
    p.setHttpPassword(a ? "secret-a" : "secret-b");
    p.setReporterName(a ? "Reporter A" : "Reporter B");
    p.setCompanyName(a ? "Company A" : "Company B");
    p.setEmail(a ? "a@example.com" : "b@example.com");
    p.setMaxListing(a ? "100" : "200");
    p.setAccessType(a ? 1 : 2);
    p.setLastUpdate(a ? "1/2/2024" : "3/4/2025");
    return p;
}

// Two empty optionals are equal; two lists are equal only when their sizes match and each address
// matches its counterpart in URL and competitor flag, in order. Comparing 300 against 340 entries
// returns false before the loop runs.
bool sameAddresses(const std::optional<Project::AddressList>& a, const std::optional<Project::AddressList>& b)
{
    if (a.has_value() != b.has_value() || (a && a->size() != b->size()))
        return false;
    for (qsizetype i = 0; a && i < a->size(); ++i) {
        if (a->at(i).url() != b->at(i).url() || a->at(i).isCompetitor() != b->at(i).isCompetitor())
            return false;
    }
    return true;
}

// Which save the stored project is; '?' when it is neither whole.
char storedProjectVersion()
{
    // Clears the IniFile cache so the load reads what the child last wrote to disk and not
    // anything kept from an earlier read.
    platform::IniFile::clearCache();
    Project p;
    p.setName(kProjectName);
    p.load();
    // Each field is compared against A, then against B; the first version that matches on every
    // field is returned.
    for (const char v : {'A', 'B'}) {
        const Project want = projectVersion(v);
        if (p.subject() == want.subject() && sameAddresses(p.addresses(), want.addresses()) &&
            p.engines() == want.engines() && p.frequency() == want.frequency() &&
            p.schedulerEnabled() == want.schedulerEnabled() && p.lastLookup() == want.lastLookup() &&
            p.startDate() == want.startDate() && p.nextLookup() == want.nextLookup() &&
            p.sendReport() == want.sendReport() && p.reportFormat() == want.reportFormat() &&
            p.linksLimit() == want.linksLimit() && p.reportTo() == want.reportTo() && p.cc() == want.cc() &&
            p.engineSummaryReport() == want.engineSummaryReport() &&
            p.keywordSummaryReport() == want.keywordSummaryReport() &&
            p.rankingDetailReport() == want.rankingDetailReport() &&
            p.excludeUnranked() == want.excludeUnranked())
            return v;
    }
    return '?';
}

char storedPreferencesVersion()
{
    Preferences p;
    p.load();
    for (const char v : {'A', 'B'}) {
        const Preferences want = preferencesVersion(v);
        if (p.proxy() == want.proxy() && p.port() == want.port() && p.timeOut() == want.timeOut() &&
            p.smtpServer() == want.smtpServer() && p.smtpPort() == want.smtpPort() &&
            p.httpUserName() == want.httpUserName() && p.httpPassword() == want.httpPassword() &&
            p.reporterName() == want.reporterName() && p.companyName() == want.companyName() &&
            p.email() == want.email() && p.maxListing() == want.maxListing() &&
            p.accessType() == want.accessType() && p.lastUpdate() == want.lastUpdate())
            return v;
    }
    return '?';
}

// Walks each folder and all its subfolders, including hidden files, and collects the path of each
// file that platform::isAtomicWriteLeftover accepts by name. An empty result means no leftovers.
QStringList leftovers(const QStringList& folders)
{
    QStringList found;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (platform::isAtomicWriteLeftover(it.fileName()))
                found.append(it.filePath());
        }
    }
    return found;
}

// The child of the kill test: saves the two versions in turn until it is killed.
int saveForever()
{
    // Prints "ready" only after initGlobals, so SaveLoop::start does not return before the child
    // can save; each line is flushed because stdout is a pipe and would otherwise stay buffered.
    startup::initGlobals();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0;; ++i) {
        // The parent has already stored A, so starting with B makes the first finished round
        // change the stored version. The loop never returns; only the kill ends the child.
        const char v = i % 2 == 0 ? 'B' : 'A';
        Project p = projectVersion(v);
        p.save();
        Preferences prefs = preferencesVersion(v);
        prefs.save();
        // Printed only after both saves return, so each "saved" line the parent reads marks one
        // whole round.
        std::printf("saved %c\n", v);
        std::fflush(stdout);
    }
}

// The test's own executable as the saving child, killed with SIGKILL.
class SaveLoop
{
public:
    // The variable makes main in the child call saveForever. This returns true only if the process
    // starts and its first line is "ready".
    bool start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZO_SAVE_FOREVER", "1");
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(), {});
        return m_process.waitForStarted() && readLine() == "ready";
    }
    // Blocks for the next line; false on a timeout or on any other line.
    bool nextSave() { return readLine().startsWith("saved"); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Kills the child even when a failed QVERIFY returns early, so no saver keeps writing into the
    // next test's folders.
    ~SaveLoop() { kill(); }

private:
    // Each wait lasts at most 30 s; on a timeout this returns an empty line, which start and
    // nextSave treat as failure.
    QByteArray readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return {};
        }
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

} // namespace

class TestWholeSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedSavesLeaveOldOrNew();
    void startupRemovesLeftovers_data();
    void startupRemovesLeftovers();
    void startupRemovesOldCheckFolders_data();
    void startupRemovesOldCheckFolders();
    void refusedValueStillSavesTheRest();
};

void TestWholeSaves::killedSavesLeaveOldOrNew()
{
    TestEnv env;
    Project first = projectVersion('A');
    QVERIFY(first.save());
    Preferences firstPrefs = preferencesVersion('A');
    QVERIFY(firstPrefs.save());
    // A is stored before any kill, so a killed first round still leaves a whole version to find.
    QCOMPARE(storedProjectVersion(), 'A');
    QCOMPARE(storedPreferencesVersion(), 'A');

    // The child's pace (slow under sanitizers): the time of one save of both files.
    qint64 saveNs = 0;
    {
        // Timing starts after the first round, which includes the child's start, and averages the
        // next four rounds. For example, 80 ms for four rounds gives saveNs = 20,000,000.
        SaveLoop calibration;
        QVERIFY(calibration.start());
        QVERIFY(calibration.nextSave());
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 4; ++i)
            QVERIFY(calibration.nextSave());
        saveNs = timer.nsecsElapsed() / 4;
    }

    const int kills = 30;
    QSet<char> seen;
    for (int k = 0; k < kills; ++k) {
        SaveLoop child;
        QVERIFY(child.start());
        // Let up to two saves finish, then kill at a random moment of the next one.
        const int wholeSaves = QRandomGenerator::global()->bounded(3);
        for (int i = 0; i < wholeSaves; ++i)
            QVERIFY(child.nextSave());
        // Sleeps from 0 up to one round's time in microseconds. The + 1 keeps the bound positive
        // when a round takes under 1 µs. With saveNs = 20,000,000 the sleep is 0 to 20,000 µs.
        QThread::usleep(QRandomGenerator::global()->bounded(quint64(saveNs / 1000) + 1));
        child.kill();
        const char project = storedProjectVersion();
        const char prefs = storedPreferencesVersion();
        QVERIFY2(project != '?', qPrintable(QString("kill %1: project file is a mix").arg(k)));
        QVERIFY2(prefs != '?', qPrintable(QString("kill %1: settings store is a mix").arg(k)));
        // Only the project's version is recorded, for the check below.
        seen.insert(project);
    }
    // The kills did land at different moments of the loop.
    QVERIFY(seen.contains('B'));

    // After all the kills, startup must succeed and must remove each partial file in the data and
    // config folders.
    QCOMPARE(startup::run(), 0);
    QCOMPARE(leftovers({env.dataRoot(), env.configDir()}), QStringList());
}

void TestWholeSaves::startupRemovesLeftovers_data()
{
    // The rows expect removal only for names ending in ".zo-partial-" plus six characters, and
    // never for a file one folder deeper than an engine folder.
    QTest::addColumn<QString>("relative"); // "config/..." or under the program folder
    QTest::addColumn<bool>("removed");
    QTest::newRow("project list") << "project.dat.zo-partial-a1B2c3" << true;
    QTest::newRow("settings store") << "config/registry.json.zo-partial-XyZ789" << true;
    QTest::newRow("project file") << "Projects/Shop/Shop.dat.zo-partial-000000" << true;
    QTest::newRow("engine folder") << "Results/Google/shoes.dat.zo-partial-abcdef" << true;
    QTest::newRow("hidden name") << ".x.zo-partial-abcdef" << true;
    QTest::newRow("too deep") << "Results/Google/deeper/k.dat.zo-partial-abcdef" << false;
    QTest::newRow("short tail") << "project.dat.zo-partial-abc" << false;
    QTest::newRow("user's own file") << "Projects/Shop/notes.zo-partial.txt" << false;
    QTest::newRow("other temporary") << "project.dat.a1B2c3" << false;
}

void TestWholeSaves::startupRemovesLeftovers()
{
    QFETCH(QString, relative);
    QFETCH(bool, removed);
    TestEnv env;
    // mid(7) drops the "config/" prefix before the rest is joined to the config folder.
    const QString path =
        relative.startsWith("config/") ? env.configDir() + relative.mid(7) : env.path(relative);
    // A whole file in the same folder must survive, showing that removal goes by file name and not
    // by folder.
    const QString neighbour = QFileInfo(path).absolutePath() + "/keep.dat";
    TestEnv::writeFile(path, "partial");
    TestEnv::writeFile(neighbour, "whole");
    QCOMPARE(startup::run(), 0);
    QCOMPARE(QFileInfo::exists(path), !removed);
    QVERIFY(QFileInfo::exists(neighbour));
}

void TestWholeSaves::startupRemovesOldCheckFolders_data()
{
    // Folders in the temporary folder in which the engine-data check of earlier versions
    // wrote its copy; a kill left them behind.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("ageMinutes");
    QTest::addColumn<bool>("removed");
    // Folders 60 minutes old are removed whether they hold the check file, a partial of it, or
    // nothing. A fresh folder, a folder holding another file and a name with a four-character tail
    // are kept.
    QTest::newRow("killed check") << "zenthal-orvanta-a1B2c3" << QStringList{"check.dat"} << 60 << true;
    QTest::newRow("killed while writing")
        << "zenthal-orvanta-Z9y8X7" << QStringList{"check.dat.zo-partial-Ab12Cd"} << 60 << true;
    QTest::newRow("killed before writing") << "zenthal-orvanta-000000" << QStringList{} << 60 << true;
    QTest::newRow("check under way") << "zenthal-orvanta-a1B2c3" << QStringList{"check.dat"} << 0 << false;
    QTest::newRow("someone else's file in it")
        << "zenthal-orvanta-a1B2c3" << QStringList{"check.dat", "notes.txt"} << 60 << false;
    QTest::newRow("other name") << "zenthal-orvanta-a1B2" << QStringList{"check.dat"} << 60 << false;
}

void TestWholeSaves::startupRemovesOldCheckFolders()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(int, ageMinutes);
    QFETCH(bool, removed);
    TestEnv env;
    QTemporaryDir temp;
    // TMPDIR is restored right after run and before any QCOMPARE, since a failed compare returns
    // at once and would otherwise leave TMPDIR pointing at the deleted temporary folder.
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString path = temp.filePath(folder);
    QVERIFY(QDir().mkpath(path));
    for (const QString& name : files)
        TestEnv::writeFile(path + u'/' + name, "[Markets]");
    // Sets the folder's access and modification times back by ageMinutes; 60 gives 3600 s.
    const time_t then = ::time(nullptr) - ageMinutes * 60;
    const struct timespec times[2] = {{then, 0}, {then, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    // Runs while TMPDIR points at temp, so the temporary folder startup uses is this one.
    const int started = startup::run();
    if (hadTemp)
        qputenv("TMPDIR", oldTemp);
    else
        qunsetenv("TMPDIR");
    QCOMPARE(started, 0);
    QCOMPARE(QFileInfo::exists(path), !removed);
}

void TestWholeSaves::refusedValueStillSavesTheRest()
{
    // A value the INI rules refuse costs only itself; the file is still written once, whole.
    TestEnv env;
    Project p = projectVersion('A');
    // The newline in an engine name tests how a save treats line breaks in a value.
    p.setEngines(QStringList{"Good", "Bad\nName"});
    QVERIFY(p.save()); // CR and LF in a value become blanks, so nothing is refused
    platform::IniFile::clearCache();
    Project back;
    back.setName(kProjectName);
    back.load();
    // The newline came back as a blank, and the other engine is unchanged.
    QCOMPARE(back.engines(), std::optional<QStringList>(QStringList{"Good", "Bad Name"}));
    QVERIFY(sameAddresses(back.addresses(), p.addresses()));
    // Without an address list the save reports failure and logs it, yet the changed subject must
    // still reach the file.
    p.setAddresses(std::nullopt);
    p.setSubject("changed");
    QVERIFY(!p.save());
    QVERIFY(env.log().contains("clsAccount_SaveURLs error: "));
    platform::IniFile::clearCache();
    back.load();
    // Shows that the failed part cost only itself: the subject written in the same save reads
    // back.
    QCOMPARE(back.subject(), QString("changed"));
}

int main(int argc, char** argv)
{
    // The kill test's child takes this branch and runs saveForever instead of the test slots.
    if (qEnvironmentVariableIsSet("ZO_SAVE_FOREVER")) {
        QCoreApplication app(argc, argv);
        return saveForever();
    }
    QCoreApplication app(argc, argv);
    TestWholeSaves test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wholesaves.moc"
