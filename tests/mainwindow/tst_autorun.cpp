/*
 * Drives the main window's scheduled lookups, its all-engines walk and the report mail end to end,
 * against a local fake search engine and, where one can be started, a local mail server. Each test
 * builds a Program, which pins the clock, writes a four-engine data file whose URLs point at the
 * fake server, and routes each engine's search path to a page that puts the tracked shop at a
 * computed position. writeProjects stores the project settings and the project list before
 * Program::start opens the window, so the scheduler finds them on its first ticks. Tests watch
 * progress through the log's AutoBid lines, request counts, stored next-lookup dates, report files
 * and queued message-box answers.
 */
#include "foundation/IniValues.h"
#include "foundation/KeywordList.h"
#include "foundation/Preferences.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "foundation/Startup.h"
#include "keywordwindow/AddKeywordsDialog.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/ListingLine.h"
#include "lookup/ResultFiles.h"
#include "mainwindow/AllEnginesRun.h"
#include "mainwindow/CommandActions.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/LookupScheduler.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/IniFile.h"
#include "platform/WriteQueue.h"
#include "reports/ReportFiles.h"
#include "reports/ReportMail.h"
#include "reports/SmtpSender.h"
#include "support/FakeSearchEngine.h"
#include "support/MailServer.h"
#include "support/ResultPages.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::MailServer;
using testsupport::TestEnv;

namespace {

// The one day the clock is pinned to. Every due date, stored next date and result stamp in these
// tests is an offset from it, so the outcomes do not depend on the real date.
const QDate kToday(2026, 3, 10);

// Splash service whose show and close do nothing, so startup opens no splash window during the
// tests. Program installs it and its destructor removes it again.
class SilentSplash : public platform::SplashService
{
public:
    void show() override {}
    void close() override {}
};

// Two markets with two engines each. The second market's name holds "Engines": it is a
// market, not an engine. Each engine has its own path and markers ("n1" for N One...).
const QList<std::pair<QString, QString>> kEngines = {
    {"N One", "n1"}, {"N Two", "n2"}, {"S One", "s1"}, {"S Two", "s2"}};

void writeEngineFile(quint16 port)
{
    QString text = QStringLiteral("[Markets]\r\n1=North\r\n2=Search Engines\r\n"
                                  "[North]\r\n1=N One\r\n2=N Two\r\n"
                                  "[Search Engines]\r\n1=S One\r\n2=S Two\r\n");
    for (const auto& [name, stem] : kEngines) {
        text += QStringLiteral("[%1]\r\n"
                               "EngineKey=127.0.0.1:%3/%2/click\r\n"
                               "EngineURL=http://127.0.0.1:%3\r\n"
                               "QueryKeyword1=/%2/search?q=\r\n"
                               "SubmitMethod=GET\r\n"
                               "ResultStartString=<!--%2-results-->\r\n"
                               "ResultEndString=<!--/%2-results-->\r\n"
                               "Sectionstart=<li class=\"%2-item\">\r\n"
                               "SectionEnd=</li>\r\n"
                               "NextPage1=class=\"%2-next\"\r\n"
                               "Start=1\r\nPerPage=10\r\n"
                               "beginTitle=<span class=\"%2-title\">\r\nendTitle=</span>\r\n"
                               "beginURL=<a class=\"%2-url\" href=\"\r\nendURL=\"\r\n"
                               "beginMatches=<p class=\"%2-count\">\r\nendMatches=</p>\r\n")
                    .arg(name, stem)
                    .arg(port);
    }
    // Written to the file startup reads, before the window exists, so the engine tree and the
    // scheduler see these four engines.
    TestEnv::writeFile(startup::engineDataFile, text.toUtf8());
    platform::IniFile::clearCache();
}

// "k3" finds the shop at position 3 (3 + shift).
QByteArray pageFor(const QString& stem, const QString& keyword, int shift = 0)
{
    // Keyword names are one letter and a number, so mid(1) drops the letter: "k3" with shift 4
    // wants position 7. A tail that is not a number gives 0 plus shift. A wanted value outside
    // 1..10 leaves the shop off the page.
    const int wanted = keyword.mid(1).toInt() + shift;
    QStringList urls;
    // One page of ten listings: the shop's URL, ending in the keyword, at the wanted position, and
    // numbered filler sites at the others.
    for (int position = 1; position <= 10; ++position) {
        urls.append(position == wanted ? QStringLiteral("http://www.myshop.example/%1").arg(keyword)
                                       : QStringLiteral("http://www.site%1.example/").arg(position));
    }
    // The 1234 passed here reappears as the second field of the results lines that the later tests
    // compare.
    return testsupport::resultPage(stem, urls, 1, 1234);
}

// What a test varies per project. The brace lists in the tests fill the fields in order (name,
// engines, scheduled, dueInDays, sendReport, reportTo). For example, {"A", {"N One"}, true, 1} is
// due tomorrow on one engine and sends no report.
struct ProjectSpec
{
    QString name;
    QStringList engines;
    bool scheduled = true;
    int dueInDays = 0; // the next lookup date, from today
    bool sendReport = false;
    QString reportTo;
};

// Saves one project that tracks the shop's address, was started and last looked up 30 days before
// kToday, and has the engine and keyword summaries chosen. It then gives the project a one-line
// keyword list. If the save fails, QVERIFY records the failure and returns from this helper before
// the list file is written.
void writeProject(const ProjectSpec& spec)
{
    Project p;
    p.setName(spec.name);
    p.setEngines(spec.engines);
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.myshop.example"));
    p.setAddresses(Project::AddressList{own});
    p.setSchedulerEnabled(spec.scheduled);
    p.setNextLookup(kToday.addDays(spec.dueInDays));
    p.setLastLookup(kToday.addDays(-30));
    p.setStartDate(kToday.addDays(-30));
    // With frequency 0 the tests expect each run to move the next date seven days on, for example
    // kToday to kToday + 7.
    p.setFrequency(0);
    p.setSendReport(spec.sendReport);
    p.setReportTo(spec.reportTo);
    p.setEngineSummaryReport(true);
    p.setKeywordSummaryReport(true);
    // Ranking detail is stored as text. With "False", rankingdetail.html is not among the
    // attachments that scheduledMail and allEngines expect.
    p.setRankingDetailReport(QStringLiteral("False"));
    QVERIFY(p.save());
    // Only k3 is listed, so each engine run makes exactly one search request. The request counts
    // of 1 that the tests check rest on this.
    TestEnv::writeFile(ProjectFiles::keywordListFile(spec.name), "k3;-1\r\n");
}

// Writes each project and lists it under [Accounts] in project.dat as 1, 2, ... in spec order,
// then stores the count under Last. The scheduler's projectIndex follows this numbering: in
// tickSequence, B, the second spec, is index 2.
void writeProjects(const QList<ProjectSpec>& specs)
{
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    for (int i = 0; i < specs.size(); ++i) {
        writeProject(specs[i]);
        IniValues::write(list, QStringLiteral("Accounts"), QString::number(i + 1), specs[i].name);
    }
    // With no specs, Last is written as 0 and no numbered entries exist.
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QString::number(specs.size()));
}

// Reads the stored date back through a fresh Project. Clearing the INI cache first makes the load
// see what the program's own writes left on disk.
QDate storedNextLookup(const QString& name)
{
    platform::IniFile::clearCache();
    Project p;
    p.setName(name);
    p.load();
    return p.nextLookup();
}

// Rewrites only the NextLookup key, under the "Schedler" section, in the project's settings file.
// This lets a project fall due while the program runs, and a later scheduler tick picks it up.
void setStoredNextLookup(const QString& name, const QDate& date)
{
    QVERIFY(IniValues::write(ProjectFiles::settingsFile(name), QStringLiteral("Schedler"),
                             QStringLiteral("NextLookup"), platform::projectFileDate(date)));
}

// Shrinks the scheduler's timers so each step takes a fraction of a second. There is a tick every
// 100 ms and 20 ms between steps and before the first start. The 30 s watchdog is long enough that
// only tests which lower it see it fire.
AutoRunTiming fastTiming()
{
    AutoRunTiming t;
    t.tickMs = 100;
    t.nextStepMs = 20;
    t.startDelayMs = 20;
    t.watchdogMs = 30000;
    return t;
}

// One program run over the four-engine file and the fake search engine, the clock pinned
// to kToday. Engines whose stem is in `held`, and keywords in `heldKeywords`, keep their
// requests hanging.
class Program
{
public:
    // Sets the preferences before any window exists, since start() builds the window and runs
    // startup with them. The clock is pinned to 09:00 on kToday. Each engine's search path gets a
    // handler that checks held and heldKeywords when the request arrives, so tests can change them
    // after start. Otherwise the handler answers with pageFor at the current shift.
    Program()
    {
        startup::firstRun = false;
        startup::initGlobals();
        // The stored version matches the running one, so startup takes no path meant for a
        // different stored version.
        testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
        // Requests never time out before the tests' own limits.
        testsupport::setPreference(QStringLiteral("TimeOut"), QStringLiteral("60"));
        testsupport::setPreference(QStringLiteral("ReporterName"), QStringLiteral("Ann"));
        testsupport::setPreference(QStringLiteral("Email"), QStringLiteral("ann@example.com"));
        platform::ui::setSplash(std::make_shared<SilentSplash>());
        // Every probe of the system tray answers false, so the tests never depend on the desktop
        // offering a tray.
        TrayIcon::setSystemTrayProbe([] { return false; });
        platform::Clock::setNowForTest(QDateTime(kToday, QTime(9, 0)));
        writeEngineFile(server.port());
        for (const auto& entry : kEngines) {
            const QString stem = entry.second;
            // stem is copied into each lambda, so each route keeps its own engine. this is
            // captured for held, heldKeywords and shift, which the handler reads on every request.
            server.route(QStringLiteral("/%1/search").arg(stem), [this, stem](const auto& request) {
                const QString keyword = testsupport::requestedKeyword(request.target, request.body);
                // A held engine or keyword gets a hanging reply. The request stays open until
                // release() or server.release answers it, which keeps a run busy for as long as a
                // test needs.
                if (held.contains(stem) || heldKeywords.contains(keyword))
                    return FakeReply::hang();
                return FakeReply::page(pageFor(stem, keyword, shift));
            });
        }
    }
    // A window that is still shown is closed with two Yes answers queued, for the questions
    // closing may ask while a run is on; closeDuringScheduledRun sees two such boxes. The window
    // is then destroyed before the global hooks are reset.
    ~Program()
    {
        if (m_window && !m_window->isHidden()) {
            env.messages().answers.enqueue(platform::mb::AnswerYes);
            env.messages().answers.enqueue(platform::mb::AnswerYes);
            m_window->close();
        }
        m_window.reset();
        ModalDialogs::setAnswerer(nullptr);
        TrayIcon::setSystemTrayProbe(nullptr);
        platform::ui::setSplash(nullptr);
    }

