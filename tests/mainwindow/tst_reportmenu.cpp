/*
 * Drives the main window through the Report menu in a test environment, with a fake search engine
 * answering lookups and a local mail server taking sent reports. Each test prepares settings, a
 * silent splash, no tray icon, a test engine file and the project Shop, starts the window with
 * startup::run, then triggers command actions and checks the report files, the files opened on the
 * desktop, the message boxes, the status panel and the mail. At the end each test queues Yes for a
 * box that closing the window may raise and resets the splash and tray probe, which are global.
 */
#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordWindow.h"
#include "mainwindow/CommandActions.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppPaths.h"
#include "platform/WriteQueue.h"
#include "reports/ReportFiles.h"
#include "reports/SendReportDialog.h"
#include "support/FakeSearchEngine.h"
#include "support/MailServer.h"
#include "support/ResultPages.h"
#include "support/StoredSettings.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using testsupport::TestEnv;

namespace {

// Takes the place of the splash screen so startup shows nothing.
class SilentSplash : public platform::SplashService
{
public:
    void show() override {}
    void close() override {}
};

// The project "Shop" on the test engine "Local GET", its keywords found by the fake engine.
void writeShop()
{
    Project p;
    p.setName(QStringLiteral("Shop"));
    p.setEngines(QStringList{testsupport::engines::Get});
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.myshop.example"));
    p.setAddresses(Project::AddressList{own});
    QVERIFY(p.save());
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    // Account 1 names the project, and Last points at that number.
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("1"), p.name());
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QStringLiteral("1"));
    // Each line is a keyword and -1, ended by CRLF; Shop starts with two keywords.
    TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), "red shoes;-1\r\nboots;-1\r\n");
}

// The keyword rows of an engine page (or of the keyword summary, which holds the pages): each
// row's cells as text, in order.
QList<QStringList> pageRows(const QString& html)
{
    // Only rows with one of the two row colours count; the lazy match with DotMatchesEverything
    // stops each row at its own </tr>, even over several lines.
    static const QRegularExpression row(
        QStringLiteral("<tr bgcolor=#(?:FFFFFF|E8E8E8) valign=top>(.*?)</tr>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // Removing every tag leaves a cell's text without its links or fonts, and &amp; is turned back
    // to & so cells compare with the results file's raw text.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QList<QStringList> rows;
    for (auto r = row.globalMatch(html); r.hasNext();) {
        QStringList cells;
        const QString inner = r.next().captured(1);
        for (auto c = cell.globalMatch(inner); c.hasNext();)
            cells.append(
                c.next().captured(1).remove(tag).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
        rows.append(cells);
    }
    return rows;
}

// The rows of a results file as an engine page shows them: keyword, position, page, last
// position, change, address, date.
QList<QStringList> resultRows(const QByteArray& file)
{
    QList<QStringList> rows;
    // Lines end in CRLF; only those with exactly eight fields are kept, and field 1 is dropped, so
    // a line of eight fields gives a row of seven in the order listed above.
    for (const QString& line : QString::fromUtf8(file).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u';');
        if (f.size() == 8)
            rows.append({f[0], f[2], f[3], f[4], f[5], f[6], f[7]});
    }
    return rows;
}

} // namespace

class TestReportMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookupThenReportMenu();
    void stoppedLookupThenReportMenu_data();
    void stoppedLookupThenReportMenu();
    void reportThatCannotBeWritten();
};

