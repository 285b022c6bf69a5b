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
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using testsupport::TestEnv;

namespace {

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
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("1"), p.name());
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QStringLiteral("1"));
    TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), "red shoes;-1\r\nboots;-1\r\n");
}

} // namespace

class TestReportMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookupThenReportMenu();
    void reportThatCannotBeWritten();
};

// A lookup writes the engine's fragment; Report > HTML writes the project reports and the
// index page and opens it; Report > Text writes and opens the engine's text report.
void TestReportMenu::lookupThenReportMenu()
{
    TestEnv env;
    startup::firstRun = false;
    startup::initGlobals();
    testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
    testsupport::setPreference(QStringLiteral("ReporterName"), QStringLiteral("Ann"));
    platform::ui::setSplash(std::make_shared<SilentSplash>());
    TrayIcon::setSystemTrayProbe([] { return false; });
    testsupport::FakeSearchEngine server;
    testsupport::writeTestEngineFile(server.port());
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
    ModalDialogs::setAnswerer([&](QDialog* d) { send = qobject_cast<SendReportDialog*>(d); });
    // Without a displayed project, Send Report opens nothing.
    Q_EMIT window->commands()->action("sendReport")->triggered();
    QVERIFY(!send);
    ModalDialogs::setAnswerer(nullptr);
    QCOMPARE(startup::run(*window), 0);
    CommandActions* commands = window->commands();
    QVERIFY(window->keywordWindow());
    commands->action("lookUpAll")->trigger();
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
    QCOMPARE(env.desktop().files, QStringList{QFileInfo(ReportFiles::indexFile("Shop")).absoluteFilePath()});
    QCOMPARE(window->panelText("Description"), QString());
    QCOMPARE(window->progressBar()->value(), 0);

    commands->action("textReport")->trigger();
    QCOMPARE(env.desktop().files.size(), 2);
    QVERIFY(env.desktop().files.last().endsWith(QStringLiteral("/Local GET.txt")));
    QVERIFY(env.messages().shown.isEmpty());
    QVERIFY(!env.log().contains(QStringLiteral("_Error")));

    // Report > Send Report mails the displayed project's reports.
    ModalDialogs::setAnswerer([&](QDialog* d) { send = qobject_cast<SendReportDialog*>(d); });
    commands->action("sendReport")->trigger();
    ModalDialogs::setAnswerer(nullptr);
    QVERIFY(send);
    QVERIFY(send->isVisible());
    send->findChild<QLineEdit*>(QStringLiteral("recipientEdit"))->setText(QStringLiteral("boss@example.com"));
    QTest::mouseClick(send->findChild<QPushButton*>(QStringLiteral("sendButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(env.messages().shown.size(), qsizetype(1), 20000);
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Report has been sent successfully."));
    QTRY_VERIFY(send.isNull());
    QCOMPARE(mail.messageCount(), 1);
    const QJsonArray parts = testsupport::MailServer::parse(mail.messageFile(0)).value("parts").toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[1].toObject().value("filename").toString(), QStringLiteral("menu.html"));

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
    testsupport::writeTestEngineFile(1);
    writeShop();
    auto window = std::make_unique<MainWindow>();
    QCOMPARE(startup::run(*window), 0);
    QVERIFY(window->keywordWindow());
    {
        testsupport::FileSizeLimit limit(256);
        window->commands()->action("htmlReport")->trigger();
    }
    QCOMPARE(env.messages().shown.size(), 1);
    const testsupport::ShownMessage box = env.messages().shown.first();
    QCOMPARE(box.title, QStringLiteral("Save File"));
    // The three reports and the index page, in their one folder.
    QCOMPARE(box.text, ReportFiles::projectFolder("Shop") + QStringLiteral(" (4 files): File too large"));
    QVERIFY(!QFileInfo::exists(ReportFiles::indexFile("Shop")));
    QVERIFY(env.desktop().files.isEmpty());

    env.messages().answers.enqueue(platform::mb::AnswerYes);
    window->close();
    TrayIcon::setSystemTrayProbe(nullptr);
    platform::ui::setSplash(nullptr);
}

QTEST_MAIN(TestReportMenu)
#include "tst_reportmenu.moc"