    // Builds the window, hands it the timing before startup runs, and returns startup's result,
    // which every test expects to be 0. The scheduler starts ticking from here, so tests write
    // their projects first.
    int start(const AutoRunTiming& timing = fastTiming())
    {
        m_window = std::make_unique<MainWindow>();
        m_window->setAutoRunTiming(timing);
        return startup::run(*m_window);
    }
    MainWindow& window() { return *m_window; }

    // Points the SMTP preferences at the local host and the given port. A port with no listener
    // makes the send fail, which mailServerDown relies on.
    void useMailServer(quint16 port)
    {
        testsupport::setPreference(QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1"));
        testsupport::setPreference(QStringLiteral("SMTPPort"), QString::number(port));
    }
    // Lets the held engine answer: its hanging request gets its page.
    void release(const QString& stem, const QString& keyword = QStringLiteral("k3"))
    {
        // Removing the stem first makes later requests to that engine answer at once. The release
        // then answers a hanging request with a page for keyword: k3 by default, the only keyword
        // writeProject lists, found at position 3 because no shift is passed.
        held.remove(stem);
        server.release(FakeReply::page(pageFor(stem, keyword)));
    }
    // The engines the scheduler started, in order ("AutoBid...sEngine=" lines).
    QStringList autoBids() const
    {
        QStringList engines;
        // Static, so the pattern is built once. It captures everything after sEngine= up to the
        // line end, which gives engine names in log order, one per start; in tickSequence the
        // result is {"N Two", "S One"} after B and C.
        static const QRegularExpression line(QStringLiteral("AutoBid\\.\\.\\.sEngine=([^\r\n]*)"));
        for (auto it = line.globalMatch(env.log()); it.hasNext();)
            engines.append(it.next().captured(1));
        return engines;
    }
    // Counts occurrences of the text anywhere in the log, so a label that appears twice on one
    // line counts twice.
    int logCount(const QString& text) const { return int(env.log().count(text)); }
    int requests(const QString& stem) const
    {
        // Counts only search requests, the one path each engine's route serves.
        return server.requestCount(QStringLiteral("/%1/search").arg(stem));
    }
    // Lets `ticks` scheduler ticks go by.
    void waitTicks(int ticks) { QTest::qWait(ticks * m_window->autoRunTiming().tickMs); }

    // Declared first, so it is constructed before server and the window and destroyed after them.
    TestEnv env;
    // Its port goes into the engine file. Its request counts and hanging replies are what the
    // tests observe.
    FakeSearchEngine server;
    // Engine stems whose search requests hang.
    QSet<QString> held;
    // Keywords whose search requests hang on any engine.
    QSet<QString> heldKeywords;
    int shift = 0; // added to every position found

private:
    // Made by start(). window() and waitTicks dereference it, so both need start() to have run.
    std::unique_ptr<MainWindow> m_window;
};

// Path of a named page in the project's report folder, which tests check for with
// QFileInfo::exists.
QString reportFile(const QString& project, const char* name)
{
    return QDir(ReportFiles::projectFolder(project)).filePath(QLatin1String(name));
}

// Collects the filename of each part of a mail parsed by MailServer::parse, in part order. Parts
// without a filename, such as the body text, are left out.
QStringList attachmentNames(const QJsonObject& mail)
{
    QStringList names;
    const QJsonArray parts = mail.value("parts").toArray();
    for (const auto& part : parts) {
        const QString name = part.toObject().value("filename").toString();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// Each header is a [name, value] array. The first one whose name matches, ignoring case, gives its
// value; if none matches the result is an empty string.
QString header(const QJsonObject& mail, const QString& name)
{
    for (const auto& h : mail.value("headers").toArray()) {
        const QJsonArray pair = h.toArray();
        if (pair[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair[1].toString();
    }
    return {};
}

} // namespace

// QtTest runs these slots in declaration order and each _data row separately. Each test sets up
// its own Program or TestEnv, and Program's destructor resets the global hooks it installed.
class TestAutoRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickSequence();
    void dueDates_data();
    void dueDates();
    void emptyProjectBox();
    void nextDateCountsFromRunEnd();
    void twoEnginesInFileOrder();
    void projectWithoutEngines();
    void badProjectIsPassedOver();
    void damagedFilesOfAScheduledProject();

    void mailAttachments_data();
    void mailAttachments();
    void mailFields_data();
    void mailFields();
    void scheduledMail_data();
    void scheduledMail();
    void mailServerDown();

    void allEngines();
    void allEnginesStop();
    void freshReportsStayWithTheirProject();
    void allEnginesWindowClosed();
    void allEnginesUnwritableGiveOneBox_data();
    void allEnginesUnwritableGiveOneBox();

    void watchdogStopsHungRun();
    void failingStep_data();
    void failingStep();
    void lateCompleted();
    void unwritableProjectFile();
    void closeDuringScheduledRun();
    void runEndedEarlyKeepsFinishedKeywords_data();
    void runEndedEarlyKeepsFinishedKeywords();
    void scheduledStopKeepsKeywordsAddedMeanwhile_data();
    void scheduledStopKeepsKeywordsAddedMeanwhile();
    void deletedScheduledProject_data();
    void deletedScheduledProject();
    void oneRunPerProjectAndEngine_data();
    void oneRunPerProjectAndEngine();
    void windowWaitsForScheduledEngine();
};

// --- ticks ----------------------------------------------------------------------------------

// A is not due, B and C are: B first; nothing while B runs; then C; then A once it is due.
void TestAutoRun::tickSequence()
{
    Program p;
    // A is due tomorrow, B today and C three days ago. In list order A, B, C, B is entry 2 and C
    // is entry 3.
    writeProjects({{"A", {"N One"}, true, 1}, {"B", {"N Two"}, true, 0}, {"C", {"S One"}, true, -3}});
    // Holding n2 keeps B's run open, so the ticks during it can be checked.
    p.held.insert("n2");
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    // The first start goes to B, because A is passed over as not yet due.
    QTRY_COMPARE(p.autoBids(), QStringList{"N Two"});
    QTRY_VERIFY(p.server.hangingCount() > 0);
    QCOMPARE(w.scheduler()->scheduledProject()->name(), QStringLiteral("B"));
    QCOMPARE(w.scheduler()->projectIndex(), 2);
    // Ticks while B runs do nothing.
    p.waitTicks(4);
    QVERIFY(w.scheduler()->isBusy());
    QCOMPARE(w.scheduler()->projectIndex(), 2);
    QCOMPARE(p.autoBids(), QStringList{"N Two"});

    // Once B's request is answered, B finishes and the scheduler moves on to C, the next due
    // entry.
    p.release("n2");
    QTRY_COMPARE(p.autoBids(), QStringList({"N Two", "S One"}));
    QCOMPARE(w.scheduler()->projectIndex(), 3);
    QTRY_VERIFY(!w.scheduler()->isBusy());
    // Both runs moved their dates seven days on, while A's date stays at tomorrow.
    QTRY_COMPARE(storedNextLookup("C"), kToday.addDays(7));
    QCOMPARE(storedNextLookup("B"), kToday.addDays(7));
    QCOMPARE(storedNextLookup("A"), kToday.addDays(1));
    // Three more ticks start nothing, because no project is due.
    p.waitTicks(3);
    QCOMPARE(p.autoBids().size(), 2);

    // The walk begins again at the first entry.
    setStoredNextLookup("A", kToday);
    // A falls due through its file. The walk begins again at entry 1 and starts A, the third start
    // in the log.
    QTRY_COMPARE(p.autoBids(), QStringList({"N Two", "S One", "N One"}));
    QCOMPARE(w.scheduler()->projectIndex(), 1);
    QTRY_VERIFY(!w.scheduler()->isBusy());
    // No watchdog stop and no box took part in this sequence.
    QVERIFY(!p.env.log().contains("StopAutoRun"));
    QVERIFY(p.env.messages().shown.isEmpty());
}

void TestAutoRun::dueDates_data()
{
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<int>("dueInDays");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("panel");
    QTest::newRow("due today") << true << 0 << true << "Next LookUp: 03/17/2026";
    QTest::newRow("overdue") << true << -40 << true << "Next LookUp: 03/17/2026";
    QTest::newRow("tomorrow") << true << 1 << false << "Next LookUp: 03/11/2026";
    QTest::newRow("switched off, overdue") << false << -1 << false << "Auto LookUp is off";
}

void TestAutoRun::dueDates()
{
    QFETCH(bool, scheduled);
    QFETCH(int, dueInDays);
    QFETCH(bool, runs);
    QFETCH(QString, panel);
    Program p;
    writeProjects({{"Shop", {"N One"}, scheduled, dueInDays}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    if (runs) {
        // A due or overdue project starts once and, when done, has its date moved to kToday + 7
        // however late it was.
        QTRY_COMPARE(p.autoBids(), QStringList{"N One"});
        QTRY_VERIFY(!w.scheduler()->isBusy());
        QCOMPARE(storedNextLookup("Shop"), kToday.addDays(7));
    } else {
        // Four ticks pass without a start, and the stored date stays exactly as written.
        p.waitTicks(4);
        QVERIFY(p.autoBids().isEmpty());
        QCOMPARE(storedNextLookup("Shop"), kToday.addDays(dueInDays));
    }
    QCOMPARE(w.panelText("AutoRun"), panel);
}

// No project is written. The answerer rejects any modal dialog that opens. The scheduler still
// ticks, never starts a run and never logs under tmrScheduler_Timer, the label
// badProjectIsPassedOver finds its error under, and the panel shows that it is on.
void TestAutoRun::emptyProjectBox()
{
    Program p;
    ModalDialogs::setAnswerer([](QDialog* d) { d->reject(); });
    QCOMPARE(p.start(), 0);
    p.waitTicks(4);
    QVERIFY(!p.window().scheduler()->isBusy());
    QVERIFY(p.autoBids().isEmpty());
    QVERIFY(!p.env.log().contains("tmrScheduler_Timer"));
    QCOMPARE(p.window().panelText("AutoRun"), QStringLiteral("Scheduler On"));
}

// The date moves on at the start and again, from the day the run ended, at its end.
void TestAutoRun::nextDateCountsFromRunEnd()
{
    Program p;
    // One project on two engines, with the second held so the clock can move while the run is
    // open.
    writeProjects({{"Shop", {"N One", "N Two"}, true, 0}});
    p.held.insert("n2");
    QCOMPARE(p.start(), 0);
    QTRY_COMPARE(p.autoBids(), QStringList({"N One", "N Two"}));
    // The start already moved the date to kToday + 7.
    QCOMPARE(storedNextLookup("Shop"), kToday.addDays(7));
    // The clock moves to five past midnight of the next day before the held engine answers.
    platform::Clock::setNowForTest(QDateTime(kToday.addDays(1), QTime(0, 5)));
    p.release("n2");
    QTRY_VERIFY(!p.window().scheduler()->isBusy());
    // At the run's end the date is counted again from the day it ended: kToday + 1 + 7 gives
    // kToday + 8.
    QCOMPARE(storedNextLookup("Shop"), kToday.addDays(8));
    // Still not due, so no further start.
    p.waitTicks(3);
    QCOMPARE(p.autoBids().size(), 2);
}

// Engines run in project-file order; the reports follow the last one; the visible window
// of the same project and engine shows the new results.
void TestAutoRun::twoEnginesInFileOrder()
{
    Program p;
    // The project lists S Two before N One, the reverse of the engine file's order, and the runs
    // follow the project.
    writeProjects({{"Shop", {"S Two", "N One"}, true, 0}});
    p.held = {"s2", "n1"};
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    // The visible window shows N One while the scheduler starts with S Two.
    QCOMPARE(w.engineName(), QStringLiteral("N One"));
    QTRY_COMPARE(p.autoBids(), QStringList{"S Two"});
    QTRY_VERIFY(p.server.hangingCount() > 0);
    // The scheduled run works in its own keyword window, which stays hidden.
    QVERIFY(w.scheduler()->scheduledWindow() && w.scheduler()->scheduledWindow()->isHidden());
    // Another engine runs: the panel shows the date the start has already moved.
    QCOMPARE(w.panelText("AutoRun"), QStringLiteral("Next LookUp: 03/17/2026"));
    // Before any result, the visible window's k3 has no position.
    QCOMPARE(w.keywordWindow()->keywordList()->find("k3")->position(), QString());

    p.release("s2");
    QTRY_COMPARE(p.autoBids(), QStringList({"S Two", "N One"}));
    QTRY_VERIFY(p.server.hangingCount() > 0);
    // Now the shown engine is the one running, and the panel says a lookup is running.
    QCOMPARE(w.panelText("AutoRun"), QStringLiteral("LookUp is running..."));
    // No report pages exist while an engine of the run is still left.
    QVERIFY(!QFileInfo::exists(reportFile("Shop", "menu.html")));
    QVERIFY(!QFileInfo::exists(reportFile("Shop", "enginesummary.html")));

    p.release("n1");
    QTRY_VERIFY(!w.scheduler()->isBusy());
    // The reports appear only after the last engine, and the keyword summary holds a section for
    // each engine.
    QVERIFY(QFileInfo::exists(reportFile("Shop", "menu.html")));
    const QString summary = QString::fromUtf8(TestEnv::readFile(reportFile("Shop", "keywordsummary.html")));
    QVERIFY(summary.contains("<!--- Engine: S Two -->"));
    QVERIFY(summary.contains("<!--- Engine: N One -->"));
    // The visible N One window shows the scheduled result: position 3, as pageFor places k3.
    QCOMPARE(w.keywordWindow()->keywordList()->find("k3")->position(), QStringLiteral("3"));
    QCOMPARE(w.panelText("AutoRun"), QStringLiteral("Next LookUp: 03/17/2026"));
    QCOMPARE(p.requests("s2"), 1);
    QCOMPARE(p.requests("n1"), 1);
    QVERIFY(p.env.messages().shown.isEmpty());
}

// A due project with no engines still gets its report pages written and its date moved, and no
// request reaches the server.
void TestAutoRun::projectWithoutEngines()
{
    Program p;
    writeProjects({{"Empty", {}, true, 0}});
    QCOMPARE(p.start(), 0);
    QTRY_VERIFY(QFileInfo::exists(reportFile("Empty", "menu.html")));
    QTRY_VERIFY(!p.window().scheduler()->isBusy());
    QVERIFY(p.autoBids().isEmpty());
    QCOMPARE(storedNextLookup("Empty"), kToday.addDays(7));
    QCOMPARE(p.server.requestCount(), 0);
}

// A project whose file does not read is logged and passed over.
void TestAutoRun::badProjectIsPassedOver()
{
    Program p;
    writeProjects({{"Bad", {"N One"}, true, 0}, {"Good", {"N Two"}, true, 0}});
    // A Frequency value the load cannot take makes Bad's settings fail with an Overflow logged
    // under the tick's label.
    QVERIFY(IniValues::write(ProjectFiles::settingsFile("Bad"), "Schedler", "Frequency", "99999999999"));
    QCOMPARE(p.start(), 0);
    // Only Good's engine starts, and Bad is skipped without stopping the walk.
    QTRY_COMPARE(p.autoBids(), QStringList{"N Two"});
    QVERIFY(p.env.log().contains("tmrScheduler_Timer: Overflow"));
    QTRY_VERIFY(!p.window().scheduler()->isBusy());
    QCOMPARE(storedNextLookup("Good"), kToday.addDays(7));
}

// A scheduled run keeps what it cannot read before its saves cut it (the results of a keyword
// whose line is damaged, the project file it writes its next date into). Nobody watches it, so
// no box waits for a click then: the user is told when they next choose a project.
void TestAutoRun::damagedFilesOfAScheduledProject()
{
    Program p;
    // A is due in five days and B today, so only B runs; B is entry 2.
    writeProjects({{"A", {"N One"}, true, 5}, {"B", {"N Two"}, true, 0}});
    const QString folder = ProjectFiles::folder("B");
    const QString list = ProjectFiles::keywordListFile("B");
    const QString results = ProjectFiles::resultsFile("B", "N Two");
    const QString settings = ProjectFiles::settingsFile("B");
    // The second line, for k7, is the one the load cannot read, as the log below states; the last,
    // empty line ends the list.
    const QByteArray listBytes = "k3;-1\r\nk7;yes\r\n\r\n";
    const QByteArray resultsBytes = "k3;1234;5;1;;5+;http://www.myshop.example/k3;03/03/2026\r\n"
                                    "k7;99;2;1;;2+;http://www.myshop.example/k7;03/03/2026\r\n\r\n";
    TestEnv::writeFile(list, listBytes);
    TestEnv::writeFile(results, resultsBytes);
    // URL key 2, with NumURL 2, is what the settings load reports as not read.
    QVERIFY(IniValues::write(settings, "URL", "2", "no-bar.example"));
    QVERIFY(IniValues::write(settings, "URL", "NumURL", "2"));
    // The settings bytes are kept to compare with the copy the run makes before writing.
    const QByteArray settingsBytes = TestEnv::readFile(settings);
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QTRY_COMPARE(p.autoBids(), QStringList{"N Two"});
    QTRY_VERIFY(!w.scheduler()->isBusy());
    // No box appears during the unattended run.
    QVERIFY(p.env.messages().shown.isEmpty());

    // The run wrote the results without the unread keyword and its next date ...
    QTRY_VERIFY(TestEnv::readFile(results).startsWith("k3;"));
    QVERIFY(TestEnv::readFile(results) != resultsBytes);
    QVERIFY(!TestEnv::readFile(results).contains("k7"));
    QCOMPARE(storedNextLookup("B"), kToday.addDays(7));
    // ... after keeping what was there.
    const QString stamp = QStringLiteral("-damaged-2026-03-10-090000.dat");
    const QString listCopy = folder + "/Keywords" + stamp;
    const QString resultsCopy = folder + "/N Two" + stamp;
    const QString settingsCopy = folder + "/B" + stamp;
    QCOMPARE(TestEnv::readFile(listCopy), listBytes);
    QCOMPARE(TestEnv::readFile(resultsCopy), resultsBytes);
    QCOMPARE(TestEnv::readFile(settingsCopy), settingsBytes);
    const QString log = p.env.log();
    // Each damaged file gets one log line saying what was not read and where it was copied. The
    // keyword list's line also names the copy of the engine results.
    QVERIFY(log.contains("\r\nclsAccount_GetSettings error: the project file " + settings +
                         " could not be read whole, not read: key 2 in [URL]; copied to " + settingsCopy +
                         "\r\n"));
    QVERIFY(log.contains("\r\nfrmAutoBidetting_LoadKeywords error : the keyword list " + list +
                         " could not be read whole, not read: 1 of 2 lines (line 2); copied to " + listCopy +
                         ", " + resultsCopy + "\r\n"));

    // The user chooses the project: each file is told once.
    QComboBox* box = w.leftPanel()->projectBox();
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand as a
    // user's pick would emit it.
    box->setCurrentIndex(1);
    Q_EMIT box->activated(1);
    const QStringList expected{"The project file " + settings +
                                   " could not be read whole. Not read: key 2 in [URL]; the rest is loaded. "
                                   "The file was copied to " +
                                   settingsCopy + " before anything is written over it.",
                               "The keyword list " + list +
                                   " could not be read whole. Not read: 1 of 2 lines (line 2); the other "
                                   "lines are loaded. The file was "
                                   "copied to " +
                                   listCopy + ", and the project's engine results to " + resultsCopy +
                                   ", before anything is written over them."};
    // Every box is titled Open File. The texts come in the order settings file, then keyword list.
    QStringList shown;
    for (const testsupport::ShownMessage& m : p.env.messages().shown) {
        QCOMPARE(m.title, QStringLiteral("Open File"));
        shown.append(m.text);
    }
    QCOMPARE(shown, expected);
    // Choosing the other project and then this one again shows nothing new: each damaged file is
    // told only once.
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    box->setCurrentIndex(1);
    Q_EMIT box->activated(1);
    QCOMPARE(p.env.messages().shown.size(), 2);
}

// --- the report mail ------------------------------------------------------------------------

void TestAutoRun::mailAttachments_data()
{
    QTest::addColumn<bool>("engineSummary");
    QTest::addColumn<bool>("keywordSummary");
    QTest::addColumn<QString>("rankingDetail");
    QTest::addColumn<QStringList>("files");    // in the report folder
    // The result is menu.html, then the expected names, then an empty string, so its size is
    // expected.size() + 2.
    QTest::addColumn<QStringList>("expected"); // after menu.html, before the empty element

    const QStringList all{"menu.html", "enginesummary.html", "keywordsummary.html", "rankingdetail.html"};
    QTest::newRow("no report chosen") << false << false << "False" << all << QStringList();
    QTest::newRow("all chosen") << true << true << "True" << all
                                << QStringList{"enginesummary.html", "keywordsummary.html",
                                               "rankingdetail.html"};
    // Only keywordsummary.html exists. The missing pages are left out, yet menu.html is still the
    // first entry.
    QTest::newRow("missing report left out, missing index kept")
        << true << true << "True" << QStringList{"keywordsummary.html"} << QStringList{"keywordsummary.html"};
    QTest::newRow("ranking details False") << false << false << "False" << all << QStringList();
    // The names differ in letter case from the usual ones. They are still matched, and are listed
    // as they are spelled on disk.
    QTest::newRow("letter case of the files")
        << true << false << "True" << QStringList{"Menu.html", "EngineSummary.HTML", "RankingDetail.html"}
        << QStringList{"EngineSummary.HTML", "RankingDetail.html"};
}

void TestAutoRun::mailAttachments()
{
    QFETCH(bool, engineSummary);
    QFETCH(bool, keywordSummary);
    QFETCH(QString, rankingDetail);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    TestEnv env;
    // A bare TestEnv with no window. The report folder is created here and filled with stub pages.
    const QString folder = ReportFiles::makeProjectFolder("Shop");
    for (const QString& name : files)
        TestEnv::writeFile(QDir(folder).filePath(name), "<html></html>");
    Project project;
    project.setName("Shop");
    project.setEngineSummaryReport(engineSummary);
    project.setKeywordSummaryReport(keywordSummary);
    project.setRankingDetailReport(rankingDetail);
    const QStringList list = ReportMail::attachments(project);
    // With all reports chosen and present this is 3 + 2 = 5 entries.
    QCOMPARE(list.size(), expected.size() + 2);
    QCOMPARE(QFileInfo(list.first()).fileName().toLower(), QStringLiteral("menu.html"));
    // The index page's path lies in the project's report folder.
    QCOMPARE(QFileInfo(list.first()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QStringList names;
    // Only the middle entries, between the index page and the empty last one, are compared by file
    // name.
    for (const QString& path : list.mid(1, expected.size()))
        names.append(QFileInfo(path).fileName());
    QCOMPARE(names, expected);
    QCOMPARE(list.last(), QString());
}

void TestAutoRun::mailFields_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("reporterName");
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("accessType");
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("proxyUser");
    QTest::addColumn<QString>("expectedSubject");
    QTest::addColumn<QString>("expectedFrom");
    QTest::addColumn<QString>("expectedProxy");
    QTest::addColumn<QString>("expectedUser");

    QTest::newRow("name and address") << "Weekly"
                                      << "Ann"
                                      << "ann@example.com" << 2 << ""
                                      << ""
                                      << "Weekly"
                                      << "\"Ann\" <ann@example.com>"
                                      << ""
                                      << "";
    // A name without an address still gets angle brackets, here empty.
    QTest::newRow("name without address") << ""
                                          << "Ann"
                                          << "" << 1 << ""
                                          << ""
                                          << "Orvanta Report for Shop"
                                          << "\"Ann\" <>"
                                          << ""
                                          << "";
    QTest::newRow("address only") << ""
                                  << ""
                                  << "ann@example.com" << 1 << ""
                                  << ""
                                  << "Orvanta Report for Shop"
                                  << "ann@example.com"
                                  << ""
                                  << "";
    QTest::newRow("neither: the recipient") << ""
                                            << ""
                                            << "" << 1 << ""
                                            << ""
                                            << "Orvanta Report for Shop"
                                            << "boss@example.com"
                                            << ""
                                            << "";
    QTest::newRow("direct access ignores a stored proxy") << ""
                                                          << ""
                                                          << "" << 1 << "proxy.example"
                                                          << "pat"
                                                          << "Orvanta Report for Shop"
                                                          << "boss@example.com"
                                                          << ""
                                                          << "";
    // Access type 2 without a proxy host uses no proxy, and the stored log-in is not used either.
    QTest::newRow("proxy access without a proxy host") << ""
                                                       << ""
                                                       << "" << 2 << ""
                                                       << "pat"
                                                       << "Orvanta Report for Shop"
                                                       << "boss@example.com"
                                                       << ""
                                                       << "";
    QTest::newRow("through the proxy, with log-in") << ""
                                                    << ""
                                                    << "" << 2 << "proxy.example"
                                                    << "pat"
                                                    << "Orvanta Report for Shop"
                                                    << "boss@example.com"
                                                    << "proxy.example"
                                                    << "pat";
    QTest::newRow("through the proxy, without log-in") << ""
                                                       << ""
                                                       << "" << 2 << "proxy.example"
                                                       << ""
                                                       << "Orvanta Report for Shop"
                                                       << "boss@example.com"
                                                       << "proxy.example"
                                                       << "";
}

void TestAutoRun::mailFields()
{
    QFETCH(QString, subject);
    QFETCH(QString, reporterName);
    QFETCH(QString, email);
    QFETCH(int, accessType);
    QFETCH(QString, proxy);
    QFETCH(QString, proxyUser);
    QFETCH(QString, expectedSubject);
    QFETCH(QString, expectedFrom);
    QFETCH(QString, expectedProxy);
    QFETCH(QString, expectedUser);
    TestEnv env;
    Project project;
    project.setName("Shop");
    project.setReportTo("boss@example.com");
    project.setCc("cc@example.com");
    project.setSubject(subject);
    Preferences settings;
    settings.setReporterName(reporterName);
    settings.setEmail(email);
    settings.setAccessType(accessType);
    settings.setProxy(proxy);
    settings.setPort("3128");
    settings.setHttpUserName(proxyUser);
    settings.setHttpPassword("secret");
    settings.setSmtpServer("mail.example");
    settings.setSmtpPort("2525");
    SmtpSender sender;
    // Fills the sender from the project and the preferences without sending anything, so every
    // field can be read back.
    ReportMail::fill(sender, project, settings);
    const MailMessage& mail = sender.message();
    QCOMPARE(mail.toRecipient(), QStringLiteral("boss@example.com"));
    QCOMPARE(mail.emailToSend(), QStringLiteral("boss@example.com"));
    QCOMPARE(mail.cc(), QStringLiteral("cc@example.com"));
    QCOMPARE(mail.subject(), expectedSubject);
    QCOMPARE(mail.from(), expectedFrom);
    QCOMPARE(mail.msgFormat(), QStringLiteral("text"));
    QCOMPARE(mail.bodyText(), ReportMail::bodyText);
    // Recipient, copy, format, body and priority are the same in every row. Only the subject, From
    // and the proxy fields vary.
    QCOMPARE(mail.priority(), 1);
    QCOMPARE(sender.host(), QStringLiteral("mail.example"));
    QCOMPARE(sender.port(), QStringLiteral("2525"));
    QCOMPARE(sender.proxy(), expectedProxy);
    // The proxy port and the password appear only together with a proxy host or user, as the
    // ternaries in these checks require.
    QCOMPARE(sender.proxyPort(), expectedProxy.isEmpty() ? QString() : QStringLiteral("3128"));
    QCOMPARE(sender.userName(), expectedUser);
    QCOMPARE(sender.password(), expectedUser.isEmpty() ? QString() : QStringLiteral("secret"));
}

void TestAutoRun::scheduledMail_data()
{
    QTest::addColumn<bool>("sendReport");
    QTest::addColumn<QString>("reportTo");
    QTest::addColumn<bool>("mailed");
    QTest::newRow("not asked") << false << "boss@example.com" << false;
    QTest::newRow("asked, no recipient") << true << "" << false;
    QTest::newRow("asked") << true << "boss@example.com" << true;
}

// The mail carries the scheduled project's reports while another project is displayed.
void TestAutoRun::scheduledMail()
{
    QFETCH(bool, sendReport);
    QFETCH(QString, reportTo);
    QFETCH(bool, mailed);
    // Without the Python SMTP module, no local mail server can run and the test is skipped.
    if (!MailServer::available())
        QSKIP("python3-aiosmtpd is not installed");
    Program p;
    MailServer mail;
    QVERIFY2(mail.isRunning(), qPrintable(mail.error()));
    p.useMailServer(mail.port());
    // Other comes first and so is the displayed project, with scheduling off. Shop is the one that
    // runs, so the mail must come from Shop's reports and settings.
    writeProjects({{"Other", {"N One"}, false, 0, true, "other@example.com"},
                   {"Shop", {"N Two"}, true, 0, sendReport, reportTo}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QTRY_COMPARE(p.autoBids(), QStringList{"N Two"});
    QTRY_VERIFY(!w.scheduler()->isBusy());
    QCOMPARE(w.displayedProject()->name(), QStringLiteral("Other"));
    if (!mailed) {
        // No mail sender is made when no mail is due.
        QVERIFY(!w.reportMailSender());
        p.waitTicks(3);
        QCOMPARE(mail.messageCount(), 0);
        return;
    }
    // The send can take a while, so the wait is extended to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(mail.messageCount(), 1, 20000);
    // The sender is dropped once the mail is sent.
    QTRY_VERIFY(!w.reportMailSender());
    const QJsonObject message = MailServer::parse(mail.messageFile(0));
    QCOMPARE(header(message, "Subject"), QStringLiteral("Orvanta Report for Shop"));
    QCOMPARE(header(message, "To"), QStringLiteral("boss@example.com"));
    QVERIFY(header(message, "From").contains(QStringLiteral("Ann")));
    QVERIFY(header(message, "From").contains(QStringLiteral("<ann@example.com>")));
    // The index page first, then the two chosen summaries; ranking detail was written as False.
    QCOMPARE(attachmentNames(message),
             QStringList({"menu.html", "enginesummary.html", "keywordsummary.html"}));
    // The body text is the first part of the parsed mail.
    const QString body = message.value("parts").toArray()[0].toObject().value("text").toString();
    QVERIFY(body.simplified().startsWith("Your Orvanta reports have been attached."));
    QVERIFY(!p.env.log().contains("SentReport_Error"));
}

// The mail fails: one log line, and the scheduler goes on with the next project.
void TestAutoRun::mailServerDown()
{
    Program p;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    p.useMailServer(closedPort);
    writeProjects({{"Shop", {"N One"}, true, 0, true, "boss@example.com"}, {"Next", {"N Two"}, true, 0}});
    QCOMPARE(p.start(), 0);
    // The mail failure does not hold the scheduler back: Next starts after Shop.
    QTRY_COMPARE(p.autoBids(), QStringList({"N One", "N Two"}));
    QTRY_COMPARE_WITH_TIMEOUT(p.logCount("SentReport_Error: "), 1, 20000);
    QTRY_VERIFY(!p.window().reportMailSender());
    QTRY_VERIFY(!p.window().scheduler()->isBusy());
    // Even after waiting, the failure is logged exactly once.
    QCOMPARE(p.logCount("SentReport_Error: "), 1);
    QCOMPARE(storedNextLookup("Next"), kToday.addDays(7));
}

// --- the all-engines run ----------------------------------------------------------------

void TestAutoRun::allEngines()
{
    if (!MailServer::available())
        QSKIP("python3-aiosmtpd is not installed");
    Program p;
    MailServer mail;
    QVERIFY2(mail.isRunning(), qPrintable(mail.error()));
    p.useMailServer(mail.port());
    // Scheduling is off, and the engines are listed out of the engine file's order.
    writeProjects({{"Shop", {"S Two", "N One", "S One", "N Two"}, false, 0, true, "boss@example.com"}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    w.commands()->action("lookUpAllEngines")->trigger();
    QVERIFY(w.allEnginesRun()->isRunning());
    // One beep marks the walk's end.
    QTRY_COMPARE_WITH_TIMEOUT(p.env.bell().beeps, 1, 20000);
    QStringList order;
    // Collapses consecutive requests to one stem, giving the order the engines were visited: n1,
    // n2, s1, s2. This is the engine file's order, not the project's.
    for (const auto& request : p.server.requests()) {
        const QString stem = request.path().section(u'/', 1, 1);
        if (order.isEmpty() || order.last() != stem)
            order.append(stem);
    }
    QCOMPARE(order, QStringList({"n1", "n2", "s1", "s2"}));
    for (const auto& entry : kEngines)
        QCOMPARE(p.requests(entry.second), 1);
    QVERIFY(!w.allEnginesRun()->isRunning());
    // The walk's reports count as fresh, and its engine summary includes the last engine, S Two.
    QVERIFY(w.reportsFresh());
    const QString summary = QString::fromUtf8(TestEnv::readFile(reportFile("Shop", "enginesummary.html")));
    QVERIFY(summary.contains("S Two"));
    QVERIFY(QFileInfo::exists(reportFile("Shop", "menu.html")));
    QTRY_COMPARE_WITH_TIMEOUT(mail.messageCount(), 1, 20000);
    QCOMPARE(attachmentNames(MailServer::parse(mail.messageFile(0))),
             QStringList({"menu.html", "enginesummary.html", "keywordsummary.html"}));
    // Two more ticks bring no second beep and no scheduled start.
    p.waitTicks(2);
    QCOMPARE(p.env.bell().beeps, 1);
    QVERIFY(p.autoBids().isEmpty());
}

// Stop ends the walk: no further engine, no reports, no mail, and no later Completed takes
// it up again.
void TestAutoRun::allEnginesStop()
{
    Program p;
    writeProjects({{"Shop", {"N One", "N Two", "S One", "S Two"}, false, 0, true, "boss@example.com"}});
    // Holding n2 stops the walk at the second engine.
    p.held.insert("n2");
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    CommandActions* c = w.commands();
    c->action("lookUpAllEngines")->trigger();
    QTRY_VERIFY(p.server.hangingCount() > 0);
    QCOMPARE(w.engineName(), QStringLiteral("N Two"));
    // Stop is given while N Two's request hangs.
    c->action("stopLookup")->trigger();
    QTRY_COMPARE(w.panelText("Description"), QStringLiteral("stop"));
    QVERIFY(!w.allEnginesRun()->isRunning());
    // Releasing the holds after Stop starts nothing new: S One gets no request.
    p.held.clear();
    p.waitTicks(2);
    QCOMPARE(p.requests("s1"), 0);

    // Later all-keywords lookups end with Completed; the walk stays ended.
    for (int round = 1; round <= 2; ++round) {
        c->action("lookUpAll")->trigger();
        QTRY_COMPARE(w.panelText("Description"), QStringLiteral("Look up completed"));
        p.waitTicks(2);
        // Each round adds one n2 request, giving 2 after the first round and 3 after the second.
        QCOMPARE(p.requests("n2"), 1 + round);
    }
    QCOMPARE(p.requests("s2"), 0);
    // The window is still on N Two, with no beep, reports or mail, so the walk never moved on.
    QCOMPARE(w.engineName(), QStringLiteral("N Two"));
    QCOMPARE(p.env.bell().beeps, 0);
    QVERIFY(!w.reportsFresh());
    QVERIFY(!QFileInfo::exists(reportFile("Shop", "menu.html")));
    QVERIFY(!w.reportMailSender());
}

// The reports an all-engines run made are fresh for its project only: the next project's
// Report > HTML writes that project's summaries, so its index page's links land.
void TestAutoRun::freshReportsStayWithTheirProject()
{
    Program p;
    // Two projects, both with scheduling off, so only the command runs.
    writeProjects({{"Shop", {"N One"}, false, 0}, {"Next", {"N Two"}, false, 0}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QCOMPARE(w.displayedProject()->name(), QStringLiteral("Shop"));
    w.commands()->action("lookUpAllEngines")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(p.env.bell().beeps, 1, 20000);
    // The walk's reports are fresh while Shop is shown.
    QVERIFY(w.reportsFresh());

    // The user picks the other project in the box.
    QComboBox* box = w.leftPanel()->projectBox();
    box->setCurrentIndex(box->findText(QStringLiteral("Next")));
    Q_EMIT box->activated(box->currentIndex());
    QCOMPARE(w.displayedProject()->name(), QStringLiteral("Next"));
    QVERIFY(w.keywordWindow());
    // After switching to Next, its reports are not fresh.
    QVERIFY(!w.reportsFresh());
    // So Report > HTML writes Next's own summaries, and every page its index links to exists.
    w.commands()->action("htmlReport")->trigger();
    for (const char* page : {"menu.html", "enginesummary.html", "keywordsummary.html"})
        QVERIFY2(QFileInfo::exists(reportFile("Next", page)), page);
}

// Closing the keyword window in the middle of the walk ends the walk as Stop does: a later
// lookup's Completed does not take it up again.
void TestAutoRun::allEnginesWindowClosed()
{
    Program p;
    writeProjects({{"Shop", {"N One", "N Two", "S One", "S Two"}, false, 0, true, "boss@example.com"}});
    // Holding n1 keeps the walk at its first engine.
    p.held.insert("n1");
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    CommandActions* c = w.commands();
    c->action("lookUpAllEngines")->trigger();
    QTRY_VERIFY(p.server.hangingCount() > 0);
    // Closing every subwindow removes the keyword window and ends the walk at once.
    w.mdiArea()->closeAllSubWindows();
    QVERIFY(!w.keywordWindow());
    QVERIFY(!w.allEnginesRun()->isRunning());
    p.held.clear();

    // The user opens another engine and looks up all its keywords.
    QTreeWidget* tree = w.leftPanel()->engineTree();
    // Picking the N Two node in the engine tree opens a keyword window on that engine.
    const QList<QTreeWidgetItem*> nodes = tree->findItems("N Two", Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(nodes.size(), 1);
    tree->setCurrentItem(nodes.first());
    QVERIFY(w.keywordWindow());
    c->action("lookUpAll")->trigger();
    QTRY_COMPARE(w.panelText("Description"), QStringLiteral("Look up completed"));
    p.waitTicks(3);
    // Only the one N Two lookup ran, and no S engine got a request.
    QCOMPARE(p.requests("n2"), 1);
    QCOMPARE(p.requests("s1"), 0);
    QCOMPARE(p.requests("s2"), 0);
    QCOMPARE(w.engineName(), QStringLiteral("N Two"));
    QCOMPARE(p.env.bell().beeps, 0);
    QVERIFY(!QFileInfo::exists(reportFile("Shop", "menu.html")));
    QVERIFY(!w.reportMailSender());
}

void TestAutoRun::allEnginesUnwritableGiveOneBox_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("whole walk") << false;
    QTest::newRow("stopped at the second engine") << true;
}

// One command, one box: the walk's engines that could not write their files are told with
// the reports at its end, or where it is stopped.
void TestAutoRun::allEnginesUnwritableGiveOneBox()
{
    QFETCH(bool, stopped);
    Program p;
    writeProjects({{"Shop", {"N One", "N Two"}, false, 0}});
    // When the walk is stopped, n2 is held so Stop lands at the second engine.
    if (stopped)
        p.held.insert("n2");
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    // Plain files where the results and the project's reports folders must be.
    const QString results = ResultFiles::resultsFolder();
    const QString reports = ReportFiles::projectFolder("Shop");
    // After the folder is removed, a plain file takes its path, so every file meant to go beneath
    // it fails to be written.
    for (const QString& path : {results, reports}) {
        QDir(path).removeRecursively();
        TestEnv::writeFile(path, "a file where a folder must be");
    }
    QVERIFY(p.env.messages().shown.isEmpty());
    w.commands()->action("lookUpAllEngines")->trigger();
    if (stopped) {
        QTRY_VERIFY_WITH_TIMEOUT(p.server.hangingCount() > 0, 20000);
        QCOMPARE(w.engineName(), QStringLiteral("N Two"));
        w.commands()->action("stopLookup")->trigger();
        QTRY_COMPARE(w.panelText("Description"), QStringLiteral("stop"));
        // Stop brings the single box.
        QTRY_COMPARE(p.env.messages().shown.size(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(p.env.bell().beeps, 1, 20000);
    }
    p.waitTicks(2);
    // Two more ticks later there is still one box, whether the walk ended or was stopped.
    QCOMPARE(p.env.messages().shown.size(), 1);
    const testsupport::ShownMessage box = p.env.messages().shown.first();
    QCOMPARE(box.title, QStringLiteral("Save File"));
    QVERIFY2(box.text.startsWith(QStringLiteral("These files could not be written:\n")),
             qPrintable(box.text));
    // The first engine's pages and results file.
    QVERIFY2(box.text.contains(reports), qPrintable(box.text));
    // A path under the results folder, since the trailing slash marks a file beneath it.
    QVERIFY2(box.text.contains(results + QStringLiteral("/")), qPrintable(box.text));
    // N Two is named only when the walk ran to its end; stopped at N Two, only the first engine's
    // files are listed.
    QCOMPARE(box.text.contains(QStringLiteral("N Two")), !stopped);
    QVERIFY(!w.allEnginesRun()->isRunning());
}

// --- recovery -------------------------------------------------------------------------------

void TestAutoRun::watchdogStopsHungRun()
{
    Program p;
    // Hung asks for mail, and Next follows it in the list.
    writeProjects({{"Hung", {"N One"}, true, 0, true, "boss@example.com"}, {"Next", {"N Two"}, true, 0}});
    p.held.insert("n1");
    AutoRunTiming timing = fastTiming();
    // A watchdog of 1.5 s, the figure the log line states.
    timing.watchdogMs = 1500;
    QCOMPARE(p.start(timing), 0);
    MainWindow& w = p.window();
    // After the watchdog stops Hung, the walk still starts Next.
    QTRY_COMPARE_WITH_TIMEOUT(p.autoBids(), QStringList({"N One", "N Two"}), 10000);
    QTRY_VERIFY(!w.scheduler()->isBusy());
    QCOMPARE(p.logCount("StopAutoRun: "), 1);
    QVERIFY(p.env.log().contains("StopAutoRun: project 'Hung', engine 'N One': no progress for 1.5 s"));
    // The stopped project gets no mail and no reports, while Next gets its reports.
    QVERIFY(!w.reportMailSender());
    QVERIFY(!QFileInfo::exists(reportFile("Hung", "menu.html")));
    QVERIFY(QFileInfo::exists(reportFile("Next", "menu.html")));
    // The date moved at the start stays: the stopped project is not due again today.
    QCOMPARE(storedNextLookup("Hung"), kToday.addDays(7));
    // The watchdog's stop also ends the hanging request.
    QCOMPARE(p.server.hangingCount(), 0);
}

void TestAutoRun::failingStep_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("autoBids");
    QTest::newRow("Scheduler") << "Scheduler"
                               << "Scheduler_Error: " << QStringList{"S One"};
    QTest::newRow("AutoBid") << "AutoBid"
                             << "frmMain_AutoBid error:  " << QStringList{"N One", "S One"};
    QTest::newRow("tmrNext") << "tmrNext"
                             << "tmrNext_Timer error: " << QStringList{"N One", "S One"};
}

void TestAutoRun::failingStep()
{
    QFETCH(QString, step);
    QFETCH(QString, label);
    QFETCH(QStringList, autoBids);
    if (!MailServer::available())
        QSKIP("python3-aiosmtpd is not installed");
    Program p;
    MailServer mail;
    QVERIFY2(mail.isRunning(), qPrintable(mail.error()));
    p.useMailServer(mail.port());
    writeProjects(
        {{"Broken", {"N One", "N Two"}, true, 0, true, "boss@example.com"}, {"Next", {"S One"}, true, 0}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    bool failed = false;
    // The hook is called with each step's name. It throws an InvalidCall AppError the first time
    // the named step is reached and lets every later call pass.
    w.scheduler()->setAutoRunFaultForTest([&](const QString& at) {
        if (at == step && !failed) {
            failed = true;
            throw platform::AppError(platform::err::InvalidCall);
        }
    });
    QTRY_COMPARE(p.autoBids(), autoBids);
    QTRY_VERIFY(!w.scheduler()->isBusy());
    QVERIFY(p.env.log().contains(label + platform::errorDescription(platform::err::InvalidCall)));
    // Broken is stopped exactly once, with no reports and no start of its second engine.
    QCOMPARE(p.logCount("StopAutoRun: project 'Broken'"), 1);
    QVERIFY(!QFileInfo::exists(reportFile("Broken", "menu.html")));
    QCOMPARE(p.requests("n2"), 0);
    // No scheduled window is left behind.
    QVERIFY(!w.scheduler()->scheduledWindow());
    p.waitTicks(2);
    QCOMPARE(mail.messageCount(), 0);
    // The date moved at the start stays.
    QCOMPARE(storedNextLookup("Broken"), kToday.addDays(7));
}

// A Completed from a window the run has left behind, or a second one, moves nothing on.
void TestAutoRun::lateCompleted()
{
    Program p;
    writeProjects({{"Shop", {"N One", "N Two", "S One"}, true, 0}});
    // Both first engines are held, so each release opens the next step.
    p.held = {"n1", "n2"};
    // The next step waits long enough for the wait below to see the first Completed alone
    // (replies come back from the network thread at any turn of the event loop).
    AutoRunTiming timing = fastTiming();
    timing.nextStepMs = 300;
    QCOMPARE(p.start(timing), 0);
    MainWindow& w = p.window();
    QTRY_VERIFY(p.server.hangingCount() > 0);
    // QPointer turns null if the first window is deleted, which the hook checks before emitting.
    QPointer<KeywordWindow> first = w.scheduler()->scheduledWindow();
    QVERIFY(first);
    // The first window speaks again just as the run starts its next engine.
    int late = 0;
    // At an AutoBid step, while the first window exists, the hook makes it emit completed again,
    // as a late repeat.
    w.scheduler()->setAutoRunFaultForTest([&](const QString& step) {
        if (step == QLatin1String("AutoBid") && first) {
            ++late;
            Q_EMIT first->completed();
        }
    });
    // The spy counts every completed emission of the first window.
    QSignalSpy completed(first.data(), &KeywordWindow::completed);
    p.release("n1");
    // The release brings the first completed signal.
    QTRY_COMPARE(completed.size(), 1);
    // Then a second completed is emitted by hand.
    Q_EMIT first->completed();
    QTRY_COMPARE(p.autoBids(), QStringList({"N One", "N Two"}));
    QTRY_VERIFY(p.server.hangingCount() > 0);
    // The hook fired once, at N Two's start.
    QCOMPARE(late, 1);
    // N Two keeps running: nothing stepped past it.
    p.waitTicks(4);
    QCOMPARE(p.autoBids(), QStringList({"N One", "N Two"}));
    // Four ticks later the scheduled window is still online on N Two.
    QVERIFY(w.scheduler()->scheduledWindow() && w.scheduler()->scheduledWindow()->isOnline());
    p.release("n2");
    QTRY_COMPARE(p.autoBids(), QStringList({"N One", "N Two", "S One"}));
    QTRY_VERIFY(!w.scheduler()->isBusy());
    // Each engine got one request, so neither late signal started an extra step.
    QCOMPARE(p.requests("n2"), 1);
    QCOMPARE(p.requests("s1"), 1);
    QVERIFY(!p.env.log().contains("StopAutoRun"));
}

// The next date cannot be stored: the project runs once and not again that day.
void TestAutoRun::unwritableProjectFile()
{
    Program p;
    writeProjects({{"Shop", {"N One"}, true, 0}});
    // A link to a file whose path leaves no room for the partial file of a write beside it
    // (a path takes at most 4,095 bytes): reading works, every write fails (also as root).
    const QString file = ProjectFiles::settingsFile("Shop");
    // The target path is 4,090 bytes, five below the 4,095-byte limit the comment above gives.
    constexpr qsizetype kTargetBytes = 4090;
    QString target = p.env.path(QStringLiteral("deep"));
    // Each pass adds a slash and 200 'd's while one more pass would still leave more than 20 bytes
    // to spare. The last part is 'x's that bring the path to exactly 4,090 characters: size + 1
    // slash + (4,090 - size - 1).
    while (target.size() + 201 < kTargetBytes - 20)
        target += u'/' + QString(200, u'd');
    target += u'/' + QString(kTargetBytes - target.size() - 1, u'x');
    // All characters are ASCII, so the encoded path has the same length, which the check confirms.
    QCOMPARE(QFile::encodeName(target).size(), kTargetBytes);
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    // The settings file moves to the long path and a link takes its place, so reads go through the
    // link.
    QVERIFY(QFile::rename(file, target));
    QVERIFY(QFile::link(target, file));
    // Cleared so the program's first read goes through the link.
    platform::IniFile::clearCache();
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QTRY_COMPARE(p.autoBids(), QStringList{"N One"});
    QTRY_VERIFY(!w.scheduler()->isBusy());
    // The run starts and logs that its next date was not stored.
    QVERIFY(p.env.log().contains("StartAutoRun: the next lookup date of 'Shop' was not stored"));
    p.waitTicks(4);
    QCOMPARE(p.autoBids().size(), 1);
    // The stored date stays kToday, yet the same day sees no second start.
    QCOMPARE(storedNextLookup("Shop"), kToday);
    // The next day it is due again.
    platform::Clock::setNowForTest(QDateTime(kToday.addDays(1), QTime(9, 0)));
    QTRY_COMPARE(p.autoBids().size(), 2);
}

// Yes to both questions ends the scheduled run: no request reaches the engine afterwards
// and nothing runs after the unload.
void TestAutoRun::closeDuringScheduledRun()
{
    Program p;
    writeProjects({{"Shop", {"N One", "N Two"}, true, 0}});
    // N One is held, so the run is open when the window closes.
    p.held.insert("n1");
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QTRY_VERIFY(p.server.hangingCount() > 0);
    QVERIFY(w.scheduler()->scheduledWindow()->isOnline());
    // The spy counts unloaded signals, which come after the queued writes finish.
    QSignalSpy unloaded(&w, &MainWindow::unloaded);
    // Yes to both questions closing asks.
    p.env.messages().answers.enqueue(platform::mb::AnswerYes);
    p.env.messages().answers.enqueue(platform::mb::AnswerYes);
    w.close();
    // Once the pages the run has queued are written.
    QTRY_COMPARE(unloaded.size(), 1);
    // Two boxes are shown; the second asks whether to cancel the scheduled run.
    QCOMPARE(p.env.messages().shown.size(), 2);
    QCOMPARE(p.env.messages().shown[1].text,
             QStringLiteral("Auto bidding is currently running, do you want to cancel the AutoBid and close "
                            "the program?"));
    // The stop is logged once with its reason.
    QCOMPARE(p.logCount("StopAutoRun: project 'Shop', engine 'N One': the program closes"), 1);
    QVERIFY(!w.scheduler()->scheduledWindow());
    QVERIFY(!w.scheduler()->isBusy());
    QTRY_COMPARE(p.server.hangingCount(), 0);
    // A snapshot of requests and log, to show that ten idle ticks change neither.
    const int requests = p.server.requestCount();
    const QString log = p.env.log();
    p.held.clear();
    // The holds are cleared first, so any request that was still made would be answered and show
    // up in the counts.
    QTest::qWait(10 * fastTiming().tickMs);
    QCOMPARE(p.server.requestCount(), requests);
    QCOMPARE(p.env.log(), log);
    QCOMPARE(p.requests("n2"), 0);
}

void TestAutoRun::runEndedEarlyKeepsFinishedKeywords_data()
{
    QTest::addColumn<bool>("scheduled");
    QTest::newRow("scheduled run, Exit") << true;
    QTest::newRow("all-engines walk, Stop") << false;
}

// A run that ends early keeps what it finished: k1 and k2 have answered, k3 and k4 are held
// when the program is closed during the scheduled run, or the all-engines walk is stopped.
// The engine's results file holds the new results of k1 and k2 and the old ones of k3 and
// k4, in list order; the stopped walk writes the keyword list file as the keyword commands
// write it.
void TestAutoRun::runEndedEarlyKeepsFinishedKeywords()
{
    QFETCH(bool, scheduled);
    Program p;
    writeProjects({{"Shop", {"N One", "N Two"}, scheduled, 0}});
    // "k1;1" reads as ticked and is written "k1;-1".
    TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), "k1;1\r\nk2;-1\r\nk3;-1\r\nk4;-1\r\n\r\n");
    const QString results = ProjectFiles::resultsFile("Shop", "N One");
    const QByteArray k3 = "k3;30;8;1;;8+;http://www.myshop.example/old3;01/02/2024\r\n";
    const QByteArray k4 = "k4;40;9;1;;9+;http://www.myshop.example/old4;01/02/2024\r\n";
    // Old results exist for all four keywords, with positions 6 to 9.
    TestEnv::writeFile(results, "k1;10;6;1;;6+;http://www.myshop.example/old1;01/02/2024\r\n"
                                "k2;20;7;1;;7+;http://www.myshop.example/old2;01/02/2024\r\n" +
                                    k3 + k4 + "\r\n");
    p.heldKeywords = {"k3", "k4"};
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    // In the walk's case, the command starts the lookup; in the scheduled case, startup does.
    if (!scheduled)
        w.commands()->action("lookUpAllEngines")->trigger();
    const QString day = platform::shortDate(kToday);
    // True once the window doing the run is online on N One and both k1 and k2 carry today's date
    // as their status.
    const auto finished = [&] {
        KeywordWindow* window = scheduled ? w.scheduler()->scheduledWindow() : w.keywordWindow();
        if (!window || !window->isOnline() || window->engineName() != "N One")
            return false;
        const std::shared_ptr<KeywordList> list = window->keywordList();
        return list->find("k1")->status() == day && list->find("k2")->status() == day;
    };
    // The check also waits until both held keywords have a hanging request.
    QTRY_VERIFY_WITH_TIMEOUT(finished() && p.server.hangingCount() == 2, 20000);
    // The scheduled case ends with Exit and two Yes answers, the walk's case with Stop.
    if (scheduled) {
        p.env.messages().answers.enqueue(platform::mb::AnswerYes);
        p.env.messages().answers.enqueue(platform::mb::AnswerYes);
        w.close();
        QVERIFY(!w.scheduler()->scheduledWindow());
    } else {
        w.commands()->action("stopLookup")->trigger();
        QTRY_COMPARE(w.panelText("Description"), QStringLiteral("stop"));
        QVERIFY(!w.allEnginesRun()->isRunning());
    }
    // A scheduled run leaves the list file to the visible window, which may have saved a newer
    // one since the run loaded it.
    QCOMPARE(TestEnv::readFile(ProjectFiles::keywordListFile("Shop")),
             scheduled ? QByteArray("k1;1\r\nk2;-1\r\nk3;-1\r\nk4;-1\r\n\r\n")
                       : QByteArray("k1;-1\r\nk2;-1\r\nk3;-1\r\nk4;-1\r\n\r\n"));
    // k1 and k2 get positions 1 and 2 from pageFor. Their old positions 6 and 7 move to field 5,
    // and both changes are +5 (6 - 1 and 7 - 2). k3 and k4 keep their old lines.
    QCOMPARE(TestEnv::readFile(results), "k1;1234;1;1;6;+5;http://www.myshop.example/k1;" + day.toUtf8() +
                                             "\r\n" + "k2;1234;2;1;7;+5;http://www.myshop.example/k2;" +
                                             day.toUtf8() + "\r\n" + k3 + k4 + "\r\n");
    // The second engine never started.
    QCOMPARE(p.requests("n2"), 0);
}

void TestAutoRun::scheduledStopKeepsKeywordsAddedMeanwhile_data()
{
    QTest::addColumn<bool>("exit");
    QTest::newRow("Exit") << true;
    QTest::newRow("watchdog") << false;
}

// The scheduled run's window loaded the keyword list when it started; a keyword the user adds
// in the visible window meanwhile is saved there, and stays when the scheduled run is stopped
// (the program closed, or the watchdog giving up on it) with keywords finished.
void TestAutoRun::scheduledStopKeepsKeywordsAddedMeanwhile()
{
    QFETCH(bool, exit);
    Program p;
    writeProjects({{"Shop", {"N One", "N Two"}, true, 0}});
    TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), "k1;-1\r\nk2;-1\r\nk3;-1\r\n\r\n");
    // Only k3 is held, so k1 and k2 finish first.
    p.heldKeywords = {"k3"};
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    const QString day = platform::shortDate(kToday);
    const auto finished = [&] {
        KeywordWindow* window = w.scheduler()->scheduledWindow();
        if (!window || !window->isOnline() || window->engineName() != "N One")
            return false;
        const std::shared_ptr<KeywordList> list = window->keywordList();
        return list->find("k1")->status() == day && list->find("k2")->status() == day;
    };
    // Waits for k1 and k2 to finish and for k3's request to hang.
    QTRY_VERIFY_WITH_TIMEOUT(finished() && p.server.hangingCount() == 1, 20000);

    // Added as a user adds it, in the visible window of the same project.
    Q_EMIT w.commands()->action("addKeywords")->triggered();
    AddKeywordsDialog* dialog = nullptr;
    // Waits until the dialog exists and is visible.
    QTRY_VERIFY((dialog = w.keywordWindow()->findChild<AddKeywordsDialog*>()) && dialog->isVisible());
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("keywordsEdit"))->setPlainText("pink shoes");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    const QByteArray withAdded = "k1;-1\r\nk2;-1\r\nk3;-1\r\npink shoes;-1\r\n\r\n";
    // The added keyword is saved to the list file at once.
    QTRY_COMPARE(TestEnv::readFile(ProjectFiles::keywordListFile("Shop")), withAdded);

    if (exit) {
        p.env.messages().answers.enqueue(platform::mb::AnswerYes);
        p.env.messages().answers.enqueue(platform::mb::AnswerYes);
        w.close();
        QTRY_VERIFY(w.isHidden());
    } else {
        // The watchdog is lowered on the running window to 200 ms, so it gives up on the held k3.
        AutoRunTiming timing = w.autoRunTiming();
        timing.watchdogMs = 200;
        w.setAutoRunTiming(timing);
        QTRY_VERIFY(!w.scheduler()->isBusy());
        QTRY_VERIFY(p.env.log().contains("StopAutoRun: project 'Shop', engine 'N One': no progress"));
    }
    // Waits for queued writes to end before reading the list file.
    platform::writequeue::waitForDone();
    // The added keyword survives the stop.
    QCOMPARE(TestEnv::readFile(ProjectFiles::keywordListFile("Shop")), withAdded);
    // What the run finished is kept all the same.
    const QByteArray results = TestEnv::readFile(ProjectFiles::resultsFile("Shop", "N One"));
    QVERIFY2(results.startsWith("k1;1234;1;1;"), results.constData());
    QVERIFY2(results.contains("k2;1234;2;1;"), results.constData());
}

void TestAutoRun::deletedScheduledProject_data()
{
    QTest::addColumn<bool>("lastProject");
    QTest::newRow("the last project") << true;
    QTest::newRow("another project left") << false;
}

// Deleting the project that a scheduled run is running ends the run: the scheduler is free
// at once, no further engine runs and the deleted project's file is not written again.
void TestAutoRun::deletedScheduledProject()
{
    QFETCH(bool, lastProject);
    Program p;
    // Shop is due now on two engines.
    QList<ProjectSpec> projects{{"Shop", {"N One", "N Two"}, true, 0}};
    if (!lastProject)
        projects.append({"Other", {"S One"}, true, 1});
    writeProjects(projects);
    p.held.insert("n1");
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QTRY_VERIFY(p.server.hangingCount() > 0);
    QCOMPARE(w.leftPanel()->projectBox()->currentText(), QStringLiteral("Shop"));
    // Yes to the delete question.
    p.env.messages().answers.enqueue(platform::mb::AnswerYes);
    w.commands()->action("deleteProject")->trigger();
    // The box keeps only Other, or is empty.
    QCOMPARE(w.leftPanel()->projectBox()->count(), lastProject ? 0 : 1);
    // The scheduler is free at once, without waiting for the hanging request.
    QVERIFY(!w.scheduler()->isBusy());
    QVERIFY(!w.scheduler()->scheduledWindow());
    QCOMPARE(p.logCount("StopAutoRun: project 'Shop', engine 'N One': "), 1);
    QTRY_COMPARE(p.server.hangingCount(), 0);
    p.held.clear();
    p.waitTicks(4);
    // Only N One ever started.
    QCOMPARE(p.autoBids(), QStringList{"N One"});
    QCOMPARE(p.requests("n2"), 0);
    // The deleted project's settings file is not written again.
    QVERIFY(!QFileInfo::exists(ProjectFiles::settingsFile("Shop")));
    QVERIFY(!QFileInfo::exists(reportFile("Shop", "menu.html")));
}

void TestAutoRun::oneRunPerProjectAndEngine_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("the window's run completes") << false;
    QTest::newRow("the window's run is stopped") << true;
}

// The window looks up all four keywords of Shop on N One: k1 and k2 answer, k3 and k4 are
// held. Meanwhile Shop falls due, and the engine now finds every keyword four places lower.
// Whether the window's run then completes or is stopped, the scheduled run's results are the
// newer ones: they stand in the results file and in the grid, and each row agrees with the
// keyword's listing.
void TestAutoRun::oneRunPerProjectAndEngine()
{
    QFETCH(bool, stopped);
    Program p;
    // Due tomorrow, so the window's lookup runs first.
    writeProjects({{"Shop", {"N One"}, true, 1}});
    TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), "k1;-1\r\nk2;-1\r\nk3;-1\r\nk4;-1\r\n\r\n");
    const QString results = ProjectFiles::resultsFile("Shop", "N One");
    TestEnv::writeFile(results, "k1;10;6;1;;6+;http://www.myshop.example/old1;01/02/2024\r\n"
                                "k2;20;7;1;;7+;http://www.myshop.example/old2;01/02/2024\r\n"
                                "k3;30;8;1;;8+;http://www.myshop.example/old3;01/02/2024\r\n"
                                "k4;40;9;1;;9+;http://www.myshop.example/old4;01/02/2024\r\n\r\n");
    p.heldKeywords = {"k3", "k4"};
    // A second between a scheduled engine's end and the reload of the window, as in the program.
    AutoRunTiming timing = fastTiming();
    // A 1 s gap between steps.
    timing.nextStepMs = 1000;
    QCOMPARE(p.start(timing), 0);
    MainWindow& w = p.window();
    KeywordWindow* window = w.keywordWindow();
    QVERIFY(window);
    QCOMPARE(window->engineName(), QStringLiteral("N One"));
    // The visible window looks up all four keywords on N One.
    w.commands()->action("lookUpAll")->trigger();
    const QString day = platform::shortDate(kToday);
    QTRY_VERIFY_WITH_TIMEOUT(window->keywordList()->find("k1")->status() == day &&
                                 window->keywordList()->find("k2")->status() == day &&
                                 p.server.hangingCount() == 2,
                             20000);

    // From here pages put each keyword four lower: k1 at 5 through k4 at 8.
    p.shift = 4;
    p.heldKeywords.clear();
    // Shop falls due while the window's run still waits on k3 and k4.
    setStoredNextLookup("Shop", kToday);
    // Time for a scheduled run of the engine to write its results, were it started now.
    (void)QTest::qWaitFor([&] { return TestEnv::readFile(results).startsWith("k1;1234;5;"); }, 3000);
    if (stopped) {
        w.commands()->action("stopLookup")->trigger();
        QTRY_COMPARE(w.panelText("Description"), QStringLiteral("stop"));
    } else {
        // The window's held request gets an unshifted page, k3 at 3. The checks below expect the
        // scheduled run's 7.
        p.server.release(FakeReply::page(pageFor("n1", "k3")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        p.autoBids() == QStringList{"N One"} && !w.scheduler()->isBusy() && !window->isOnline(), 20000);
    // The same window stays open, now offline.
    QCOMPARE(w.keywordWindow(), window);

    const QList<QByteArray> lines = TestEnv::readFile(results).split('\n');
    for (int i = 1; i <= 4; ++i) {
        const QString keyword = QStringLiteral("k%1").arg(i);
        // For keyword ki the expected position is i + 4, for example 7 for k3.
        const QString position = QString::number(i + 4);
        const QString url = QStringLiteral("http://www.myshop.example/") + keyword;
        // A results line has eight fields: the keyword in field 0, the position in field 2, the
        // URL in field 6 and the date in field 7.
        const QStringList fields = QString::fromUtf8(lines.value(i - 1)).trimmed().split(u';');
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields[0], keyword);
        QCOMPARE(fields[2], position);
        QCOMPARE(fields[6], url);
        QCOMPARE(fields[7], day);
        const KeywordList::KeywordPtr row = window->keywordList()->find(keyword);
        QCOMPARE(row->position(), position);
        QCOMPARE(row->url(), url);
        const QList<ListingLine> listing = ListingLine::readFile(ResultFiles::listingFile("N One", keyword));
        // The listing line at position - 1, counted from zero, holds the row's URL.
        QCOMPARE(listing.value(row->position().toInt() - 1).address, row->url());
    }
}

// While the scheduler looks up the project and engine that the window shows, the window's
// lookups wait: Lookup All and Lookup Selected are off, and on again once the engine is free.
void TestAutoRun::windowWaitsForScheduledEngine()
{
    Program p;
    writeProjects({{"Shop", {"N One"}, true, 0}});
    // N One is held while the visible window shows it.
    p.held = {"n1"};
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QCOMPARE(w.engineName(), QStringLiteral("N One"));
    QTRY_VERIFY(p.server.hangingCount() > 0);
    QCOMPARE(w.panelText("AutoRun"), QStringLiteral("LookUp is running..."));
    // Both lookup actions are off while the scheduler holds this project and engine.
    QVERIFY(!w.commands()->action("lookUpAll")->isEnabled());
    QVERIFY(!w.commands()->action("lookUpSelected")->isEnabled());
    // Triggering anyway starts nothing, and the window stays offline.
    w.commands()->action("lookUpAll")->trigger();
    QVERIFY(!w.keywordWindow()->isOnline());
    p.release("n1");
    QTRY_VERIFY(!w.scheduler()->isBusy());
    QVERIFY(w.commands()->action("lookUpAll")->isEnabled());
    QVERIFY(w.commands()->action("lookUpSelected")->isEnabled());
    // Only the scheduled request was made.
    QCOMPARE(p.requests("n1"), 1);
    // The window shows position 3 after the run.
    QCOMPARE(w.keywordWindow()->keywordList()->find("k3")->position(), QStringLiteral("3"));
}

// Creates the application and runs each slot of TestAutoRun.
QTEST_MAIN(TestAutoRun)
#include "tst_autorun.moc"