// A lookup writes the engine's fragment; Report > HTML writes the project reports and the
// index page and opens it; Report > Text writes and opens the engine's text report.
void TestReportMenu::lookupThenReportMenu()
{
    TestEnv env;
    startup::firstRun = false;
    startup::initGlobals();
    // Storing the running version makes the settings those of a program that has run before.
    testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
    testsupport::setPreference(QStringLiteral("ReporterName"), QStringLiteral("Ann"));
    platform::ui::setSplash(std::make_shared<SilentSplash>());
    // The probe says no system tray exists.
    TrayIcon::setSystemTrayProbe([] { return false; });
    testsupport::FakeSearchEngine server;
    testsupport::writeTestEngineFile(server.port());
    // The shop's address is result 2 and every other position gets its own site.
    testsupport::serveResults(server, "get", 10, 1, [](const QString&, int position) {
        return position == 2 ? QStringLiteral("http://www.myshop.example/")
                             : QStringLiteral("http://www.site%1.org/").arg(position);
    });
    writeShop();
    testsupport::MailServer mail;
    QVERIFY2(mail.isRunning(), qPrintable(mail.error()));
    testsupport::setPreference(QStringLiteral("SMTPServer"), QStringLiteral("127.0.0.1"));
    testsupport::setPreference(QStringLiteral("SMTPPort"), QString::number(mail.port()));
    testsupport::setPreference(QStringLiteral("Email"), QStringLiteral("ann@example.com"));

    auto window = std::make_unique<MainWindow>();
    QPointer<SendReportDialog> send;
    // The answerer receives each dialog shown through ModalDialogs; here it only records a Send
    // Report dialog.
    ModalDialogs::setAnswerer([&](QDialog* d) { send = qobject_cast<SendReportDialog*>(d); });
    // Without a displayed project, Send Report opens nothing.
    Q_EMIT window->commands()->action("sendReport")->triggered();
    // startup::run has not yet displayed a project, so the action must open nothing.
    QVERIFY(!send);
    // Cleared so later dialogs are not caught.
    ModalDialogs::setAnswerer(nullptr);
    QCOMPARE(startup::run(*window), 0);
    CommandActions* commands = window->commands();
    QVERIFY(window->keywordWindow());
    commands->action("lookUpAll")->trigger();
    // Waits up to 20 s for the lookup to finish.
    QTRY_COMPARE_WITH_TIMEOUT(window->panelText("Description"), QStringLiteral("Look up completed"), 20000);
    const QString fragment = ReportFiles::engineFragmentFile("Shop", testsupport::engines::Get);
    QVERIFY(QString::fromUtf8(TestEnv::readFile(fragment)).contains(QStringLiteral(">red shoes<")));

    commands->action("htmlReport")->trigger();
    for (const QString& page :
         {ReportFiles::engineSummaryFile("Shop"), ReportFiles::keywordSummaryFile("Shop"),
          ReportFiles::rankingDetailFile("Shop"), ReportFiles::indexFile("Shop")})
        QVERIFY2(QFileInfo::exists(page), qPrintable(page));
    QVERIFY(QString::fromUtf8(TestEnv::readFile(ReportFiles::engineSummaryFile("Shop")))
                .contains(QStringLiteral("Created by <a href=")));
    QVERIFY(QString::fromUtf8(TestEnv::readFile(ReportFiles::keywordSummaryFile("Shop")))
                .contains(QStringLiteral("<!--- Engine: Local GET --><br><br>")));
    // Only the index page is opened, by its absolute path.
    QCOMPARE(env.desktop().files, QStringList{QFileInfo(ReportFiles::indexFile("Shop")).absoluteFilePath()});
    // After the report the status text is cleared and the progress bar is back at 0.
    QCOMPARE(window->panelText("Description"), QString());
    QCOMPARE(window->progressBar()->value(), 0);

    commands->action("textReport")->trigger();
    // The text report adds a second opened file, named after the engine.
    QCOMPARE(env.desktop().files.size(), 2);
    QVERIFY(env.desktop().files.last().endsWith(QStringLiteral("/Local GET.txt")));
    QVERIFY(env.messages().shown.isEmpty());
    // No message box was shown and the log holds no error entry.
    QVERIFY(!env.log().contains(QStringLiteral("_Error")));

    // Report > Send Report mails the displayed project's reports.
    ModalDialogs::setAnswerer([&](QDialog* d) { send = qobject_cast<SendReportDialog*>(d); });
    commands->action("sendReport")->trigger();
    ModalDialogs::setAnswerer(nullptr);
    QVERIFY(send);
    QVERIFY(send->isVisible());
    send->findChild<QLineEdit*>(QStringLiteral("recipientEdit"))->setText(QStringLiteral("boss@example.com"));
    // Sending shows one success box; the dialog then closes itself, which the QPointer sees as
    // null once it is deleted.
    QTest::mouseClick(send->findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(env.messages().shown.size(), qsizetype(1), 20000);
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Report has been sent successfully."));
    QTRY_VERIFY(send.isNull());
    QCOMPARE(mail.messageCount(), 1);
    const QJsonArray parts = testsupport::MailServer::parse(mail.messageFile(0)).value("parts").toArray();
    // The mail has two parts, the second an attachment named menu.html.
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[1].toObject().value("filename").toString(), QStringLiteral("menu.html"));

    // Queued for the box that closing the window may raise.
    env.messages().answers.enqueue(platform::mb::AnswerYes);
    window->close();
    TrayIcon::setSystemTrayProbe(nullptr);
    platform::ui::setSplash(nullptr);
}

void TestReportMenu::stoppedLookupThenReportMenu_data()
{
    // With a lookup and report before, the stopped lookup writes over results already stored;
    // without, it is the project's first.
    QTest::addColumn<bool>("lookedUpBefore");
    QTest::newRow("after a full lookup") << true;
    QTest::newRow("the first lookup") << false;
}

// A lookup of four keywords, two answered (one with a further match) and two held, is stopped;
// Report > HTML Format: the engine page and the keyword summary show the rows the results
// file holds, in its order.
void TestReportMenu::stoppedLookupThenReportMenu()
{
    QFETCH(bool, lookedUpBefore);
    TestEnv env;
    startup::firstRun = false;
    startup::initGlobals();
    testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
    testsupport::setPreference(QStringLiteral("TimeOut"), QStringLiteral("60"));
    platform::ui::setSplash(std::make_shared<SilentSplash>());
    TrayIcon::setSystemTrayProbe([] { return false; });
    testsupport::FakeSearchEngine server;
    testsupport::writeTestEngineFile(server.port());
    // Where the shop stands for each keyword, in this round; a keyword not listed is held.
    QHash<QString, QList<int>> found;
    // A keyword missing from found hangs; any other gets site1 to site10 with the shop's address
    // put at its positions, so boots {4, 8} replaces entries 3 and 7 with myshop.example/4 and /8.
    server.route(QStringLiteral("/get/search"), [&](const testsupport::RecordedRequest& r) {
        const QString keyword = testsupport::requestedKeyword(r.target, r.body);
        if (!found.contains(keyword))
            return testsupport::FakeReply::hang();
        QStringList urls;
        for (int position = 1; position <= 10; ++position)
            urls.append(QStringLiteral("http://www.site%1.org/").arg(position));
        for (int position : found.value(keyword))
            urls[position - 1] = QStringLiteral("http://www.myshop.example/%1").arg(position);
        return testsupport::FakeReply::page(testsupport::resultPage("get", urls, 1, 1234));
    });
    writeShop();
    TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"),
                       "red shoes;-1\r\nboots;-1\r\nsandals;-1\r\nclogs;-1\r\n");

    auto window = std::make_unique<MainWindow>();
    QCOMPARE(startup::run(*window), 0);
    CommandActions* commands = window->commands();
    QVERIFY(window->keywordWindow());
    if (lookedUpBefore) {
        // First round: all four keywords are answered, the shop once each.
        found = {{"red shoes", {5}}, {"boots", {2}}, {"sandals", {3}}, {"clogs", {9}}};
        commands->action("lookUpAll")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window->panelText("Description"), QStringLiteral("Look up completed"),
                                  20000);
        commands->action("htmlReport")->trigger();
    }
    // Second round: red shoes and boots answer, boots twice, while sandals and clogs hang.
    found = {{"red shoes", {7}}, {"boots", {4, 8}}};
    commands->action("lookUpAll")->trigger();
    const std::shared_ptr<KeywordList> list = window->keywordWindow()->keywordList();
    // Stops only once both held requests hang and the two answered keywords show their new
    // positions.
    QTRY_VERIFY_WITH_TIMEOUT(server.hangingCount() == 2 && list->find("red shoes")->position() == "7" &&
                                 list->find("boots")->position() == "4",
                             20000);
    commands->action("stopLookup")->trigger();
    QTRY_COMPARE(window->panelText("Description"), QStringLiteral("stop"));
    // The page is written behind the stop, which keeps its status.
    platform::writequeue::waitForDone();
    QTest::qWait(50);
    QCOMPARE(window->panelText("Description"), QStringLiteral("stop"));
    commands->action("htmlReport")->trigger();

    const QList<QStringList> rows =
        resultRows(TestEnv::readFile(ProjectFiles::resultsFile("Shop", testsupport::engines::Get)));
    // In both data rows, the further match of boots is written last as boots(1), and red shoes
    // shows 7 from the second round.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.last().first(), QStringLiteral("boots(1)"));
    QCOMPARE(rows.first().mid(0, 2), (QStringList{"red shoes", "7"}));
    const QString page = QString::fromUtf8(
        TestEnv::readFile(ReportFiles::engineFragmentFile("Shop", testsupport::engines::Get)));
    // The engine page shows the same rows, cell by cell, in the results file's order.
    QCOMPARE(pageRows(page), rows);
    const QString summary = QString::fromUtf8(TestEnv::readFile(ReportFiles::keywordSummaryFile("Shop")));
    QVERIFY(summary.contains(QStringLiteral("<!--- Engine: Local GET -->")));
    // The keyword summary holds the engine page, so it shows those rows too.
    QCOMPARE(pageRows(summary), rows);

    env.messages().answers.enqueue(platform::mb::AnswerYes);
    window->close();
    TrayIcon::setSystemTrayProbe(nullptr);
    platform::ui::setSplash(nullptr);
}

// Report > HTML Format on a full disk: one box names the pages that could not be written;
// nothing else is said, and no page opens.
void TestReportMenu::reportThatCannotBeWritten()
{
    TestEnv env;
    startup::firstRun = false;
    startup::initGlobals();
    testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
    platform::ui::setSplash(std::make_shared<SilentSplash>());
    TrayIcon::setSystemTrayProbe([] { return false; });
    // No fake server runs here; the engine file points at port 1 and the test looks nothing up.
    testsupport::writeTestEngineFile(1);
    writeShop();
    auto window = std::make_unique<MainWindow>();
    QCOMPARE(startup::run(*window), 0);
    QVERIFY(window->keywordWindow());
    {
        // The limit holds only inside this block; the writes fail against it and it is lifted
        // before the checks.
        testsupport::FileSizeLimit limit(256);
        window->commands()->action("htmlReport")->trigger();
    }
    QCOMPARE(env.messages().shown.size(), 1);
    const testsupport::ShownMessage box = env.messages().shown.first();
    QCOMPARE(box.title, QStringLiteral("Save File"));
    // The three reports and the index page, in their one folder.
    QCOMPARE(box.text, ReportFiles::projectFolder("Shop") + QStringLiteral(" (4 files): File too large"));
    // The index page is not left on disk and nothing opens on the desktop.
    QVERIFY(!QFileInfo::exists(ReportFiles::indexFile("Shop")));
    QVERIFY(env.desktop().files.isEmpty());

    env.messages().answers.enqueue(platform::mb::AnswerYes);
    window->close();
    TrayIcon::setSystemTrayProbe(nullptr);
    platform::ui::setSplash(nullptr);
}

QTEST_MAIN(TestReportMenu)
#include "tst_reportmenu.moc"
