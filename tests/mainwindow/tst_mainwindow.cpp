#include "foundation/DealerSettings.h"
#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "keywordwindow/AddKeywordsDialog.h"
#include "keywordwindow/ImportProgressDialog.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "lookup/ListingLine.h"
#include "lookup/ResultFiles.h"
#include "mainwindow/AllEnginesRun.h"
#include "mainwindow/CommandActions.h"
#include "mainwindow/DomainListEditor.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/LookupScheduler.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/PreferencesDialog.h"
#include "mainwindow/ProjectEditor.h"
#include "mainwindow/SavedWindowPosition.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SaveFailures.h"
#include "platform/SingleInstance.h"
#include "platform/UiServices.h"
#include "platform/WriteQueue.h"
#include "reports/ReportFiles.h"
#include "support/FakeSearchEngine.h"
#include "support/HalfAnsweredLookup.h"
#include "support/ResultPages.h"
#include "support/SlowDisk.h"
#include "support/StoredSettings.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"
#include "support/ThreePageLookup.h"
#include "support/XlsxDump.h"
#include "tools/EngineDataUpdateDialog.h"
#include "tools/OptimizerWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>
#include <unistd.h>

using testsupport::TestEnv;

namespace {

// Records what the start-up and the main window do with the splash window.
class RecordingSplash : public platform::SplashService
{
public:
    void show() override { events.append(QStringLiteral("show")); }
    void close() override { events.append(QStringLiteral("close")); }
    QStringList events;
};

// Engines in three markets: "Alpha" lists E1 and E2, "Search Engines" lists E3 and E1
// again, "Gamma" lists E4 and "Bad" engines whose addresses "Go to Engine" refuses.
// What the update server hands out: "Fresh" lists F1 and E2; F1 also serves suggestions.
const QByteArray kDownloadedEngines =
    "[Markets]\r\n1=Fresh\r\n[Fresh]\r\n1=F1\r\n2=E2\r\n[KeywordBuilder]\r\n1=F1\r\n[F1]\r\n"
    "EngineURL=http://f1.example\r\nQueryKeyword1=/s?q=\r\nSectionstart=<li>\r\nSectionEnd=</li>\r\n"
    "QuerySuggest1=http://f1.example/ac?q=\r\nSuggestSectionStart=<s>\r\nSuggestSectionEnd=</s>\r\n"
    "beginCountSection=<c>\r\nendCountSection=</c>\r\nbegineKeywordSection=<p>\r\nendKeywordSection=</p>\r\n"
    "[E2]\r\nEngineURL=https://e2.example/\r\nSectionstart=<div>\r\nSectionEnd=</div>\r\n";

// Points the engine-data download at server, as the dealer settings file does.
void useUpdateServer(const TestEnv& env, const testsupport::FakeSearchEngine& server)
{
    TestEnv::writeFile(env.configDir() + "zenthsoft.ini",
                       "[Dealer]\r\nName=Acme\r\nWebSite=www.acme.example\r\n"
                       "UpdateServer=" +
                           server.baseUrl().toUtf8() + "\r\n");
}

// Runs the download in an open update dialog as a user does, then presses Finish.
void downloadAndFinish(EngineDataUpdateDialog* dialog)
{
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("startButton"), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy());
    QTest::mouseClick(dialog->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
}

const QByteArray kEngineFile = R"([Markets]
1=Alpha
2=Search Engines
3=Gamma
[Alpha]
1=E1
2=E2
[Search Engines]
1=E3
2=E1
[Gamma]
1=E4
2=No Scheme
3=Empty Url
4=No Dot
5=Short Scheme
[E1]
EngineURL=http://www.e1.example
[E2]
EngineURL=https://e2.example/
[E3]
EngineURL=http://search.e3.example
[E4]
EngineURL=http://www.e4.example
[No Scheme]
EngineURL=www.noscheme.example
[Empty Url]
EngineURL=
[No Dot]
EngineURL=http://localhost/
[Short Scheme]
EngineURL=x://www.short.example
)";

struct ProjectSpec
{
    QString name;
    QStringList engines;
    QList<std::pair<QString, bool>> addresses; // address, competitor
};

void writeProjects(const QList<ProjectSpec>& projects)
{
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    for (int i = 0; i < projects.size(); ++i) {
        Project p;
        p.setName(projects[i].name);
        p.setEngines(projects[i].engines);
        Project::AddressList addresses;
        for (const auto& [url, competitor] : projects[i].addresses) {
            TrackedAddress a;
            a.setUrl(url);
            a.setCompetitor(competitor);
            addresses.append(a);
        }
        p.setAddresses(addresses);
        QVERIFY(p.save());
        IniValues::write(list, QStringLiteral("Accounts"), QString::number(i + 1), projects[i].name);
    }
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"),
                     QString::number(projects.size()));
}

QStringList projectListFile()
{
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    const int last = IniValues::read(list, QStringLiteral("Accounts"), QStringLiteral("Last")).toInt();
    QStringList names;
    for (int i = 1; i <= last; ++i)
        names.append(IniValues::read(list, QStringLiteral("Accounts"), QString::number(i)));
    return names;
}

QString pref(const QString& name)
{
    return Registry::value(startup::preferenceKeyPath, name, QString());
}

// The tree as "Market[Engine,Engine]" texts, in order.
QStringList treeText(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* market = tree->topLevelItem(i);
        QStringList engines;
        for (int j = 0; j < market->childCount(); ++j)
            engines.append(market->child(j)->text(0));
        out.append(market->text(0) + u'[' + engines.join(u',') + u']');
    }
    return out;
}

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// One program run in a fresh data folder: the settings say it is not the first run unless
// asked, the splash is recorded, the tray is shown unless told otherwise.
class Program
{
public:
    explicit Program(bool firstRun = false)
    {
        startup::firstRun = false;
        startup::initGlobals();
        if (!firstRun)
            testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
        platform::ui::setSplash(splash);
        TrayIcon::setSystemTrayProbe([this] { return trayShown; });
    }
    ~Program()
    {
        ModalDialogs::setAnswerer(nullptr);
        TrayIcon::setSystemTrayProbe(nullptr);
        platform::ui::setSplash(nullptr);
    }

    TestEnv& env() { return m_env; }
    // Starts the program as main() does; the window is window().
    int start()
    {
        m_window = std::make_unique<MainWindow>();
        return startup::run(*m_window);
    }
    MainWindow& window() { return *m_window; }
    QTreeWidget* tree() { return m_window->leftPanel()->engineTree(); }
    QComboBox* box() { return m_window->leftPanel()->projectBox(); }
    QTreeWidget* addresses() { return m_window->leftPanel()->addressList(); }
    CommandActions* commands() { return m_window->commands(); }
    // Closes the window, answering Yes to the exit question.
    void closeWithYes()
    {
        m_env.messages().answers.enqueue(platform::mb::AnswerYes);
        m_window->close();
    }

    std::shared_ptr<RecordingSplash> splash = std::make_shared<RecordingSplash>();
    bool trayShown = true;

private:
    TestEnv m_env;
    std::unique_ptr<MainWindow> m_window;
};

void useEngineFile(const QByteArray& bytes)
{
    TestEnv::writeFile(startup::engineDataFile, bytes);
}

template <typename T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

void click(QWidget* parent, const char* name)
{
    QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
}

// Fills the project editor as a user would: a name (new projects), one address through
// the domain list editor, engines ticked; then OK.
void fillProjectEditor(QDialog* dialog, const QString& name, const QString& address,
                       const QStringList& engines)
{
    auto* editor = qobject_cast<ProjectEditor*>(dialog);
    QVERIFY(editor);
    if (!name.isEmpty())
        child<QLineEdit>(editor, "nameEdit")->insert(name);
    if (!address.isEmpty()) {
        click(editor, "addUrlButton");
        DomainListEditor* domains = editor->domainListEditor();
        QVERIFY(domains);
        QTest::keyClicks(child<QLineEdit>(domains, "domainEdit"), address);
        click(domains, "addButton");
        const auto found =
            child<QTreeWidget>(domains, "domainList")->findItems(address, Qt::MatchFixedString);
        QVERIFY(!found.isEmpty());
        found.first()->setCheckState(0, Qt::Checked);
        click(domains, "okButton");
    }
    auto* tree = child<QTreeWidget>(editor, "engineTree");
    for (const QString& engine : engines) {
        const auto nodes = tree->findItems(engine, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!nodes.isEmpty());
        nodes.first()->setCheckState(0, Qt::Checked);
    }
    click(editor, "okButton");
}

QString ownAtNumber(const QString& keyword, int position)
{
    // Keywords "k3" find the shop at position 3.
    const int wanted = keyword.mid(1).toInt();
    return position == wanted ? QStringLiteral("http://www.myshop.example/%1").arg(keyword)
                              : QStringLiteral("http://www.site%1.example/").arg(position);
}

// Runs a command as its menu item does, whatever the item's state.
void runCommand(MainWindow& window, const QString& name)
{
    Q_EMIT window.commands()->action(name)->triggered();
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(37);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// The files of a project's folder, by name.
QStringList projectFolderFiles(const QString& project)
{
    return QDir(ProjectFiles::folder(project)).entryList(QDir::Files, QDir::Name);
}

// Adds one keyword through the Add Keywords dialog, as a user does.
void addKeywordThroughDialog(MainWindow& window, const QString& text)
{
    runCommand(window, QStringLiteral("addKeywords"));
    AddKeywordsDialog* dialog = nullptr;
    for (AddKeywordsDialog* d : window.keywordWindow()->findChildren<AddKeywordsDialog*>()) {
        if (d->isVisible())
            dialog = d;
    }
    QVERIFY(dialog);
    dialog->findChild<QPlainTextEdit*>(QStringLiteral("keywordsEdit"))->setPlainText(text);
    click(dialog, "okButton");
}

// One "Open File" box has been shown, its text matching the pattern message; the log holds a
// line matching the pattern logLine.
void checkToldOnce(TestEnv& env, const QString& message, const QString& logLine)
{
    QCOMPARE(env.messages().shown.size(), 1);
    const testsupport::ShownMessage m = env.messages().shown[0];
    QCOMPARE(m.title, QStringLiteral("Open File"));
    QCOMPARE(m.style, platform::mb::Exclamation);
    QVERIFY2(QRegularExpression('^' + message + '$').match(m.text).hasMatch(), qPrintable(m.text));
    QVERIFY2(QRegularExpression("\n" + logLine + "\r\n").match(env.log()).hasMatch(),
             qPrintable(env.log().right(1000)));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startWithProject();
    void startWithoutProject();
    void startFirstRun();
    void updateEngineData();
    void startWithoutEngineFile();
    void startWithUnreadableProjectList();
    void startWithDamagedProjectList();
    void readOnlyDataFolder();
    void readOnlyDataFolderInside();
    void startStopDisabled_data();
    void startStopDisabled();
    void damagedKeywordListKept_data();
    void damagedKeywordListKept();
    void unopenedKeywordListTold_data();
    void unopenedKeywordListTold();
    void damagedProjectFileKept_data();
    void damagedProjectFileKept();

    void savedPosition_data();
    void savedPosition();
    void positionRoundTrip();
    void unloadWhileMinimised();

    void splitterFloor();
    void arrowTogglesAndPersists();
    void tinyWindow();

    void engineTree_data();
    void engineTree();
    void shippedEngineFile();
    void unknownEngineOnly();
    void marketClickAndSameNode();

    void addressDoubleClick_data();
    void addressDoubleClick();
    void goToEngine_data();
    void goToEngine();

    void menuCaptions();
    void toolbarButtons();
    void commandsByName();
    void commandStateWithoutKeywordWindow();
    void lookUpWithoutProject();
    void helpMenu();
    void toolbarLinks();

    void newProject();
    void editProject();
    void projectCommandsRefusedWhileOnline();
    void keywordWindowCreateSameRetarget();
    void closedKeywordWindowComesBack();
    void closingDuringLookupFreesProjectCommands();
    void treeClickDuringLookup_data();
    void treeClickDuringLookup();
    void deleteAndCopyFollowTheSelection();
    void showCheckMark();
    void showPosition();
    void reportsEndWithDefaultPointer();
    void spreadsheetReportFromTheMenu();
    void optimizerOpensWithoutWaiting();
    void lookUpAllEndToEnd();
    void stopFromToolbar();
    void trayExitAsks();
    void importBlocksTheMainWindow();
    void closeDuringLookup();
    void exitWaitsForTheFiles_data();
    void exitWaitsForTheFiles();
    void lookupEndsOnASlowDisk_data();
    void lookupEndsOnASlowDisk();
    void reporter();
    void configuration();
    void deleteProject();
    void deleteActsOnProjectAsked();

    void closeNoKeeps();
    void exitWithUnsavedKeywordsAsks();
    void sessionEndWhileABoxIsOpen_data();
    void sessionEndWhileABoxIsOpen();
    void trayHidesAndOpens();
    void openAfterLateStateChange_data();
    void openAfterLateStateChange();
    void exitFromTrayAfterLateMinimise();
    void withoutTrayStaysMinimised();
    void laterStartBringsWindowForward_data();
    void laterStartBringsWindowForward();
};

// --- start-up -------------------------------------------------------------------------------

void TestMainWindow::startWithProject()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E2", "E3"}, {{"www.shop.example", false}, {"rival.example", true}}}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QVERIFY(w.isVisible());
    // The maximised keyword window adds its caption.
    QCOMPARE(w.windowTitle(), QStringLiteral("Zenthal Orvanta - [Shop - E2]"));
    QCOMPARE(p.box()->currentText(), QStringLiteral("Shop"));
    QCOMPARE(treeText(p.tree()), QStringList({"Alpha[E2]", "Search Engines[E3]"}));
    QCOMPARE(p.tree()->currentItem()->text(0), QStringLiteral("E2"));
    QCOMPARE(w.engineName(), QStringLiteral("E2"));
    QCOMPARE(p.addresses()->topLevelItemCount(), 2);
    QCOMPARE(p.addresses()->topLevelItem(1)->text(0), QStringLiteral("rival.example"));
    QCOMPARE(p.splash->events.first(), QStringLiteral("show"));
    QCOMPARE(p.splash->events.last(), QStringLiteral("close"));
    QVERIFY(!p.splash->events.mid(1).contains(QStringLiteral("show")));
    QVERIFY(!p.env().cursor().busy);
    QVERIFY(w.isTrayLoaded());
    // The scheduler is on; the displayed project's own switch is off.
    QCOMPARE(w.panelText(QStringLiteral("AutoRun")), QStringLiteral("Auto LookUp is off"));
    QVERIFY(w.scheduler()->isTicking());
    QVERIFY(QFileInfo(p.env().path("reports")).isDir());
    QVERIFY(p.env().messages().shown.isEmpty());
}

void TestMainWindow::startWithoutProject()
{
    Program p;
    testsupport::setPreference(QStringLiteral("SchedlerEnable"), QStringLiteral("False"));
    bool editorBeforeWindow = false;
    bool splashClosedFirst = false;
    ModalDialogs::setAnswerer([&](QDialog* dialog) {
        editorBeforeWindow = qobject_cast<ProjectEditor*>(dialog) && !p.window().isVisible();
        splashClosedFirst = p.splash->events.last() == QStringLiteral("close");
        dialog->reject();
    });
    QCOMPARE(p.start(), 0);
    QVERIFY(p.window().isVisible());
    QCOMPARE(p.box()->count(), 0);
    QCOMPARE(p.tree()->topLevelItemCount(), 0);
    QCOMPARE(p.window().panelText(QStringLiteral("AutoRun")), QStringLiteral("Scheduler off"));
    QVERIFY(!p.window().scheduler()->isTicking());
    QVERIFY(!p.env().cursor().busy);
    // Cancel still writes the (empty) project list.
    QCOMPARE(IniValues::read(platform::dataFile("project.dat"), "Accounts", "Last"), QStringLiteral("0"));
    QVERIFY(editorBeforeWindow);
    QVERIFY(splashClosedFirst);
}

void TestMainWindow::startFirstRun()
{
    Program p(true);
    testsupport::FakeSearchEngine server;
    server.route("/enginedata/zoreng4.dat", testsupport::FakeReply::page(kDownloadedEngines, "text/plain"));
    useUpdateServer(p.env(), server);
    QPointer<EngineDataUpdateDialog> update;
    ModalDialogs::setAnswerer([&](QDialog* d) {
        if (auto* u = qobject_cast<EngineDataUpdateDialog*>(d))
            update = u;
        else
            d->reject(); // the project editor for a first project
    });
    QCOMPARE(p.start(), 0);
    QVERIFY(startup::firstRun);
    // The download comes before the engine table: the load waits for the dialog.
    QVERIFY(update);
    QVERIFY(update->isVisible());
    QVERIFY(!p.window().engineTable());
    QCOMPARE(p.splash->events, QStringList({"show", "close"}));
    downloadAndFinish(update);
    QTRY_VERIFY(p.window().isVisible());
    QCOMPARE(server.requestCount("/enginedata/zoreng4.dat"), 1);
    QVERIFY(p.window().engineTable());
    QCOMPARE(p.window().engineTable()->marketEngineNames(), QStringList({"Fresh|F1", "Fresh|E2"}));
    // Hidden for the download dialog, shown again, and closed at the end of the load.
    const QStringList events = p.splash->events;
    QCOMPARE(events.mid(0, 3), QStringList({"show", "close", "show"}));
    QCOMPARE(events.last(), QStringLiteral("close"));
    QTRY_VERIFY(update.isNull());
}

void TestMainWindow::updateEngineData()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E2"}, {}}});
    testsupport::FakeSearchEngine server;
    server.route("/enginedata/zoreng4.dat", testsupport::FakeReply::error(404, "Not Found"));
    useUpdateServer(p.env(), server);
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    const std::shared_ptr<EngineTable> table = w.engineTable();
    QVERIFY(table);
    const QStringList before = *table->marketEngineNames();
    QPointer<EngineDataUpdateDialog> update;
    ModalDialogs::setAnswerer([&](QDialog* d) { update = qobject_cast<EngineDataUpdateDialog*>(d); });

    // A failed download: the table reloads from the file it had.
    runCommand(w, "updateEngineData");
    downloadAndFinish(update);
    QCOMPARE(*table->marketEngineNames(), before);

    // A good one: the same table object holds the new engines.
    server.route("/enginedata/zoreng4.dat", testsupport::FakeReply::page(kDownloadedEngines, "text/plain"));
    runCommand(w, "updateEngineData");
    QVERIFY(update && update->isVisible());
    QCOMPARE(*table->marketEngineNames(), before); // nothing changes while the dialog is open
    downloadAndFinish(update);
    QCOMPARE(w.engineTable(), table);
    QCOMPARE(table->marketEngineNames(), QStringList({"Fresh|F1", "Fresh|E2"}));
}

void TestMainWindow::startWithoutEngineFile()
{
    Program p;
    writeProjects({{"Shop", {"Local GET"}, {}}});
    // The start-up installs the default file when there is none: make it unreadable.
    QDir().mkpath(startup::engineDataFile);
    QCOMPARE(p.start(), 0);
    QVERIFY(p.window().isVisible());
    QCOMPARE(p.env().messages().shown.size(), 1);
    QCOMPARE(p.env().messages().shown[0].text, EngineTable::corruptFileMessage);
    QCOMPARE(p.box()->currentText(), QStringLiteral("Shop"));
    QCOMPARE(p.tree()->topLevelItemCount(), 0);
    QVERIFY(p.window().isTrayLoaded());
}

void TestMainWindow::startWithUnreadableProjectList()
{
    Program p;
    useEngineFile(kEngineFile);
    QDir().mkpath(platform::dataFile(QStringLiteral("project.dat")));
    QCOMPARE(p.start(), 0);
    QVERIFY(p.window().isVisible());
    QVERIFY(p.window().isTrayLoaded());
    QCOMPARE(p.env().messages().shown.size(), 1);
    const testsupport::ShownMessage m = p.env().messages().shown[0];
    QCOMPARE(m.style, platform::mb::Critical);
    QCOMPARE(m.title, QStringLiteral("Zenthal Orvanta"));
    QCOMPARE(m.text,
             QStringLiteral("Error: \r\n\r\nError occur while loading the program. Please report this "
                            "error to the the software vendor at 'support@example.com'."));
    QVERIFY(p.env().log().contains("clsMain_loadAccount_Error: Path/File access error\r\n"));
    QVERIFY(p.env().log().contains("FrmMain_load_Error: \r\n"));
    QCOMPARE(p.splash->events.last(), QStringLiteral("close"));
    QVERIFY(!p.env().cursor().busy);
}

// The damaged list is told and kept before the project editor opens, whose Cancel writes a
// new list: the copy stays as it was.
void TestMainWindow::startWithDamagedProjectList()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E2"}, {}}});
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    const QByteArray cut("[Accounts]\r\n1=Shop\r\n2=Ot");
    TestEnv::writeFile(list, cut);
    const QString aside = platform::dataFile(QStringLiteral("project-damaged-2026-12-14-093005.dat"));
    int messagesBeforeEditor = -1;
    ModalDialogs::setAnswerer([&](QDialog* dialog) {
        if (qobject_cast<ProjectEditor*>(dialog))
            messagesBeforeEditor = int(p.env().messages().shown.size());
        dialog->reject();
    });
    QCOMPARE(p.start(), 0);
    QVERIFY(p.window().isVisible());
    QCOMPARE(p.box()->count(), 0);
    QCOMPARE(messagesBeforeEditor, 1);
    QCOMPARE(p.env().messages().shown.size(), 1);
    QCOMPARE(p.env().messages().shown[0].title, QStringLiteral("Open File"));
    QVERIFY(p.env().messages().shown[0].text.contains(aside));
    QVERIFY(p.env().log().contains("clsMain_loadAccount_Error: the project list " + list +
                                   " could not be read; renamed to " + aside));
    QVERIFY(!p.env().log().contains("FrmMain_load_Error"));
    QCOMPARE(IniValues::read(list, "Accounts", "Last"), QStringLiteral("0"));
    QCOMPARE(TestEnv::readFile(aside), cut);
    // The project's own folder is left as it was.
    QVERIFY(QFileInfo::exists(ProjectFiles::settingsFile(QStringLiteral("Shop"))));
}

// A program folder on a read-only file system (a read-only bind mount in a mount namespace of
// the test's own, so that it holds for root too): the user is told that the folder cannot be
// written, and the projects it holds are shown.
void TestMainWindow::readOnlyDataFolder()
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() ||
        QProcess::execute(unshare, {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("true")}) != 0)
        QSKIP("no mount namespace here: a read-only program folder cannot be made");
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {}}, {"Beta", {"E2", "E3"}, {}}});
    QVERIFY(!QFileInfo::exists(p.env().path(QStringLiteral("reports"))));

    QProcess inside;
    inside.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZO_READ_ONLY_INSIDE"), QStringLiteral("1"));
    inside.setProcessEnvironment(environment);
    inside.start(unshare,
                 {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                                 "exec \"$1\" readOnlyDataFolderInside"),
                  p.env().dataRoot(), QCoreApplication::applicationFilePath()});
    QVERIFY(inside.waitForFinished(120000));
    const QByteArray output = inside.readAll();
    QVERIFY2(inside.exitStatus() == QProcess::NormalExit && inside.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : TestMainWindow::readOnlyDataFolderInside()"), output.constData());
}

// The start in the read-only folder that readOnlyDataFolder prepared.
void TestMainWindow::readOnlyDataFolderInside()
{
    if (!qEnvironmentVariableIsSet("ZO_READ_ONLY_INSIDE"))
        QSKIP("part of readOnlyDataFolder");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    Program p;
    // The folders readOnlyDataFolder filled, in place of this run's fresh ones.
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("XDG_CONFIG_HOME", configHome);
    platform::IniFile::clearCache();
    startup::initGlobals();
    const QString folder = platform::dataRoot();
    QVERIFY(!platform::folderWriteError(folder).isEmpty());

    QCOMPARE(p.start(), 0);
    QVERIFY(p.window().isVisible());
    const QList<testsupport::ShownMessage>& shown = p.env().messages().shown;
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("Zenthal Orvanta"));
    QCOMPARE(shown[0].style, platform::mb::Exclamation);
    QCOMPARE(shown[0].text,
             QStringLiteral("The program folder ") + folder +
                 QStringLiteral(" cannot be written: Read-only file system.\r\n\r\nThe projects are "
                                "shown as they are stored, but changes to them cannot be saved."));
    QCOMPARE(p.box()->count(), 2);
    QCOMPARE(p.box()->itemText(0), QStringLiteral("Alpha"));
    QCOMPARE(p.box()->itemText(1), QStringLiteral("Beta"));
    QCOMPARE(p.box()->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(treeText(p.tree()), QStringList({"Alpha[E1]"}));

    // A keyword added: one box names both keyword files that could not be written.
    addKeywordThroughDialog(p.window(), "pink shoes");
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].title, QStringLiteral("Save File"));
    const QString reason = platform::systemErrorText(EROFS);
    QCOMPARE(shown[1].text, "These files could not be written:\n" + ProjectFiles::resultsFile("Alpha", "E1") +
                                ": " + reason + "\n" + ProjectFiles::keywordListFile("Alpha") + ": " +
                                reason);
}

void TestMainWindow::damagedKeywordListKept_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("notRead"); // a pattern; "" for a list that reads whole
    QTest::addColumn<QString>("rest");    // a pattern
    QTest::addColumn<QStringList>("loaded");
    const QString allLoaded = QStringLiteral("the other lines are loaded");
    QTest::newRow("16 KB of random bytes")
        << randomBytes(16 * 1024) << QStringLiteral("\\d+ of \\d+ lines \\(lines [0-9, ]+ and \\d+ more\\)")
        << QStringLiteral("(no keyword is loaded|the other lines are loaded)") << QStringList();
    QTest::newRow("4 KB of NUL bytes before the third line")
        << "k1;-1\r\nk2;0\r\n" + QByteArray(4096, '\0') + "k3;-1\r\n\r\n"
        << QRegularExpression::escape("1 of 3 lines (line 3)") << allLoaded << QStringList{"k1", "k2"};
    QTest::newRow("a keyword line with two ;")
        << QByteArray("k1;-1\r\nk3;x;-1\r\nk2;0\r\nK1;-1\r\n\r\n")
        << QRegularExpression::escape("2 of 4 lines (lines 2 and 4)") << allLoaded << QStringList{"k1", "k2"};
    QTest::newRow("a list that reads whole") << QByteArray("k1;-1\r\nk2;0\r\nk3;-1\r\n\r\n") << QString()
                                             << QString() << QStringList{"k1", "k2", "k3"};
}

// A keyword list with lines that cannot be read is copied, with the project's results files,
// before anything writes over it; the user is told once, and what reads loads as before.
void TestMainWindow::damagedKeywordListKept()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, notRead);
    QFETCH(QString, rest);
    QFETCH(QStringList, loaded);
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E2", "E3"}, {{"www.shop.example", false}}}});
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    const QString folder = ProjectFiles::folder("Shop");
    const QString file = ProjectFiles::keywordListFile("Shop");
    const QString e2 = ProjectFiles::resultsFile("Shop", "E2");
    const QString e3 = ProjectFiles::resultsFile("Shop", "E3");
    const QByteArray e2Results = "k1;100;2;1;;2+;http://www.shop.example/1;12/01/2026\r\n"
                                 "k2;200;5;1;;5+;http://www.shop.example/2;12/01/2026\r\n"
                                 "k3;300;7;1;;7+;http://www.shop.example/3;12/01/2026\r\n\r\n";
    const QByteArray e3Results = "k3;40;1;1;;1+;http://www.shop.example/3;11/30/2026\r\n\r\n";
    TestEnv::writeFile(file, list);
    TestEnv::writeFile(e2, e2Results);
    TestEnv::writeFile(e3, e3Results);
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QCOMPARE(w.keywordWindow()->engineName(), QStringLiteral("E2"));
    if (!loaded.isEmpty()) {
        QStringList texts;
        for (const auto& keyword : w.keywordWindow()->keywords())
            texts.append(keyword->text());
        QCOMPARE(texts, loaded);
    }

    const QString stamp = QStringLiteral("-damaged-2026-12-14-093005.dat");
    const QString fileCopy = folder + "/Keywords" + stamp;
    const QString e2Copy = folder + "/E2" + stamp;
    const QString e3Copy = folder + "/E3" + stamp;
    if (notRead.isEmpty()) {
        QVERIFY(p.env().messages().shown.isEmpty());
        QVERIFY(!p.env().log().contains("could not be read whole"));
        addKeywordThroughDialog(w, "added one");
        QCOMPARE(projectFolderFiles("Shop"), QStringList({"E2.dat", "E3.dat", "Keywords.dat", "Shop.dat"}));
        QCOMPARE(TestEnv::readFile(file), list.chopped(2) + "added one;-1\r\n\r\n");
        return;
    }
    checkToldOnce(
        p.env(),
        QRegularExpression::escape("The keyword list " + file + " could not be read whole. Not read: ") +
            notRead + "; " + rest +
            QRegularExpression::escape(". The file was copied to " + fileCopy +
                                       ", and the project's engine results to " + e2Copy + " and " + e3Copy +
                                       ", before anything is written over them."),
        QRegularExpression::escape("frmAutoBidetting_LoadKeywords error : the keyword list " + file +
                                   " could not be read whole, not read: ") +
            notRead + QRegularExpression::escape("; copied to " + fileCopy + ", " + e2Copy + ", " + e3Copy));
    if (QTest::currentTestFailed())
        return;
    // The per-line labels stay.
    QVERIFY(p.env().log().contains("frmAutoBidetting_LoadKeywords error : Type mismatch\r\n"));
    QCOMPARE(TestEnv::readFile(fileCopy), list);
    QCOMPARE(TestEnv::readFile(e2Copy), e2Results);
    QCOMPARE(TestEnv::readFile(e3Copy), e3Results);
    // Once copied, the list is written anew from what was read: the damage ends there.
    QByteArray written;
    for (const auto& keyword : w.keywordWindow()->keywords()) {
        if (!keyword->isExtraHit())
            written += keyword->text().toUtf8() + (keyword->isOptimized() ? ";-1\r\n" : ";0\r\n");
    }
    QCOMPARE(TestEnv::readFile(file), written + "\r\n");
    QCOMPARE(TestEnv::readFile(e2), e2Results);
    const QStringList kept = projectFolderFiles("Shop");
    QCOMPARE(kept, QStringList({"E2" + stamp, "E2.dat", "E3" + stamp, "E3.dat", "Keywords" + stamp,
                                "Keywords.dat", "Shop.dat"}));

    // The list is read again at every engine shown: the same content is neither copied nor
    // told again, also a minute later.
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 31, 5)));
    p.tree()->setCurrentItem(findNode(p.tree(), "E3"));
    QCOMPARE(w.keywordWindow()->engineName(), QStringLiteral("E3"));
    p.tree()->setCurrentItem(findNode(p.tree(), "E2"));
    QCOMPARE(w.keywordWindow()->engineName(), QStringLiteral("E2"));
    QCOMPARE(projectFolderFiles("Shop"), kept);
    QCOMPARE(p.env().messages().shown.size(), 1);
    QCOMPARE(p.env().log().count("could not be read whole"), 1);

    // A keyword added writes the list and the engine's results without what could not be
    // read; the copies keep it.
    addKeywordThroughDialog(w, "added one");
    QVERIFY(TestEnv::readFile(file).contains("added one;-1\r\n"));
    QVERIFY(TestEnv::readFile(e2) != e2Results);
    QCOMPARE(TestEnv::readFile(fileCopy), list);
    QCOMPARE(TestEnv::readFile(e2Copy), e2Results);
    QCOMPARE(TestEnv::readFile(e3Copy), e3Results);
    QCOMPARE(projectFolderFiles("Shop"), kept);
    QCOMPARE(p.env().messages().shown.size(), 1);
}

void TestMainWindow::unopenedKeywordListTold_data()
{
    QTest::addColumn<QString>("place"); // what stands where the list should be
    QTest::addColumn<int>("error");     // why it cannot be opened; 0: it reads as missing
    QTest::newRow("a link to a missing file") << "dangling link" << 0;
    QTest::newRow("a loop of links") << "loop" << ELOOP;
    QTest::newRow("a file without read permission") << "unreadable" << EACCES;
    QTest::newRow("a folder in the list's place") << "folder" << EISDIR;
}

// A keyword list that is there but cannot be opened is said once where the user is, and a
// keyword added meanwhile is told as not written; a link to a missing file is a missing list,
// whose first save makes the file at the link's end.
void TestMainWindow::unopenedKeywordListTold()
{
    QFETCH(QString, place);
    QFETCH(int, error);
    if (place == "unreadable" && ::geteuid() == 0)
        QSKIP("root reads every file");
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E2", "E3"}, {{"www.shop.example", false}}}});
    const QString file = ProjectFiles::keywordListFile("Shop");
    const QString target = platform::dataFile(QStringLiteral("store/sub/missing.dat"));
    const QByteArray list("k1;-1\r\n\r\n");
    if (place == "dangling link") {
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(QFile::link("../../store/sub/missing.dat", file));
    } else if (place == "loop") {
        QVERIFY(QFile::link("Loop.dat", file));
        QVERIFY(QFile::link("Keywords.dat", ProjectFiles::folder("Shop") + "/Loop.dat"));
    } else if (place == "unreadable") {
        TestEnv::writeFile(file, list);
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
    } else {
        QVERIFY(QDir().mkpath(file));
    }
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QCOMPARE(w.keywordWindow()->engineName(), QStringLiteral("E2"));
    QVERIFY(w.keywordWindow()->keywords().isEmpty());
    const QString reason = platform::systemErrorText(error);
    if (error == 0) {
        QVERIFY(p.env().messages().shown.isEmpty());
    } else {
        checkToldOnce(p.env(),
                      QRegularExpression::escape(
                          "The keyword list " + file + " could not be opened: " + reason +
                          ". Nothing of it is loaded, and it is not written over until it can be opened; "
                          "changes made meanwhile are not saved."),
                      QRegularExpression::escape("frmAutoBidetting_LoadKeywords error : the keyword list " +
                                                 file + " could not be opened: " + reason +
                                                 "; it is not written over"));
        if (QTest::currentTestFailed())
            return;
        // Shown again: not told again.
        p.tree()->setCurrentItem(findNode(p.tree(), "E3"));
        p.tree()->setCurrentItem(findNode(p.tree(), "E2"));
        QCOMPARE(p.env().messages().shown.size(), 1);
    }

    addKeywordThroughDialog(w, "pink shoes");
    QCOMPARE(w.keywordWindow()->keywords().size(), 1);
    if (error == 0) {
        QVERIFY(p.env().messages().shown.isEmpty());
        QVERIFY(QFileInfo(file).isSymLink());
        QCOMPARE(TestEnv::readFile(target), QByteArray("pink shoes;-1\r\n\r\n"));
        return;
    }
    // Every save refused is told as a failed save, naming the files and why: one box for the
    // command.
    QCOMPARE(p.env().messages().shown.size(), 2);
    QCOMPARE(p.env().messages().shown[1].title, QStringLiteral("Save File"));
    const QString refusal = ": not written while the keyword list cannot be opened (" + reason + ")";
    QCOMPARE(p.env().messages().shown[1].text, "These files could not be written:\n" +
                                                   ProjectFiles::resultsFile("Shop", "E2") + refusal + "\n" +
                                                   file + refusal);
    QVERIFY(!QFileInfo::exists(ProjectFiles::resultsFile("Shop", "E2")));
    if (place == "loop")
        QCOMPARE(QFileInfo(file).symLinkTarget(), ProjectFiles::folder("Shop") + "/Loop.dat");
    else if (place == "unreadable")
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (place == "unreadable")
        QCOMPARE(TestEnv::readFile(file), list);
    if (place == "folder")
        QVERIFY(QFileInfo(file).isDir());
}

void TestMainWindow::damagedProjectFileKept_data()
{
    // The project file as the program writes it, with a key of the user's own and its last
    // lines (addresses, engines, a section of the user's own) left out.
    const QByteArray head =
        "[Schedler]\r\nSchedlerEnable=False\r\nFrequency=0\r\nLastLookup=December,01 2026\r\n"
        "StartDate=December,01 2026\r\nNextLookup=December,08 2026\r\nSentReport=False\r\n"
        "ExcludeUnRanking=False\r\nKeywordSummary=False\r\nEngineSummary=False\r\n"
        "Reportformat=0\r\nReportTo=\r\nSubject=Weekly\r\nCC=\r\nNumLink=10\r\n"
        "RankingDetail=False\r\nComment=kept by hand\r\n[URL]\r\n";
    const QByteArray shop = "1=www.shop.example|False\r\nNumURL=1\r\n";
    const QByteArray tail = "[Engine]\r\n1=E2\r\nNumEngine=1\r\n[Notes]\r\nOwner=Jo Smith\r\n";
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("notRead"); // a pattern
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("subject"); // as the project editor shows it
    // The file once written anew: as a save writes it over what was read (empty: not compared).
    QTest::addColumn<QByteArray>("rewritten");
    QTest::newRow("an address line without |")
        << head + "1=www.shop.example\r\n2=rival.example|True\r\nNumURL=2\r\n" + tail
        << QRegularExpression::escape("key 1 in [URL]") << QStringList{"rival.example"} << "Weekly"
        << head + "1=rival.example|True\r\n2=rival.example|True\r\nNumURL=1\r\n" + tail;
    QTest::newRow("SchedlerEnable no Boolean text")
        << QByteArray(head).replace("SchedlerEnable=False", "SchedlerEnable=Yes") + shop + tail
        << QRegularExpression::escape("SchedlerEnable in [Schedler]") << QStringList{"www.shop.example"}
        << "Weekly" << head + shop + tail;
    QTest::newRow("control characters in a value")
        << QByteArray(head).replace("Subject=Weekly", QByteArray("Subject=Shoes\x01 re\0port", 22)) + shop +
               tail
        << QRegularExpression::escape("the control characters of line 13 (its value is read without them)")
        << QStringList{"www.shop.example"} << "Shoes report"
        << QByteArray(head).replace("Subject=Weekly", "Subject=Shoes report") + shop + tail;
    QTest::newRow("4 KB of random bytes")
        << randomBytes(4096)
        << QStringLiteral(
               "SchedlerEnable in \\[Schedler\\], lines [0-9, ]+ and \\d+ more \\(control characters; "
               "the lines are left out\\)")
        << QStringList() << QString() << QByteArray();
}

// A project file holding what cannot be read is copied before anything writes over it (the
// load's own next date, OK in the project editor), and the user is told once.
void TestMainWindow::damagedProjectFileKept()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, notRead);
    QFETCH(QStringList, addresses);
    QFETCH(QString, subject);
    QFETCH(QByteArray, rewritten);
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E2"}, {{"www.shop.example", false}}}});
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    const QString file = ProjectFiles::settingsFile("Shop");
    const QString copy = ProjectFiles::folder("Shop") + "/Shop-damaged-2026-12-14-093005.dat";
    TestEnv::writeFile(file, settings);
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QStringList shown;
    for (int i = 0; i < p.addresses()->topLevelItemCount(); ++i)
        shown.append(p.addresses()->topLevelItem(i)->text(0));
    QCOMPARE(shown, addresses);

    checkToldOnce(
        p.env(),
        QRegularExpression::escape("The project file " + file + " could not be read whole. Not read: ") +
            notRead +
            QRegularExpression::escape("; the rest is loaded. The file was copied to " + copy +
                                       " before anything is written over it."),
        QRegularExpression::escape("clsAccount_GetSettings error: the project file " + file +
                                   " could not be read whole, not read: ") +
            notRead + QRegularExpression::escape("; copied to " + copy));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(TestEnv::readFile(copy), settings);

    // Once copied, the file is written anew from what was read, with every line a save keeps:
    // chosen again, it reads whole, and nothing is copied or told again.
    if (rewritten.isEmpty())
        QVERIFY(TestEnv::readFile(file) != settings);
    else
        QCOMPARE(TestEnv::readFile(file), rewritten);
    Q_EMIT p.box()->activated(0);
    const QStringList kept = projectFolderFiles("Shop");
    QCOMPARE(kept.size(), 2);
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 31, 5)));
    Q_EMIT p.box()->activated(0);
    QCOMPARE(projectFolderFiles("Shop"), kept);
    QCOMPARE(p.env().messages().shown.size(), 1);

    // The project editor shows the values the message says were read; OK writes the project
    // file whole, and the copy keeps what was there.
    QCOMPARE(w.displayedProject()->subject(), subject);
    QString shownSubject;
    ModalDialogs::setAnswerer([&](QDialog* d) {
        shownSubject = child<QLineEdit>(d, "subjectEdit")->text();
        fillProjectEditor(d, QString(), "added.example", {"E1"});
    });
    p.commands()->action("editProject")->trigger();
    QCOMPARE(shownSubject, subject);
    QVERIFY(TestEnv::readFile(file).contains("added.example|False"));
    QCOMPARE(TestEnv::readFile(copy), settings);
    QCOMPARE(p.env().messages().shown.size(), 1);
    QVERIFY(w.displayedProject()->engines()->contains("E1"));
}

void TestMainWindow::startStopDisabled_data()
{
    QTest::addColumn<QByteArray>("engines");
    QTest::addColumn<bool>("project");
    const QByteArray random = randomBytes(8192);
    QTest::newRow("no project") << kEngineFile << false;
    QTest::newRow("no project, no engine in the engine file") << random << false;
    QTest::newRow("a project, no engine in the engine file") << random << true;
    QTest::newRow("a project on its first engine") << kEngineFile << true;
}

// Nothing is looked up at start: Stop is off in the menu and on the toolbar, whether or not a
// keyword window opened. An engine file without engines is told, and the start goes on.
void TestMainWindow::startStopDisabled()
{
    QFETCH(QByteArray, engines);
    QFETCH(bool, project);
    Program p;
    useEngineFile(engines);
    if (project)
        writeProjects({{"Shop", {"E2"}, {}}});
    ModalDialogs::setAnswerer([](QDialog* dialog) { dialog->reject(); });
    QCOMPARE(p.start(), 0);
    QVERIFY(p.window().isVisible());
    CommandActions* c = p.commands();
    QVERIFY(!c->action("stopLookup")->isEnabled());
    QVERIFY(!c->button(c->action("stopLookupButton"))->isEnabled());
    QCOMPARE(p.box()->count(), project ? 1 : 0);
    const bool damaged = engines != kEngineFile;
    QCOMPARE(p.env().messages().shown.size(), damaged ? 1 : 0);
    if (damaged) {
        QVERIFY(p.env().messages().shown[0].text.startsWith(
            "No search engine could be read from the engine data file " + startup::engineDataFile));
        QCOMPARE(p.tree()->topLevelItemCount(), 0);
        QCOMPARE(TestEnv::readFile(startup::engineDataFile), engines);
        QVERIFY(p.env().log().contains("clsEngine_loadEngineData error:  "));
        QVERIFY(!p.env().log().contains("FrmMain_load_Error"));
    }
}

// --- position ---------------------------------------------------------------------------------

void TestMainWindow::savedPosition_data()
{
    QTest::addColumn<QString>("mainFormPos"); // "<absent>" for none
    QTest::addColumn<QString>("urlBoxStatus");
    QTest::addColumn<QRect>("expected"); // in twips; empty = centred at the design size
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("collapsed");

    const QString absent = QStringLiteral("<absent>");
    QTest::newRow("absent") << absent << absent << QRect() << QString() << false;
    QTest::newRow("negatives become 0")
        << "-300,-50,9600,7200" << absent << QRect(0, 0, 9600, 7200) << QString() << false;
    QTest::newRow("three parts stay centred") << "100,100,960" << absent << QRect() << QString() << false;
    QTest::newRow("not numbers") << "a,b,c,d" << absent << QRect() << "SetWindowPos_Error: Type mismatch"
                                 << false;
    QTest::newRow("collapsed") << "150,300,9000,6000"
                               << "True" << QRect(150, 300, 9000, 6000) << QString() << true;
    QTest::newRow("not a Boolean") << "150,300,9000,6000"
                                   << "maybe" << QRect() << "SetWindowPos_Error: Type mismatch" << false;
}

void TestMainWindow::savedPosition()
{
    QFETCH(QString, mainFormPos);
    QFETCH(QString, urlBoxStatus);
    QFETCH(QRect, expected);
    QFETCH(QString, message);
    QFETCH(bool, collapsed);

    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1"}, {}}});
    Registry::createKey(startup::preferenceKeyPath);
    if (mainFormPos != QLatin1String("<absent>"))
        Registry::setValue(startup::preferenceKeyPath, "MainFormPos", mainFormPos);
    if (urlBoxStatus != QLatin1String("<absent>"))
        Registry::setValue(startup::preferenceKeyPath, "URLBoxStatus", urlBoxStatus);
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    const double tpp = SavedWindowPosition::twipsPerPixel(w.logicalDpiX());
    const QRect available = w.screen()->availableGeometry();
    QRect want;
    if (expected.isNull()) {
        // Centred at the design size, shrunk until the frame fits the screen.
        QVERIFY2(available.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                                       .arg(w.frameGeometry().x())
                                                                       .arg(w.frameGeometry().y())
                                                                       .arg(w.frameGeometry().width())
                                                                       .arg(w.frameGeometry().height())
                                                                       .arg(available.width())
                                                                       .arg(available.height())));
        QVERIFY(w.width() <= 960 && w.height() <= 680);
        QVERIFY(qAbs(w.frameGeometry().center().x() - available.center().x()) <= 4);
    } else {
        want = SavedWindowPosition::keepInside(*SavedWindowPosition::parse(QStringLiteral("%1,%2,%3,%4")
                                                                               .arg(expected.x())
                                                                               .arg(expected.y())
                                                                               .arg(expected.width())
                                                                               .arg(expected.height()),
                                                                           tpp),
                                               available);
        QCOMPARE(QRect(w.pos(), w.size()), want);
    }
    QCOMPARE(w.leftPanel()->isCollapsed(), collapsed);
    if (message.isEmpty()) {
        QVERIFY(p.env().messages().shown.isEmpty());
    } else {
        QCOMPARE(p.env().messages().shown.size(), 1);
        QCOMPARE(p.env().messages().shown[0].text, message);
        QCOMPARE(p.env().messages().shown[0].style, platform::mb::OkOnly);
        QCOMPARE(p.env().messages().shown[0].title, QStringLiteral("Zenthal Orvanta"));
    }
}

void TestMainWindow::positionRoundTrip()
{
    // Values in twips; a position beyond every screen comes back inside the available area.
    const double tpp = 15;
    QCOMPARE(SavedWindowPosition::format(QRect(8, 6, 64, 48), tpp), QStringLiteral("120,90,960,720"));
    QCOMPARE(*SavedWindowPosition::parse("120,90,960,720", tpp), QRect(8, 6, 64, 48));
    QCOMPARE(*SavedWindowPosition::parse("-300,-50,960,720", tpp), QRect(0, 0, 64, 48));
    QVERIFY(!SavedWindowPosition::parse("1,2,3,4,5", tpp));
    const QRect screen(0, 0, 800, 600);
    QCOMPARE(SavedWindowPosition::keepInside(QRect(5000, 4000, 300, 200), screen), QRect(500, 400, 300, 200));
    QCOMPARE(SavedWindowPosition::keepInside(QRect(10, 10, 2000, 1000), screen), QRect(0, 0, 800, 600));
    QCOMPARE(SavedWindowPosition::keepInside(QRect(-20, 30, 300, 200), QRect(100, 0, 800, 600)),
             QRect(100, 30, 300, 200));
}

void TestMainWindow::unloadWhileMinimised()
{
    Program p;
    useEngineFile(kEngineFile);
    Registry::createKey(startup::preferenceKeyPath);
    Registry::setValue(startup::preferenceKeyPath, "MainFormPos", "1,2,3,4");
    p.trayShown = false;
    QCOMPARE(p.start(), 0);
    p.window().showMinimized();
    QTRY_VERIFY(p.window().isMinimized());
    QSignalSpy unloaded(&p.window(), &MainWindow::unloaded);
    p.closeWithYes();
    QCOMPARE(unloaded.size(), 1);
    QCOMPARE(pref("MainFormPos"), QStringLiteral("1,2,3,4"));
    QCOMPARE(pref("URLBoxStatus"), QString());
}

// --- layout -------------------------------------------------------------------------------

void TestMainWindow::splitterFloor()
{
    Program p;
    useEngineFile(kEngineFile);
    QCOMPARE(p.start(), 0);
    LeftPanel* panel = p.window().leftPanel();
    const int floor = panel->pixels(500);
    QSplitter* splitter = p.window().splitter();
    splitter->setSizes({1, 2000});
    QCOMPARE(splitter->sizes().first(), floor);
    splitter->setSizes({floor + 40, 2000});
    QCOMPARE(splitter->sizes().first(), floor + 40);
}

void TestMainWindow::arrowTogglesAndPersists()
{
    QString stored;
    {
        Program p;
        useEngineFile(kEngineFile);
        writeProjects({{"Shop", {"E1"}, {{"a.example", false}}}});
        QCOMPARE(p.start(), 0);
        LeftPanel* panel = p.window().leftPanel();
        panel->resize(300, 600);
        const int usable = 600 - panel->pixels(60);
        QCOMPARE(panel->addressTitle()->y(), qRound(usable * 2.2 / 3));
        QVERIFY(panel->addressList()->height() > 0);
        QCOMPARE(panel->arrow()->arrowType(), Qt::DownArrow);

        QTest::mouseClick(panel->arrow(), Qt::LeftButton);
        QVERIFY(panel->isCollapsed());
        QCOMPARE(panel->arrow()->arrowType(), Qt::UpArrow);
        QCOMPARE(panel->addressTitle()->geometry().bottom() + 1, usable);
        QCOMPARE(panel->addressList()->height(), 0);
        QVERIFY(panel->engineTree()->geometry().bottom() < panel->addressTitle()->y());
        p.closeWithYes();
        QCOMPARE(pref("URLBoxStatus"), QStringLiteral("True"));
        stored = pref("MainFormPos");
    }
    // The next run finds the address box collapsed; the arrow shows the way back.
    Program p;
    useEngineFile(kEngineFile);
    Registry::createKey(startup::preferenceKeyPath);
    Registry::setValue(startup::preferenceKeyPath, "URLBoxStatus", "True");
    QCOMPARE(p.start(), 0);
    QVERIFY(p.window().leftPanel()->isCollapsed());
    QCOMPARE(p.window().leftPanel()->arrow()->arrowType(), Qt::UpArrow);
    QTest::mouseClick(p.window().leftPanel()->arrow(), Qt::LeftButton);
    QVERIFY(!p.window().leftPanel()->isCollapsed());
    QVERIFY(!stored.isEmpty());
}

void TestMainWindow::tinyWindow()
{
    Program p;
    useEngineFile(kEngineFile);
    QCOMPARE(p.start(), 0);
    LeftPanel* panel = p.window().leftPanel();
    for (bool collapsed : {false, true}) {
        panel->setCollapsed(collapsed);
        for (const QSize size : {QSize(30, 20), QSize(5, 5), QSize(0, 0), QSize(40, 300)}) {
            panel->resize(size);
            for (QWidget* w : std::initializer_list<QWidget*>{panel->projectTitle(), panel->projectBox(),
                                                              panel->engineTree(), panel->addressTitle(),
                                                              panel->arrow(), panel->addressList()}) {
                QVERIFY2(w->x() >= 0 && w->y() >= 0, qPrintable(w->objectName()));
                QVERIFY2(w->width() >= 0 && w->height() >= 0, qPrintable(w->objectName()));
            }
            if (collapsed)
                QCOMPARE(panel->addressList()->height(), 0);
        }
    }
    // The window itself shrinks as far as it can without a panel going below its floor.
    p.window().resize(10, 10);
    QVERIFY(p.window().leftPanel()->width() >= panel->pixels(500));
}

// --- engine tree --------------------------------------------------------------------------

void TestMainWindow::engineTree_data()
{
    QTest::addColumn<QStringList>("engines");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("selected");

    QTest::newRow("two markets in table order")
        << QStringList{"E3", "E2", "E1"} << QStringList{"Alpha[E1,E2]", "Search Engines[E3]"} << "E1";
    QTest::newRow("engine of two markets once, under the first")
        << QStringList{"E1", "E4"} << QStringList{"Alpha[E1]", "Gamma[E4]"} << "E1";
    QTest::newRow("market named like an engine stays a market")
        << QStringList{"E3"} << QStringList{"Search Engines[E3]"} << "E3";
    QTest::newRow("names match trimmed, without letter case")
        << QStringList{" e2 ", "NOPE"} << QStringList{"Alpha[E2]"} << "E2";
}

void TestMainWindow::engineTree()
{
    QFETCH(QStringList, engines);
    QFETCH(QStringList, tree);
    QFETCH(QString, selected);

    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", engines, {}}});
    QCOMPARE(p.start(), 0);
    QCOMPARE(treeText(p.tree()), tree);
    QCOMPARE(p.tree()->currentItem()->text(0), selected);
    QCOMPARE(p.window().engineName(), selected);
    for (int i = 0; i < p.tree()->topLevelItemCount(); ++i)
        QVERIFY(p.tree()->topLevelItem(i)->isExpanded());
    // A market is a market by its place in the tree: clicking it selects no engine.
    QTreeWidgetItem* market = p.tree()->topLevelItem(0);
    p.tree()->setCurrentItem(market);
    QCOMPARE(p.window().engineName(), QString());
}

void TestMainWindow::shippedEngineFile()
{
    Program p;
    // The start-up installs the shipped engine definitions file.
    writeProjects({{"All",
                    {"Bing", "DuckDuckGo", "Mojeek", "Yahoo", "Bing (US)", "Bing (UK)", "Yahoo (UK)",
                     "Bing (Germany)", "DuckDuckGo (Germany)"},
                    {}}});
    QCOMPARE(p.start(), 0);
    QCOMPARE(treeText(p.tree()),
             QStringList({"International[Bing,DuckDuckGo,Mojeek,Yahoo]", "United States[Bing (US)]",
                          "United Kingdom[Bing (UK),Yahoo (UK)]",
                          "Germany[Bing (Germany),DuckDuckGo (Germany)]"}));
    QVERIFY(p.env().messages().shown.isEmpty());
}

void TestMainWindow::unknownEngineOnly()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Known", {"E1"}, {}}, {"Unknown", {"Missing"}, {}}});
    QCOMPARE(p.start(), 0);
    QCOMPARE(p.window().engineName(), QStringLiteral("E1"));
    p.box()->setCurrentIndex(1);
    Q_EMIT p.box()->activated(1);
    QCOMPARE(p.window().displayedProject()->name(), QStringLiteral("Unknown"));
    QCOMPARE(p.tree()->topLevelItemCount(), 0);
    // The keyword window keeps its project and engine.
    QCOMPARE(p.window().engineName(), QStringLiteral("E1"));
    QVERIFY(p.env().log().contains(
        "frmMain_PopulateEngine error: Object variable or With block variable not set\r\n"));
}

void TestMainWindow::marketClickAndSameNode()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1", "E3"}, {}}});
    QCOMPARE(p.start(), 0);
    // The user closes the keyword window; the main window forgets it.
    p.window().mdiArea()->closeAllSubWindows();
    QVERIFY(!p.window().keywordWindow());
    // Unloaded on the way: it kept its column order.
    QCOMPARE(pref("ColumOrder"), QStringLiteral("0,1,2,3,4,5,6,7,8"));
    p.commands()->action("stopLookup")->setEnabled(true);
    // The same node again does nothing (no command-state update).
    p.tree()->setCurrentItem(nullptr);
    p.tree()->setCurrentItem(findNode(p.tree(), "E1"));
    QVERIFY(p.commands()->action("stopLookup")->isEnabled());
    // A market: no engine, command state updated.
    p.tree()->setCurrentItem(findNode(p.tree(), "Search Engines"));
    QCOMPARE(p.window().engineName(), QString());
    QVERIFY(!p.commands()->action("stopLookup")->isEnabled());
    // An engine opens a new keyword window on it.
    p.tree()->setCurrentItem(findNode(p.tree(), "E3"));
    QCOMPARE(p.window().engineName(), QStringLiteral("E3"));
    QVERIFY(p.window().keywordWindow());
    QCOMPARE(p.window().keywordWindow()->engineName(), QStringLiteral("E3"));
}

// --- address list -----------------------------------------------------------------------------

void TestMainWindow::addressDoubleClick_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opened");
    QTest::newRow("bare domain") << "www.shop.example"
                                 << "http://www.shop.example";
    QTest::newRow("capital scheme unchanged") << "HTTP://www.shop.example/a"
                                              << "http://www.shop.example/a";
    QTest::newRow("https kept") << "https://secure.example/"
                                << "https://secure.example/";
    QTest::newRow("http inside the name") << "www.httpshop.example"
                                          << "http://www.httpshop.example";
}

void TestMainWindow::addressDoubleClick()
{
    QFETCH(QString, address);
    QFETCH(QString, opened);
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1"}, {{address, false}}}});
    QCOMPARE(p.start(), 0);
    QTreeWidget* list = p.addresses();
    // Nothing selected: the pop-up command opens nothing.
    runCommand(p.window(), "goToCompetitorSite");
    QVERIFY(p.env().desktop().urls.isEmpty());
    list->setCurrentItem(list->topLevelItem(0));
    const QRect cell = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(p.env().desktop().urls, QStringList{opened});
    QVERIFY(!p.env().cursor().busy);
    runCommand(p.window(), "goToCompetitorSite");
    QCOMPARE(p.env().desktop().urls, QStringList({opened, opened}));
}

void TestMainWindow::goToEngine_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("opened"); // "" = the invalid-address message
    QTest::newRow("valid") << "E4"
                           << "http://www.e4.example";
    QTest::newRow("no scheme") << "No Scheme"
                               << "";
    QTest::newRow("empty") << "Empty Url"
                           << "";
    QTest::newRow("no dot") << "No Dot"
                            << "";
    QTest::newRow("scheme too early") << "Short Scheme"
                                      << "";
}

void TestMainWindow::goToEngine()
{
    QFETCH(QString, engine);
    QFETCH(QString, opened);
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {engine}, {}}});
    QCOMPARE(p.start(), 0);
    QCOMPARE(p.window().engineName(), engine);
    QAction* item = p.commands()->enginePageMenu()->actions().first();
    QCOMPARE(item->text(), QStringLiteral("Go to Engine"));
    item->trigger();
    if (opened.isEmpty()) {
        QVERIFY(p.env().desktop().urls.isEmpty());
        QCOMPARE(p.env().messages().shown.size(), 1);
        QCOMPARE(p.env().messages().shown[0].text,
                 QStringLiteral("Invalid login URL. Please report this error to 'support@example.com'."));
        QCOMPARE(p.env().messages().shown[0].style, platform::mb::Information);
        QCOMPARE(p.env().messages().shown[0].title, QStringLiteral("Login"));
    } else {
        QCOMPARE(p.env().desktop().urls, QStringList{opened});
    }
    QVERIFY(!p.env().cursor().busy);
}

// --- menus and toolbar ----------------------------------------------------------------------

void TestMainWindow::menuCaptions()
{
    Program p;
    useEngineFile(kEngineFile);
    QCOMPARE(p.start(), 0);
    const QList<QStringList> menus{
        {"&New Project", "&Edit Project", "&Delete Project", "", "&Update Engine Data File",
         "&Configuration...", "", "E&xit"},
        {"Add Key&words", "Dele&te Keywords", "", "&Copy", "&Paste", "", "Keyword &Builder",
         "&Export Keywords"},
        {"Show &All Keywords", "Show &Optimized Keywords"},
        {"Lookup &Selected Keywords", "Lookup &All Keywords", "Lookup All Keyword for All Engine", "",
         "St&op"},
        {"&HTML Format", "&Text Format", "&Excel Format", "", "&Send Report", "", "Optimizer"},
        {"&Contents", "", "&Support", "&Zenthal Software on the Web", "", "&About Zenthal Orvanta"},
    };
    QStringList titles;
    QCOMPARE(p.commands()->menus().size(), menus.size());
    for (int m = 0; m < menus.size(); ++m) {
        const QStringList& items = menus[m];
        QMenu* menu = p.commands()->menus()[m];
        titles.append(menu->title());
        QCOMPARE(menu->actions().size(), items.size());
        for (int i = 1; i <= items.size(); ++i) {
            QAction* a = menu->actions()[i - 1];
            QCOMPARE(a->isSeparator(), items[i - 1].isEmpty());
            if (!a->isSeparator())
                QCOMPARE(a->text(), items[i - 1]);
        }
    }
    QCOMPARE(titles, QStringList({"&File", "&Keywords", "&Show", "&LookUp", "&Report", "&Help"}));
    QStringList address;
    for (QAction* a : p.commands()->addressMenu()->actions())
        address.append(a->text());
    QCOMPARE(address, QStringList({"&Show Position", "&Go to Competitor Web Site"}));
}

void TestMainWindow::toolbarButtons()
{
    Program p;
    useEngineFile(kEngineFile);
    QCOMPARE(p.start(), 0);
    CommandActions* c = p.commands();
    QStringList buttons;
    for (QAction* a : c->toolBar()->actions())
        if (!a->isSeparator())
            buttons.append(a->objectName());
    QCOMPARE(buttons,
             QStringList({"newProjectButton", "addKeywordsButton", "showAllButton", "lookUpSelectedButton",
                          "stopLookupButton", "htmlReportButton", "siteStats", "helpContentsButton"}));
    const QList<QStringList> expected{
        {"newProjectButton", "Project", "Create a new account", "New Project:newProjectEntry",
         "Edit Project:editProjectEntry"},
        {"addKeywordsButton", "Add KW", "Load keywords from your search engine account"},
        {"showAllButton", "Show", "Show all or selected keywords", "Show All Keywords:showAllEntry",
         "Show Optimized Keywords:showOptimizedEntry"},
        {"lookUpSelectedButton", "LookUp", "Update keyword bids manually",
         "Look Up Selected Keywords:lookUpSelectedEntry", "Look Up All Keywords:lookUpAllEntry",
         "Look up all keyword for all engine:lookUpAllEnginesEntry"},
        {"stopLookupButton", "Stop", "Stop"},
        {"htmlReportButton", "Report", "Create keyword bid report", "HTML Format:htmlReportEntry",
         "Text Format:textReportEntry", "Excel Format:spreadsheetReportEntry", "-",
         "Send Report:sendReportEntry", "-", "Optimizer:optimizerEntry"},
        {"siteStats", "Stats", "Traffic Tracking Stats"},
        {"helpContentsButton", "Help", "Help"},
    };
    for (const QStringList& row : expected) {
        QToolButton* b = c->button(c->action(row[0]));
        QVERIFY2(b, qPrintable(row[0]));
        QCOMPARE(b->text(), row[1]);
        QCOMPARE(b->toolTip(), row[2]);
        QStringList entries;
        if (QMenu* dropDown = b->defaultAction()->menu()) {
            for (QAction* e : dropDown->actions())
                entries.append(e->isSeparator() ? QStringLiteral("-") : e->text() + u':' + e->objectName());
        }
        QCOMPARE(entries, row.mid(3));
        QCOMPARE(b->popupMode(),
                 entries.isEmpty() ? QToolButton::DelayedPopup : QToolButton::MenuButtonPopup);
    }
}

void TestMainWindow::commandsByName()
{
    MainWindow window;
    CommandActions* c = window.commands();
    // Every command, in the order of the enum, by its name and caption.
    const QList<std::pair<QString, QString>> commands{
        {"newProject", "&New Project"},
        {"editProject", "&Edit Project"},
        {"deleteProject", "&Delete Project"},
        {"updateEngineData", "&Update Engine Data File"},
        {"configuration", "&Configuration..."},
        {"exit", "E&xit"},
        {"addKeywords", "Add Key&words"},
        {"deleteKeywords", "Dele&te Keywords"},
        {"copyKeywords", "&Copy"},
        {"pasteKeywords", "&Paste"},
        {"keywordBuilder", "Keyword &Builder"},
        {"exportKeywords", "&Export Keywords"},
        {"showAll", "Show &All Keywords"},
        {"showOptimized", "Show &Optimized Keywords"},
        {"lookUpSelected", "Lookup &Selected Keywords"},
        {"lookUpAll", "Lookup &All Keywords"},
        {"lookUpAllEngines", "Lookup All Keyword for All Engine"},
        {"stopLookup", "St&op"},
        {"htmlReport", "&HTML Format"},
        {"textReport", "&Text Format"},
        {"spreadsheetReport", "&Excel Format"},
        {"sendReport", "&Send Report"},
        {"optimizer", "Optimizer"},
        {"helpContents", "&Contents"},
        {"support", "&Support"},
        {"webSite", "&Zenthal Software on the Web"},
        {"about", "&About Zenthal Orvanta"},
        {"siteStats", "Stats"},
        {"showPosition", "&Show Position"},
        {"goToCompetitorSite", "&Go to Competitor Web Site"},
        {"goToEngine", "Go to Engine"},
    };
    QCOMPARE(commands.size(), int(Command::GoToEngine) + 1);
    for (int i = 0; i < commands.size(); ++i) {
        const auto& [name, text] = commands[i];
        QCOMPARE(commandName(Command(i)), name);
        QAction* action = c->action(Command(i));
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(c->action(name), action);
        QCOMPARE(action->text(), text);
    }
    QCOMPARE(c->action(QStringLiteral("noSuchCommand")), nullptr);
}

void TestMainWindow::commandStateWithoutKeywordWindow()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1"}, {}}});
    QCOMPARE(p.start(), 0);
    p.window().mdiArea()->closeAllSubWindows();
    p.tree()->setCurrentItem(p.tree()->topLevelItem(0));
    CommandActions* c = p.commands();
    struct Expect
    {
        QStringList disabled;
        QStringList enabled;
    };
    const QList<Expect> table{
        {{}, {"newProject", "editProject", "deleteProject", "updateEngineData", "configuration", "exit"}},
        {{"addKeywords", "deleteKeywords", "copyKeywords", "pasteKeywords", "keywordBuilder",
          "exportKeywords"},
         {}},
        {{"showAll", "showOptimized"}, {}},
        {{"lookUpSelected", "lookUpAll", "stopLookup"}, {"lookUpAllEngines"}},
        {{"htmlReport", "textReport", "spreadsheetReport", "sendReport"}, {"optimizer"}},
        {{}, {"helpContents", "support", "webSite", "about"}},
    };
    for (const Expect& e : table) {
        for (const QString& name : e.disabled)
            QVERIFY2(!c->action(name)->isEnabled(), qPrintable(name));
        for (const QString& name : e.enabled)
            QVERIFY2(c->action(name)->isEnabled(), qPrintable(name));
    }
    // The toolbar follows the menu items.
    QVERIFY(c->button(c->action("newProjectButton"))->isEnabled());
    QVERIFY(!c->button(c->action("addKeywordsButton"))->isEnabled());
    QVERIFY(!c->button(c->action("showAllButton"))->isEnabled());
    QVERIFY(!c->button(c->action("lookUpSelectedButton"))->isEnabled());
    QVERIFY(c->action("lookUpAllEnginesEntry")->isEnabled());
    QVERIFY(!c->button(c->action("stopLookupButton"))->isEnabled());
    QVERIFY(!c->button(c->action("htmlReportButton"))->isEnabled());
    QVERIFY(c->action("optimizerEntry")->isEnabled());
    QVERIFY(c->button(c->action("siteStats"))->isEnabled());
    // Whoever enables a menu item, its toolbar elements follow.
    c->action("stopLookup")->setEnabled(true);
    QVERIFY(c->button(c->action("stopLookupButton"))->isEnabled());
    c->action("addKeywords")->setEnabled(true);
    QVERIFY(c->button(c->action("addKeywordsButton"))->isEnabled());
    c->action("editProject")->setEnabled(false);
    QVERIFY(!c->action("editProjectEntry")->isEnabled());
    QVERIFY(c->action("newProjectEntry")->isEnabled());
}

void TestMainWindow::lookUpWithoutProject()
{
    Program p;
    useEngineFile(kEngineFile);
    ModalDialogs::setAnswerer([](QDialog* d) { d->reject(); });
    QCOMPARE(p.start(), 0);
    const QString text =
        QStringLiteral("Please create a new Account by clicking the 'Project' button on the toolbar "
                       "before you can doing ranking look up.");
    // Stop is off while nothing runs; its handler still says the same when it is run.
    QVERIFY(!p.commands()->action("stopLookup")->isEnabled());
    for (const char* name : {"lookUpSelected", "lookUpAll", "lookUpAllEngines", "stopLookup"}) {
        p.env().messages().shown.clear();
        if (QLatin1String(name) == QLatin1String("stopLookup"))
            runCommand(p.window(), name);
        else
            p.commands()->action(name)->trigger();
        QCOMPARE(p.env().messages().shown.size(), 1);
        QCOMPARE(p.env().messages().shown[0].text, text);
        QCOMPARE(p.env().messages().shown[0].style, platform::mb::Information);
        QCOMPARE(p.env().messages().shown[0].title, QStringLiteral("Zenthal Orvanta"));
    }
    QVERIFY(!p.window().allEnginesRun()->isRunning());
    QVERIFY(!p.window().allEnginesRun()->stopRequested());
    // The toolbar's LookUp button goes the same way; its Stop button is off.
    p.env().messages().shown.clear();
    p.commands()->button(p.commands()->action("lookUpSelectedButton"))->click();
    p.commands()->button(p.commands()->action("stopLookupButton"))->click();
    QCOMPARE(p.env().messages().shown.size(), 1);
    // Keywords, Show and Report 1-3 do nothing without a keyword window.
    for (const char* name : {"addKeywords", "deleteKeywords", "copyKeywords", "pasteKeywords",
                             "keywordBuilder", "exportKeywords"})
        p.commands()->action(name)->trigger();
    p.commands()->action("showAll")->trigger();
    QVERIFY(!p.commands()->action("showAll")->isChecked());
    p.commands()->action("htmlReport")->trigger();
    QCOMPARE(p.window().panelText("Description"), QString());
    QCOMPARE(p.env().messages().shown.size(), 1);
    // "Edit Project" from the drop-down with an empty project box does nothing.
    int opened = 0;
    ModalDialogs::setAnswerer([&](QDialog* d) {
        ++opened;
        d->reject();
    });
    p.commands()->action("editProjectEntry")->trigger();
    QCOMPARE(opened, 0);
}

void TestMainWindow::helpMenu()
{
    Program p;
    useEngineFile(kEngineFile);
    QCOMPARE(p.start(), 0);
    const QString help = p.window().helpFile();
    QCOMPARE(QFileInfo(help).fileName(), QStringLiteral("zor40.html"));
    QCOMPARE(QFileInfo(help).absolutePath(), QFileInfo(platform::installedDataDir()).absoluteFilePath());
    // Missing: the message names the full path.
    QTemporaryDir elsewhere;
    qputenv("ZO_DATA_DIR", elsewhere.path().toUtf8());
    Program q;
    useEngineFile(kEngineFile);
    QCOMPARE(q.start(), 0);
    qunsetenv("ZO_DATA_DIR");
    const QString missing = QDir(elsewhere.path()).filePath("zor40.html");
    q.commands()->action("helpContents")->trigger();
    QCOMPARE(q.env().messages().shown.size(), 1);
    QCOMPARE(
        q.env().messages().shown[0].text,
        "Cannot find the '" + missing +
            "' Help file. Please check to see that the file exists on your disk. If it doesn't, you need to "
            "reinstall it.");
    QCOMPARE(q.env().messages().shown[0].style, platform::mb::Information);
    QCOMPARE(q.env().messages().shown[0].title, QStringLiteral("Help Contents"));
    // Present: opened; the toolbar's Help does the same.
    TestEnv::writeFile(missing, "<html></html>");
    q.commands()->action("helpContents")->trigger();
    q.commands()->button(q.commands()->action("helpContentsButton"))->click();
    QCOMPARE(q.env().desktop().files, QStringList({missing, missing}));
    // Support and the dealer's site.
    q.commands()->action("support")->trigger();
    q.commands()->action("webSite")->trigger();
    QCOMPARE(q.env().desktop().urls,
             QStringList({platform::normalizedWebAddress(startup::dealerSettings->supportUrl()),
                          platform::normalizedWebAddress(startup::dealerSettings->dealerUrl())}));
}

void TestMainWindow::toolbarLinks()
{
    Program p;
    useEngineFile(kEngineFile);
    QCOMPARE(p.start(), 0);
    p.commands()->button(p.commands()->action("siteStats"))->click();
    QCOMPARE(p.env().desktop().urls,
             QStringList{platform::normalizedWebAddress(startup::dealerSettings->siteStatsUrl())});
}

// --- projects -------------------------------------------------------------------------------

void TestMainWindow::deleteProject()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"a.example", false}}}, {"Beta", {"E3"}, {{"b.example", false}}}});
    const QString betaFile = QDir(p.env().path("Projects/Beta")).filePath("Beta.dat");
    TestEnv::writeFile(p.env().path("Projects/Beta/Keywords.dat"), "shoes;-1\r\n");
    QVERIFY(QFileInfo::exists(betaFile));
    QCOMPARE(p.start(), 0);
    p.box()->setCurrentIndex(1);
    Q_EMIT p.box()->activated(1);
    QCOMPARE(p.window().engineName(), QStringLiteral("E3"));

    // No keeps everything.
    p.commands()->action("deleteProject")->trigger();
    QCOMPARE(p.env().messages().shown.size(), 1);
    QCOMPARE(p.env().messages().shown[0].text,
             QStringLiteral("Are you sure you want to delete selected Account?"));
    QCOMPARE(p.env().messages().shown[0].style, platform::mb::YesNo | platform::mb::Question);
    QCOMPARE(p.env().messages().shown[0].title, QStringLiteral("Delete Keyword"));
    QCOMPARE(p.box()->count(), 2);
    QVERIFY(QFileInfo::exists(betaFile));

    // Another project: the first one is shown.
    p.env().messages().answers.enqueue(platform::mb::AnswerYes);
    p.commands()->action("deleteProject")->trigger();
    QCOMPARE(p.box()->count(), 1);
    QCOMPARE(p.box()->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(p.window().engineName(), QStringLiteral("E1"));
    QVERIFY(!QFileInfo::exists(betaFile));
    QVERIFY(QFileInfo::exists(p.env().path("Projects/Beta/Keywords.dat")));
    QCOMPARE(projectListFile(), QStringList{"Alpha"});

    // The last one: tree and list empty.
    p.env().messages().answers.enqueue(platform::mb::AnswerYes);
    p.commands()->action("deleteProject")->trigger();
    QCOMPARE(p.box()->count(), 0);
    QCOMPARE(p.tree()->topLevelItemCount(), 0);
    QCOMPARE(p.addresses()->topLevelItemCount(), 0);
    QCOMPARE(projectListFile(), QStringList());
    // Old keys above "Last" stay, unread.
    QCOMPARE(IniValues::read(platform::dataFile("project.dat"), "Accounts", "2"), QStringLiteral("Beta"));
    // Nothing left to delete: no question.
    p.commands()->action("deleteProject")->trigger();
    QCOMPARE(p.env().messages().shown.size(), 3);
}

// A message box that, while it waits for its answer, lets another project be chosen.
class SwitchingMessageBox : public platform::MessageBoxService
{
public:
    int show(const QString&, int, const QString&) override
    {
        if (whileAsked)
            whileAsked();
        return platform::mb::AnswerYes;
    }
    std::function<void()> whileAsked;
};

void TestMainWindow::deleteActsOnProjectAsked()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {}}, {"Beta", {"E3"}, {}}});
    QCOMPARE(p.start(), 0);
    auto box = std::make_shared<SwitchingMessageBox>();
    box->whileAsked = [&] {
        p.box()->setCurrentIndex(1);
        Q_EMIT p.box()->activated(1);
    };
    platform::ui::setMessageBox(box);
    p.commands()->action("deleteProject")->trigger();
    platform::ui::setMessageBox(nullptr);
    QCOMPARE(projectListFile(), QStringList{"Beta"});
    QVERIFY(!QFileInfo::exists(p.env().path("Projects/Alpha/Alpha.dat")));
    QVERIFY(QFileInfo::exists(p.env().path("Projects/Beta/Beta.dat")));
}

// --- closing and the tray -------------------------------------------------------------------

void TestMainWindow::closeNoKeeps()
{
    Program p;
    useEngineFile(kEngineFile);
    // With a project the window shows at once (without one the project editor comes first).
    writeProjects({{"Shop", {"E1"}, {}}});
    QCOMPARE(p.start(), 0);
    QSignalSpy unloaded(&p.window(), &MainWindow::unloaded);
    p.commands()->action("exit")->trigger();
    QCOMPARE(p.env().messages().shown.size(), 1);
    QCOMPARE(p.env().messages().shown[0].text, QStringLiteral("Are you sure you want to exit?"));
    QCOMPARE(p.env().messages().shown[0].style, 36);
    QCOMPARE(p.env().messages().shown[0].title, QStringLiteral("Exit Vellicor"));
    QVERIFY(p.window().isVisible());
    QCOMPARE(unloaded.size(), 0);
    QCOMPARE(pref("MainFormPos"), QString());

    p.window().move(30, 40);
    p.closeWithYes();
    QCOMPARE(unloaded.size(), 1);
    QVERIFY(!p.window().isVisible());
    QVERIFY(!p.window().isTrayLoaded());
    const double tpp = SavedWindowPosition::twipsPerPixel(p.window().logicalDpiX());
    QCOMPARE(pref("MainFormPos"),
             SavedWindowPosition::format(QRect(p.window().pos(), p.window().size()), tpp));
    QCOMPARE(pref("URLBoxStatus"), QStringLiteral("False"));
}

// File > Exit after a save that failed (a full disk) writes the keyword files again; while
// that fails it says which project's lists are not saved and offers to try again.
void TestMainWindow::exitWithUnsavedKeywordsAsks()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1"}, {}}});
    const QString keywordFile = ProjectFiles::keywordListFile("Shop");
    TestEnv::writeFile(keywordFile, "shoe;-1\r\n");
    QCOMPARE(p.start(), 0);
    KeywordWindow* window = p.window().keywordWindow();
    QVERIFY(window);
    std::optional<testsupport::FileSizeLimit> limit;
    limit.emplace(8);
    window->copyBuffer() = QStringList{QStringLiteral("boot")};
    window->pasteKeywordsCommand();
    // One box for the engine's results and the keyword list.
    QCOMPARE(p.env().messages().shown.size(), 1);
    QCOMPARE(p.env().messages().shown[0].text, "These files could not be written:\n" +
                                                   ProjectFiles::resultsFile("Shop", "E1") +
                                                   ": File too large\n" + keywordFile + ": File too large");

    QSignalSpy unloaded(&p.window(), &MainWindow::unloaded);
    const QString question = QStringLiteral("The keyword lists of project \"Shop\" could not be saved:\n");
    // Space is freed while the question waits; then "Yes" tries again.
    p.env().messages().whileOpen = [&](const testsupport::ShownMessage& box) {
        if (box.text.startsWith(question))
            limit.reset();
    };
    p.env().messages().answers.enqueue(platform::mb::AnswerYes);
    p.closeWithYes();
    QCOMPARE(p.env().messages().shown.size(), 3);
    QCOMPARE(p.env().messages().shown[1].text, QStringLiteral("Are you sure you want to exit?"));
    const testsupport::ShownMessage& box = p.env().messages().shown[2];
    QVERIFY2(box.text.startsWith(question) &&
                 box.text.contains(keywordFile + QStringLiteral(": File too large")),
             qPrintable(box.text));
    QCOMPARE(box.style, platform::mb::YesNo | platform::mb::Exclamation);
    QCOMPARE(unloaded.size(), 1);
    QCOMPARE(TestEnv::readFile(keywordFile), QByteArray("shoe;-1\r\nboot;-1\r\n\r\n"));
    QVERIFY(TestEnv::readFile(ProjectFiles::resultsFile("Shop", "E1")).startsWith("shoe;"));
}

void TestMainWindow::sessionEndWhileABoxIsOpen_data()
{
    QTest::addColumn<QString>("box");    // how the box open at the session's end starts
    QTest::addColumn<int>("occurrence"); // which showing of it
    QTest::newRow("the exit question") << "Are you sure you want to exit?" << 1;
    QTest::newRow("the question to try again, answered Yes once")
        << "The keyword lists of project \"Shop\" could not be saved" << 2;
    QTest::newRow("a Save File box") << "These files could not be written:" << 1;
}

// On a full disk, the session's end (log-out, shut-down) while a box is open: the box closes
// with its default answer, no further box opens, the log names what could not be written, and
// the program ends.
void TestMainWindow::sessionEndWhileABoxIsOpen()
{
    QFETCH(QString, box);
    QFETCH(int, occurrence);
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1"}, {}}});
    const QString keywordFile = ProjectFiles::keywordListFile("Shop");
    const QString resultsFile = ProjectFiles::resultsFile("Shop", "E1");
    // Files larger than the disk takes; the log stays smaller.
    QByteArray list;
    for (int i = 1; i <= 4000; ++i)
        list += "k" + QByteArray::number(i) + ";-1\r\n";
    TestEnv::writeFile(keywordFile, list);
    QCOMPARE(p.start(), 0);
    KeywordWindow* window = p.window().keywordWindow();
    QVERIFY(window);
    QSignalSpy unloaded(&p.window(), &MainWindow::unloaded);
    qsizetype openAt = -1;
    int seen = 0;
    p.env().messages().whileOpen = [&](const testsupport::ShownMessage& shown) {
        // What the box's event loop delivers: the session-end signal's slot.
        if (openAt < 0 && shown.text.startsWith(box) && ++seen == occurrence) {
            openAt = p.env().messages().shown.size() - 1;
            p.window().endSession();
        }
    };
    testsupport::FileSizeLimit limit(16 * 1024);
    window->copyBuffer() = QStringList{QStringLiteral("boot")};
    window->pasteKeywordsCommand();
    if (openAt < 0) {
        // File > Exit, "Yes"; the question to try again, "Yes".
        p.env().messages().answers.enqueue(platform::mb::AnswerYes);
        p.closeWithYes();
    }
    QCOMPARE(unloaded.size(), 1);
    QVERIFY(!p.window().isVisible());
    QVERIFY(openAt >= 0);
    QCOMPARE(p.env().messages().shown.size(), openAt + 1);
    QCOMPARE(p.env().messages().closed.size(), 1);
    QVERIFY(p.env().messages().closed[0].text.startsWith(box));
    for (const QString& file : {resultsFile, keywordFile})
        QVERIFY2(p.env().log().contains("\r\nSave File: " + file + ": File too large\r\n"),
                 qPrintable(p.env().log().right(1000)));
    QCOMPARE(TestEnv::readFile(keywordFile), list);
}

void TestMainWindow::trayHidesAndOpens()
{
    Program p;
    useEngineFile(kEngineFile);
    // With a project the window shows at once (without one the project editor comes first).
    writeProjects({{"Shop", {"E1"}, {}}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    const QRect before = w.geometry();
    w.showMinimized();
    // The first tick comes after 100 ms. Gone to the tray: hidden, only the icon is left.
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
    w.trayIcon()->openAction()->trigger();
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    QCOMPARE(w.geometry(), before);
    QCOMPARE(w.trayTimerInterval(), 200);
    // Minimised again after coming back: hidden again.
    w.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
}

void TestMainWindow::laterStartBringsWindowForward_data()
{
    QTest::addColumn<bool>("tray");
    QTest::newRow("from the tray") << true;
    QTest::newRow("minimised, no tray") << false;
}

// A later start of the program over the same folder asks this copy to come forward: the
// window comes back from the tray (or from the task bar) as it stood.
void TestMainWindow::laterStartBringsWindowForward()
{
    QFETCH(bool, tray);
    Program p;
    p.trayShown = tray;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1"}, {}}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    platform::SingleInstance claim(p.env().dataRoot());
    QCOMPARE(claim.start(), platform::SingleInstance::Outcome::First);
    connect(&claim, &platform::SingleInstance::activationRequested, &w, &MainWindow::bringForward);
    const QRect before = w.geometry();
    w.showMinimized();
    if (tray)
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
    else
        QVERIFY(w.isMinimized());

    std::atomic<int> outcome{-1};
    std::thread later([&] {
        platform::SingleInstance instance(p.env().dataRoot());
        outcome = int(instance.start());
    });
    while (outcome == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    later.join();
    QCOMPARE(platform::SingleInstance::Outcome(outcome.load()), platform::SingleInstance::Outcome::Activated);
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    QCOMPARE(w.geometry(), before);
}

void TestMainWindow::openAfterLateStateChange_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<int>("late");
    // What the window system may report once the tray has hidden the window: the minimise
    // coming back after the tray cleared it (a slow machine), or every state dropped (a
    // window manager that withdraws the hidden window).
    QTest::newRow("normal, minimised late") << false << int(Qt::WindowMinimized);
    QTest::newRow("normal, states dropped") << false << int(Qt::WindowNoState);
    QTest::newRow("maximised, minimised late") << true << int(Qt::WindowMaximized | Qt::WindowMinimized);
    QTest::newRow("maximised, states dropped") << true << int(Qt::WindowNoState);
}

void TestMainWindow::openAfterLateStateChange()
{
    QFETCH(bool, maximised);
    QFETCH(int, late);
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1"}, {}}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    if (maximised) {
        w.showMaximized();
        QTRY_VERIFY(w.isMaximized());
    }
    const QRect before = w.geometry();
    w.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
    w.windowHandle()->setWindowStates(Qt::WindowStates(late));
    QTRY_COMPARE(int(w.windowHandle()->windowStates()), late);
    QCoreApplication::processEvents();
    QVERIFY(!w.isVisible());

    w.trayIcon()->openAction()->trigger();
    QVERIFY(w.isVisible());
    QTRY_VERIFY(!w.isMinimized());
    QTRY_COMPARE(w.isMaximized(), maximised);
    // A maximised window takes the screen; any other comes back where it stood.
    if (!maximised)
        QTRY_COMPARE(w.geometry(), before);
}

void TestMainWindow::exitFromTrayAfterLateMinimise()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Shop", {"E1"}, {}}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    w.move(30, 40);
    const QRect stood(w.pos(), w.size());
    w.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
    // The minimise reaches the hidden window late, as on a busy machine.
    w.windowHandle()->setWindowStates(Qt::WindowMinimized);
    QTRY_VERIFY(w.isMinimized());
    p.env().messages().answers.enqueue(platform::mb::AnswerYes);
    w.trayIcon()->exitAction()->trigger();
    QVERIFY(!w.isTrayLoaded());
    const double tpp = SavedWindowPosition::twipsPerPixel(w.logicalDpiX());
    QCOMPARE(pref("MainFormPos"), SavedWindowPosition::format(stood, tpp));
}

void TestMainWindow::withoutTrayStaysMinimised()
{
    Program p;
    useEngineFile(kEngineFile);
    p.trayShown = false;
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    w.showMinimized();
    QTest::qWait(500);
    QVERIFY(w.isVisible());
    QVERIFY(w.isMinimized());
}

// --- with the keyword window -------------------------------------------------------------

void TestMainWindow::newProject()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"a.example", false}}}});
    QCOMPARE(p.start(), 0);
    // Cancel adds nothing, yet the list is written.
    QFile::remove(platform::dataFile("project.dat"));
    ModalDialogs::setAnswerer([](QDialog* d) { d->reject(); });
    p.commands()->action("newProject")->trigger();
    QCOMPARE(p.box()->count(), 1);
    QCOMPARE(projectListFile(), QStringList{"Alpha"});

    ModalDialogs::setAnswerer([](QDialog* d) { fillProjectEditor(d, "Beta", "www.beta.example", {"E3"}); });
    p.commands()->button(p.commands()->action("newProjectButton"))->click();
    QCOMPARE(p.box()->count(), 2);
    QCOMPARE(p.box()->currentText(), QStringLiteral("Beta"));
    QCOMPARE(treeText(p.tree()), QStringList{"Search Engines[E3]"});
    QCOMPARE(p.addresses()->topLevelItem(0)->text(0), QStringLiteral("www.beta.example"));
    QCOMPARE(p.window().keywordWindow()->projectName(), QStringLiteral("Beta"));
    QCOMPARE(p.window().keywordWindow()->engineName(), QStringLiteral("E3"));
    QCOMPARE(projectListFile(), QStringList({"Alpha", "Beta"}));
    QVERIFY(QFileInfo::exists(p.env().path("Projects/Beta/Beta.dat")));
}

void TestMainWindow::editProject()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E3"}, {{"a.example", false}}}, {"Beta", {"E2"}, {}}});
    QCOMPARE(p.start(), 0);
    QCOMPARE(p.window().keywordWindow()->engineName(), QStringLiteral("E3"));
    ModalDialogs::setAnswerer([](QDialog* d) { fillProjectEditor(d, QString(), QString(), {"E1"}); });
    // The toolbar's drop-down entry, as the File item.
    p.commands()->action("editProjectEntry")->trigger();
    QCOMPARE(p.box()->count(), 2);
    QCOMPARE(p.box()->currentText(), QStringLiteral("Alpha"));
    QCOMPARE(treeText(p.tree()), QStringList({"Alpha[E1]", "Search Engines[E3]"}));
    // The first engine is selected again and the keyword window follows it.
    QCOMPARE(p.window().keywordWindow()->engineName(), QStringLiteral("E1"));
    Project stored;
    stored.setName("Alpha");
    stored.load();
    QCOMPARE(stored.engines()->size(), 2);
    QCOMPARE(projectListFile(), QStringList({"Alpha", "Beta"}));
}

// A search engine whose replies wait until the test lets them go.
struct HangingLookup
{
    testsupport::FakeSearchEngine server;
    void setUp(Program& p, const QStringList& keywords)
    {
        testsupport::writeTestEngineFile(server.port());
        server.route("/get/search", testsupport::FakeReply::hang());
        writeProjects({{"Shop",
                        {testsupport::engines::Get, testsupport::engines::Post},
                        {{"www.myshop.example", false}}},
                       {"Other", {testsupport::engines::Get}, {{"other.example", false}}}});
        QStringList lines;
        for (const QString& k : keywords)
            lines.append(k + QStringLiteral(";-1"));
        TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), (lines.join("\r\n") + "\r\n").toUtf8());
        QCOMPARE(p.start(), 0);
    }
};

// A keyword window closed while its lookup runs leaves the project box and the project
// commands free, as an idle one would.
void TestMainWindow::closingDuringLookupFreesProjectCommands()
{
    Program p;
    HangingLookup lookup;
    lookup.setUp(p, {"k1", "k2"});
    p.commands()->action("lookUpAll")->trigger();
    QTRY_VERIFY(lookup.server.hangingCount() > 0);
    QVERIFY(!p.box()->isEnabled());
    QVERIFY(!p.commands()->action("editProject")->isEnabled());
    p.window().mdiArea()->subWindowList().first()->close();
    QCoreApplication::processEvents();
    QVERIFY(!p.window().keywordWindow());
    QVERIFY(p.box()->isEnabled());
    for (const char* name : {"newProject", "editProject", "deleteProject", "updateEngineData"})
        QVERIFY2(p.commands()->action(name)->isEnabled(), name);
    QVERIFY(!p.commands()->action("stopLookup")->isEnabled());
    lookup.server.release();
}

// Another engine chosen in the tree while the visible window looks up leaves the window on
// its engine, and the tree marks that engine again, also once the lookup has ended.
void TestMainWindow::treeClickDuringLookup_data()
{
    QTest::addColumn<bool>("byMouse"); // else the arrow key
    QTest::newRow("mouse") << true;
    QTest::newRow("arrow key") << false;
}

void TestMainWindow::treeClickDuringLookup()
{
    QFETCH(bool, byMouse);
    Program p;
    HangingLookup lookup;
    lookup.setUp(p, {"k1", "k2"});
    p.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.window()));
    QTreeWidgetItem* shown = findNode(p.tree(), testsupport::engines::Get);
    QTreeWidgetItem* other = findNode(p.tree(), testsupport::engines::Post);
    QCOMPARE(p.tree()->currentItem(), shown);
    p.commands()->action("lookUpAll")->trigger();
    QTRY_VERIFY(lookup.server.hangingCount() > 0);
    if (byMouse) {
        QTest::mouseClick(p.tree()->viewport(), Qt::LeftButton, {}, p.tree()->visualItemRect(other).center());
    } else {
        p.tree()->setFocus();
        QTest::keyClick(p.tree(), Qt::Key_Down);
    }
    QCOMPARE(p.window().keywordWindow()->engineName(), testsupport::engines::Get);
    QCoreApplication::processEvents();
    QCOMPARE(p.tree()->currentItem(), shown);
    QCOMPARE(p.tree()->selectedItems(), QList<QTreeWidgetItem*>{shown});
    lookup.server.release();
    QTRY_VERIFY(!p.window().keywordWindow()->isOnline());
    QCoreApplication::processEvents();
    QCOMPARE(p.window().keywordWindow()->engineName(), testsupport::engines::Get);
    QCOMPARE(p.tree()->currentItem(), shown);
    QCOMPARE(p.tree()->selectedItems(), QList<QTreeWidgetItem*>{shown});
}

// Delete Keywords and Copy follow the grid's selection from the window's first moment: a
// click on a keyword row enables both (in the menu, and so in the grid's pop-up, which is
// the same menu), a selection without rows disables both, and while a lookup runs Delete
// stays off whatever is selected.
void TestMainWindow::deleteAndCopyFollowTheSelection()
{
    Program p;
    HangingLookup lookup;
    lookup.setUp(p, {"k1", "k2", "k3"});
    p.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&p.window()));
    CommandActions* c = p.commands();
    QAction* del = c->action("deleteKeywords");
    QAction* copy = c->action("copyKeywords");
    KeywordWindow* window = p.window().keywordWindow();
    QVERIFY(window);
    KeywordGrid* grid = window->grid();
    QCOMPARE(grid->rows(), 4);
    // Freshly opened: no row selected, nothing to delete or copy.
    QVERIFY(grid->selectedRowNumbers().isEmpty());
    QVERIFY(!del->isEnabled());
    QVERIFY(!copy->isEnabled());
    QVERIFY(c->keywordsMenu()->actions().contains(del));

    const auto rowCentre = [grid](int row) {
        return grid->visualRect(grid->model()->index(row - 1, 1)).center();
    };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(2));
    QCOMPARE(grid->selectedRowNumbers(), QList<int>{2});
    QVERIFY(del->isEnabled());
    QVERIFY(copy->isEnabled());
    // A Ctrl+click on the one selected row clears the selection.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    QVERIFY(grid->selectedRowNumbers().isEmpty());
    QVERIFY(!del->isEnabled());
    QVERIFY(!copy->isEnabled());
    // Selected again, then cleared by the program: the same.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(3));
    QVERIFY(del->isEnabled() && copy->isEnabled());
    grid->clearRowSelection();
    QVERIFY(!del->isEnabled() && !copy->isEnabled());

    // During a lookup: Copy follows the selection, Delete stays off.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(1));
    c->action("lookUpSelected")->trigger();
    QTRY_VERIFY(lookup.server.hangingCount() > 0);
    QVERIFY(window->isOnline());
    QVERIFY(!del->isEnabled());
    QVERIFY(copy->isEnabled());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(3));
    QCOMPARE(grid->selectedRowNumbers(), QList<int>{3});
    QVERIFY(!del->isEnabled());
    QVERIFY(copy->isEnabled());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(3));
    QVERIFY(grid->selectedRowNumbers().isEmpty());
    QVERIFY(!del->isEnabled());
    QVERIFY(!copy->isEnabled());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(2));
    QVERIFY(!grid->selectedRowNumbers().isEmpty());
    QVERIFY(!del->isEnabled());
    QVERIFY(copy->isEnabled());
    c->action("stopLookup")->trigger();
    QTRY_VERIFY(!window->isOnline());
    lookup.server.release();
    // Idle again, with the run's keyword selected by the refill: both on.
    QCOMPARE(grid->selectedRowNumbers(), QList<int>{1});
    QVERIFY(del->isEnabled());
    QVERIFY(copy->isEnabled());
}

void TestMainWindow::projectCommandsRefusedWhileOnline()
{
    Program p;
    HangingLookup lookup;
    lookup.setUp(p, {"k1", "k2"});
    int dialogs = 0;
    ModalDialogs::setAnswerer([&](QDialog* d) {
        ++dialogs;
        d->reject();
    });
    p.commands()->action("lookUpAll")->trigger();
    QVERIFY(p.window().keywordWindow()->isOnline());
    QVERIFY(!p.box()->isEnabled());
    for (const char* name : {"newProject", "editProject", "deleteProject"})
        runCommand(p.window(), name);
    QCOMPARE(dialogs, 0);
    QVERIFY(p.env().messages().shown.isEmpty());
    // Another engine node snaps back while the lookup runs.
    QTreeWidgetItem* get = p.tree()->currentItem();
    p.tree()->setCurrentItem(findNode(p.tree(), testsupport::engines::Post));
    QCOMPARE(p.tree()->currentItem(), get);
    QCOMPARE(p.window().engineName(), testsupport::engines::Get);
    QCOMPARE(p.window().keywordWindow()->engineName(), testsupport::engines::Get);
    QCOMPARE(projectListFile(), QStringList({"Shop", "Other"}));
    p.commands()->action("stopLookup")->trigger();
    QVERIFY(p.window().allEnginesRun()->stopRequested());
    QTRY_VERIFY(!p.window().keywordWindow()->isOnline());
    QCOMPARE(p.window().panelText("Description"), QStringLiteral("stop"));
}

void TestMainWindow::keywordWindowCreateSameRetarget()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects(
        {{"Alpha", {"E1", "E2"}, {{"a.example", false}}}, {"Beta", {"E1"}, {{"b.example", false}}}});
    QCOMPARE(p.start(), 0);
    // Created on the first engine, shown maximised in the client area.
    KeywordWindow* window = p.window().keywordWindow();
    QVERIFY(window);
    QCOMPARE(p.window().mdiArea()->subWindowList().size(), 1);
    QVERIFY(p.window().mdiArea()->subWindowList().first()->isMaximized());
    QCOMPARE(window->projectName(), QStringLiteral("Alpha"));
    QCOMPARE(window->engineName(), QStringLiteral("E1"));
    std::shared_ptr<Project> shown = window->project();
    // The same project chosen again: the same window gets the fresh project object.
    Q_EMIT p.box()->activated(0);
    QCOMPARE(p.window().keywordWindow(), window);
    QVERIFY(window->project() != shown);
    QCOMPARE(window->project(), p.window().displayedProject());
    // Another engine and another project retarget the one window.
    p.tree()->setCurrentItem(findNode(p.tree(), "E2"));
    QCOMPARE(window->engineName(), QStringLiteral("E2"));
    p.box()->setCurrentIndex(1);
    Q_EMIT p.box()->activated(1);
    QCOMPARE(p.window().keywordWindow(), window);
    QCOMPARE(window->projectName(), QStringLiteral("Beta"));
    QCOMPARE(window->engineName(), QStringLiteral("E1"));
    QCOMPARE(p.window().mdiArea()->subWindowList().size(), 1);
}

// Closing the keyword window leaves nothing to act on; a click on the engine still selected
// opens it again, and the commands and the keyword count follow it both ways.
void TestMainWindow::closedKeywordWindowComesBack()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1", "E2"}, {{"a.example", false}}}});
    TestEnv::writeFile(ProjectFiles::keywordListFile("Alpha"), "one;-1\r\ntwo;-1\r\n");
    QCOMPARE(p.start(), 0);
    p.window().show();
    CommandActions* c = p.commands();
    const auto commandsOn = [c] {
        return QList<bool>{c->button(c->action("addKeywordsButton"))->isEnabled(),
                           c->button(c->action("showAllButton"))->isEnabled(),
                           c->button(c->action("lookUpSelectedButton"))->isEnabled(),
                           c->action("addKeywords")->isEnabled(),
                           c->action("lookUpAll")->isEnabled(),
                           c->action("textReport")->isEnabled()};
    };
    const QList<bool> allOn(6, true);
    const QList<bool> allOff(6, false);
    QCOMPARE(commandsOn(), allOn);
    QCOMPARE(p.window().panelText("KeywordCount"), QStringLiteral("2 keywords"));
    QTreeWidgetItem* e1 = findNode(p.tree(), "E1");
    QCOMPARE(p.tree()->currentItem(), e1);

    p.window().mdiArea()->subWindowList().first()->close();
    QCoreApplication::processEvents();
    QVERIFY(!p.window().keywordWindow());
    QCOMPARE(commandsOn(), allOff);
    QCOMPARE(p.window().panelText("KeywordCount"), QString());

    // The engine is still the selected node: a click on it is all it takes.
    const QRect rect = p.tree()->visualItemRect(e1);
    QTest::mouseClick(p.tree()->viewport(), Qt::LeftButton, {}, rect.center());
    KeywordWindow* window = p.window().keywordWindow();
    QVERIFY(window);
    QCOMPARE(window->engineName(), QStringLiteral("E1"));
    QCOMPARE(p.window().mdiArea()->subWindowList().size(), 1);
    QCOMPARE(commandsOn(), allOn);
    QCOMPARE(p.window().panelText("KeywordCount"), QStringLiteral("2 keywords"));
    // A second click on the open window's engine changes nothing.
    QTest::mouseClick(p.tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(p.window().keywordWindow(), window);
    QCOMPARE(p.window().mdiArea()->subWindowList().size(), 1);
}

void TestMainWindow::showCheckMark()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"a.example", false}}}});
    TestEnv::writeFile(ProjectFiles::keywordListFile("Alpha"), "ticked;-1\r\nplain;0\r\n");
    QCOMPARE(p.start(), 0);
    QAction* all = p.commands()->action("showAll");
    QAction* optimized = p.commands()->action("showOptimized");
    KeywordWindow* window = p.window().keywordWindow();
    // The keyword window's load ticks "Show Optimized Keywords".
    QVERIFY(!all->isChecked());
    QVERIFY(optimized->isChecked());
    QCOMPARE(p.window().panelText("KeywordCount"), QStringLiteral("1 keywords"));
    all->trigger();
    QVERIFY(all->isChecked());
    QVERIFY(!optimized->isChecked());
    QVERIFY(window->isShowingAll());
    QCOMPARE(p.window().panelText("KeywordCount"), QStringLiteral("2 keywords"));
    // The ticked item again, from the menu or the toolbar button: nothing happens.
    p.window().setStatusText("KeywordCount", "unchanged");
    all->trigger();
    p.commands()->action("showAllButton")->trigger();
    QVERIFY(all->isChecked());
    QCOMPARE(p.window().panelText("KeywordCount"), QStringLiteral("unchanged"));
    // The drop-down's second entry moves the mark back.
    p.commands()->action("showOptimizedEntry")->trigger();
    QVERIFY(!all->isChecked());
    QVERIFY(optimized->isChecked());
    QVERIFY(!window->isShowingAll());
    QCOMPARE(p.window().panelText("KeywordCount"), QStringLiteral("1 keywords"));
}

void TestMainWindow::showPosition()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"shop.example", false}}}});
    TestEnv::writeFile(ProjectFiles::keywordListFile("Alpha"), "boots;-1\r\n");
    QCOMPARE(p.start(), 0);
    QTreeWidget* results = p.window().keywordWindow()->resultList();
    const QStringList urls{"http://www.shop.example/a", "http://other.example/", "example",
                           "http://SHOP.example"};
    for (int i = 0; i < urls.size(); ++i)
        new QTreeWidgetItem(results, {QString::number(i + 1), "title", urls[i]});
    results->setSelectionMode(QAbstractItemView::MultiSelection);
    // No address selected: nothing.
    runCommand(p.window(), "showPosition");
    QVERIFY(results->selectedItems().isEmpty());
    p.addresses()->setCurrentItem(p.addresses()->topLevelItem(0));
    p.commands()->addressMenu()->actions().first()->trigger();
    QList<bool> selected;
    for (int i = 0; i < results->topLevelItemCount(); ++i)
        selected.append(results->topLevelItem(i)->isSelected());
    // The address inside the result's, or the result's inside the address.
    QCOMPARE(selected, QList<bool>({true, false, true, true}));
}

void TestMainWindow::reportsEndWithDefaultPointer()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"a.example", false}}}});
    TestEnv::writeFile(ProjectFiles::keywordListFile("Alpha"), "boots;-1\r\n");
    QCOMPARE(p.start(), 0);
    p.window().setStatusText("Description", "before");
    p.commands()->action("textReport")->trigger();
    QCOMPARE(p.window().panelText("Description"), QString());
    // Each report restores the default pointer when it is done.
    QVERIFY(!p.env().cursor().busy);
    // A pointer that a command left busy goes back with the next mouse move over the window.
    platform::setBusyCursor(true);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(p.tree()->viewport(), &move);
    QVERIFY(!p.env().cursor().busy);
}

void TestMainWindow::spreadsheetReportFromTheMenu()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"a.example", false}}}});
    TestEnv::writeFile(ProjectFiles::keywordListFile("Alpha"), "boots;-1\r\n");
    QCOMPARE(p.start(), 0);
    p.window().setStatusText("Description", "before");
    p.commands()->action("spreadsheetReport")->trigger();

    const QString file = ReportFiles::spreadsheetFile("E1", "Alpha");
    QCOMPARE(p.env().desktop().files, QStringList{file});
    testsupport::XlsxDump sheet(file, "Report");
    QVERIFY2(sheet.ok(), qPrintable(sheet.error()));
    QCOMPARE(sheet.text("C7"), QString("a.example"));
    QCOMPARE(sheet.text("B12"), QString("boots"));
    QCOMPARE(p.window().panelText("Description"), QString());
    QVERIFY(!p.env().cursor().busy);
}

void TestMainWindow::optimizerOpensWithoutWaiting()
{
    Program p;
    useEngineFile(kEngineFile);
    QCOMPARE(p.start(), 0);
    // No project or keyword window is needed.
    p.commands()->action("optimizer")->trigger();
    auto optimizers = p.window().findChildren<OptimizerWindow*>();
    QCOMPARE(optimizers.size(), 1);
    QPointer<OptimizerWindow> optimizer = optimizers.first();
    QVERIFY(optimizer->isVisible());
    QVERIFY(optimizer->isWindow());
    // A second command shows the same window.
    p.commands()->action("optimizer")->trigger();
    QCOMPARE(p.window().findChildren<OptimizerWindow*>().size(), 1);
    // The optimizer clears the first panel when it ends unseen.
    p.window().setStatusText("Description", "before");
    Q_EMIT optimizer->mainStatusCleared();
    QCOMPARE(p.window().panelText("Description"), QString());
    optimizer->close();
    QTRY_VERIFY(optimizer.isNull());
    p.commands()->action("optimizer")->trigger();
    QCOMPARE(p.window().findChildren<OptimizerWindow*>().size(), 1);
    p.window().findChildren<OptimizerWindow*>().first()->close();
}

void TestMainWindow::lookUpAllEndToEnd()
{
    Program p;
    testsupport::FakeSearchEngine server;
    testsupport::writeTestEngineFile(server.port());
    testsupport::serveResults(server, "get", 10, 1, ownAtNumber);
    server.setLatency(150);
    writeProjects({{"Shop", {testsupport::engines::Get}, {{"www.myshop.example", false}}}});
    TestEnv::writeFile(ProjectFiles::keywordListFile("Shop"), "k1;-1\r\nk3;-1\r\nk9;0\r\n");
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    CommandActions* c = p.commands();
    QCOMPARE(w.panelText("KeywordCount"), QStringLiteral("2 keywords"));
    QVERIFY(!c->action("stopLookup")->isEnabled());
    QVERIFY(!c->button(c->action("stopLookupButton"))->isEnabled());
    QVERIFY(!w.progressBar()->isVisible());

    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            c->action("lookUpAll")->trigger();
        else
            c->action("lookUpAllEntry")->trigger();
        // Running: Stop on, the other lookups off, the bar up to its keywords plus one.
        QVERIFY(c->action("stopLookup")->isEnabled());
        QVERIFY(c->button(c->action("stopLookupButton"))->isEnabled());
        QVERIFY(!c->action("lookUpAll")->isEnabled());
        QVERIFY(!c->button(c->action("lookUpSelectedButton"))->isEnabled());
        QVERIFY(!c->action("newProject")->isEnabled());
        QVERIFY(!c->button(c->action("newProjectButton"))->isEnabled());
        QVERIFY(w.progressBar()->isVisible());
        QCOMPARE(w.progressBar()->maximum(), 4);
        QTRY_COMPARE(w.panelText("Description"),
                     QStringLiteral("Please wait while retrieving search results from the internet ..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.panelText("Description"), QStringLiteral("Look up completed"), 10000);
        QVERIFY(!c->action("stopLookup")->isEnabled());
        QVERIFY(!c->button(c->action("stopLookupButton"))->isEnabled());
        QVERIFY(c->action("lookUpAll")->isEnabled());
        QVERIFY(c->button(c->action("lookUpSelectedButton"))->isEnabled());
        QVERIFY(c->button(c->action("newProjectButton"))->isEnabled());
        QVERIFY(!w.progressBar()->isVisible());
        QCOMPARE(w.panelText("KeywordCount"), QStringLiteral("2 keywords"));
    }
    // Every keyword, the unticked one included, was looked up each time.
    QCOMPARE(server.requestCount("/get/search"), 6);
    const QByteArray results =
        TestEnv::readFile(ProjectFiles::resultsFile("Shop", testsupport::engines::Get));
    QVERIFY(results.contains("k3"));
}

void TestMainWindow::stopFromToolbar()
{
    Program p;
    HangingLookup lookup;
    lookup.setUp(p, {"k1", "k2"});
    CommandActions* c = p.commands();
    c->action("lookUpAllEntry")->trigger();
    QTRY_VERIFY(lookup.server.hangingCount() > 0);
    QVERIFY(c->button(c->action("stopLookupButton"))->isEnabled());
    c->button(c->action("stopLookupButton"))->click();
    QVERIFY(!c->action("stopLookup")->isEnabled());
    QVERIFY(!c->button(c->action("stopLookupButton"))->isEnabled());
    QTRY_COMPARE(p.window().panelText("Description"), QStringLiteral("stop"));
    QVERIFY(!p.window().keywordWindow()->isOnline());
    QVERIFY(c->button(c->action("lookUpSelectedButton"))->isEnabled());
}

void TestMainWindow::trayExitAsks()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"a.example", false}}}});
    QCOMPARE(p.start(), 0);
    TrayIcon* tray = p.window().trayIcon();
    QVERIFY(tray && tray->isLoaded());
    QSignalSpy unloaded(&p.window(), &MainWindow::unloaded);
    // A later start of the program is told the copy is closing from the "Yes" on, and only then.
    QStringList signals;
    connect(&p.window(), &MainWindow::closing, &p.window(), [&] { signals.append("closing"); });
    connect(&p.window(), &MainWindow::unloaded, &p.window(), [&] { signals.append("unloaded"); });
    tray->exit();
    QCOMPARE(p.env().messages().shown.size(), 1);
    QCOMPARE(p.env().messages().shown[0].title, QStringLiteral("Exit Vellicor"));
    QVERIFY(tray->isLoaded());
    QCOMPARE(unloaded.size(), 0);
    QVERIFY(signals.isEmpty());
    // While a dialog of the window is open the tray does nothing.
    QPointer<QDialog> open;
    ModalDialogs::setAnswerer([&](QDialog* d) { open = d; });
    p.commands()->action("configuration")->trigger();
    QVERIFY(open);
    tray->exit();
    QCOMPARE(p.env().messages().shown.size(), 1);
    open->reject();
    // Yes ends the program and takes the icon away.
    p.env().messages().answers.enqueue(platform::mb::AnswerYes);
    tray->exit();
    QCOMPARE(unloaded.size(), 1);
    QVERIFY(!tray->isLoaded());
    QVERIFY(!p.window().isVisible());
    // The session's end after it changes nothing.
    p.window().endSession();
    QCOMPARE(signals, QStringList({"closing", "unloaded"}));
}

// The progress window of a keyword import is modal over the main window: no click there
// and no tray command reaches the program while the import runs, and a lookup already
// running goes on.
void TestMainWindow::importBlocksTheMainWindow()
{
    Program p;
    HangingLookup lookup;
    lookup.setUp(p, {"k1", "k2"});
    KeywordWindow* w = p.window().keywordWindow();
    QVERIFY(w);
    CommandActions* c = p.commands();
    c->action("lookUpAll")->trigger();
    QTRY_VERIFY(lookup.server.hangingCount() > 0);
    QByteArray file;
    for (int i = 0; i < 200000; ++i)
        file += "imported keyword " + QByteArray::number(i) + "\r\n";
    const QString name = p.env().path(QStringLiteral("import.txt"));
    TestEnv::writeFile(name, file);
    c->action("addKeywords")->trigger();
    auto* add = w->findChild<AddKeywordsDialog*>();
    QVERIFY(add && add->isVisible());
    p.env().fileDialog().answers.enqueue(name);
    click(add, "importButton");
    QVERIFY(w->isImporting());
    auto* progress = w->findChild<ImportProgressDialog*>();
    QVERIFY(progress && progress->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), progress);

    // A click on Stop, as the window system delivers it, goes nowhere.
    QToolButton* stop = c->button(c->action("stopLookupButton"));
    QVERIFY(stop->isEnabled());
    const QPoint onStop = stop->mapTo(&p.window(), stop->rect().center());
    QTest::mouseClick(p.window().windowHandle(), Qt::LeftButton, {}, onStop);
    QVERIFY(c->action("stopLookup")->isEnabled());
    // The tray neither asks about nor ends the program.
    TrayIcon* tray = p.window().trayIcon();
    QVERIFY(tray && tray->isLoaded());
    tray->exit();
    QVERIFY(p.env().messages().shown.isEmpty());
    QVERIFY(tray->isLoaded());

    QVERIFY(QTest::qWaitFor([&] { return !w->isImporting(); }, 300000));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(w->keywordList()->count(), 200002);
    // The lookup went on; the same click now stops it, and the tray asks again.
    QVERIFY(w->isOnline());
    QVERIFY(lookup.server.hangingCount() > 0);
    QTest::mouseClick(p.window().windowHandle(), Qt::LeftButton, {}, onStop);
    QVERIFY(!c->action("stopLookup")->isEnabled());
    QTRY_VERIFY(!w->isOnline());
    tray->exit();
    QCOMPARE(p.env().messages().shown.size(), 1);
    lookup.server.release();
}

void TestMainWindow::closeDuringLookup()
{
    Program p;
    HangingLookup lookup;
    lookup.setUp(p, {"k1", "k2"});
    p.commands()->action("lookUpAll")->trigger();
    QTRY_VERIFY(lookup.server.hangingCount() > 0);
    QPointer<KeywordWindow> window = p.window().keywordWindow();
    p.closeWithYes();
    // The keyword window stopped its lookup and went with the main window.
    QVERIFY(!p.window().keywordWindow());
    QTRY_VERIFY(!window);
    const int requests = lookup.server.requestCount();
    lookup.server.release();
    QTest::qWait(200);
    QCOMPARE(lookup.server.requestCount(), requests);
    QCOMPARE(pref("ColumOrder"), QStringLiteral("0,1,2,3,4,5,6,7,8"));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

void TestMainWindow::exitWaitsForTheFiles_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("written") << false;
    QTest::newRow("results file refused") << true;
}

// Exit during a lookup on a disk that takes its time: fetching stops at "Yes"; the window
// stays, painting, until what the lookup finished is written (or a failed write is told),
// and only then does the program end.
void TestMainWindow::exitWaitsForTheFiles()
{
    QFETCH(bool, refused);
    Program p;
    testsupport::HalfAnsweredLookup lookup;
    QCOMPARE(p.start(), 0);
    KeywordWindow* w = p.window().keywordWindow();
    QVERIFY(w);
    p.commands()->action("lookUpAll")->trigger();
    QTRY_COMPARE(lookup.server.hangingCount(), 2);
    const auto shown = [&](const QString& keyword) {
        const KeywordList::KeywordPtr k = w->keywordList()->find(keyword);
        return k ? k->position() : QString();
    };
    QTRY_VERIFY(shown("k1") == "1" && shown("k2") == "2");
    const QString resultsFile = lookup.resultsFile();
    if (refused) {
        // A folder where the file should be: the replacing rename fails (also for root).
        QVERIFY(QFile::remove(resultsFile));
        QVERIFY(QDir().mkpath(resultsFile));
    }

    // The disk: the next write, and every one after it, waits until the test lets it go.
    QSemaphore disk;
    platform::writequeue::run([&disk] {
        disk.acquire();
        return QString();
    });
    auto freeDisk = qScopeGuard([&disk] {
        disk.release();
        platform::writequeue::waitForDone();
    });
    QStringList storedAtEnd;
    qsizetype boxesAtEnd = 0;
    QSignalSpy unloaded(&p.window(), &MainWindow::unloaded);
    connect(&p.window(), &MainWindow::unloaded, [&] {
        boxesAtEnd = p.env().messages().shown.size();
        for (const QString& keyword : lookup.keywords)
            storedAtEnd.append(lookup.storedPosition(keyword));
    });
    const int requests = lookup.server.requestCount();
    p.closeWithYes();

    QCOMPARE(unloaded.size(), 0);
    QVERIFY(p.window().isVisible());
    PaintCounter painted(&p.window());
    p.window().update();
    QTRY_VERIFY(painted.count > 0);
    // The held keywords' answers start nothing more.
    lookup.server.release();
    QTest::qWait(100);
    QCOMPARE(unloaded.size(), 0);

    freeDisk.dismiss();
    disk.release();
    QTRY_COMPARE(unloaded.size(), 1);
    QVERIFY(!p.window().isVisible());
    QCOMPARE(lookup.server.requestCount(), requests);
    if (refused) {
        // The exit question, then the one box that names the file, before the end.
        QCOMPARE(boxesAtEnd, 2);
        const testsupport::ShownMessage& box = p.env().messages().shown.last();
        QCOMPARE(box.title, QStringLiteral("Save File"));
        QVERIFY2(box.text.startsWith(resultsFile + QStringLiteral(": ")), qPrintable(box.text));
        return;
    }
    QCOMPARE(boxesAtEnd, 1);
    // What the window showed for the answered keywords, the earlier positions for the held
    // ones; each answered row agrees with its listing.
    QCOMPARE(storedAtEnd, QStringList({"1", "2", lookup.oldPosition, lookup.oldPosition}));
    for (const QString& keyword : lookup.answered)
        QCOMPARE(lookup.listedPosition(keyword), lookup.storedPosition(keyword));
}

namespace {

// How a lookup on a slow disk ends: the program's end, or the end of its window's lookup alone.
enum class SlowDiskEnd { Exit, SessionEnd, WindowClosed, Watchdog };

// The files of project's lookup among paths: its keyword list and results file, its listings,
// fragments and pages, its engine page.
QStringList lookupFiles(const QStringList& paths, const QString& project)
{
    QStringList out;
    for (const QString& path : paths) {
        if (path == ProjectFiles::keywordListFile(project) ||
            path == ProjectFiles::resultsFile(project, testsupport::engines::Get) ||
            path.startsWith(ResultFiles::resultsFolder()) || path.startsWith(ResultFiles::reportsFolder()))
            out.append(path);
    }
    return out;
}

} // namespace

void TestMainWindow::lookupEndsOnASlowDisk_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("refused"); // a folder where the results file goes
    QTest::newRow("File > Exit, Yes") << int(SlowDiskEnd::Exit) << false;
    QTest::newRow("the session's end") << int(SlowDiskEnd::SessionEnd) << false;
    QTest::newRow("the keyword window closed") << int(SlowDiskEnd::WindowClosed) << false;
    QTest::newRow("the keyword window closed, results refused") << int(SlowDiskEnd::WindowClosed) << true;
    QTest::newRow("the scheduler's watchdog") << int(SlowDiskEnd::Watchdog) << false;
    QTest::newRow("the scheduler's watchdog, results refused") << int(SlowDiskEnd::Watchdog) << true;
}

// Keywords of three result pages on a disk that holds every write until the test lets it go:
// no write of the lookup runs on the window's thread. Exit's "Yes", the session's end (a
// termination signal, the session manager), the keyword window's close button during its
// lookup, or the scheduler giving up a scheduled run stops fetching at once; the window goes on
// serving its events while the writes wait (greyed when the program ends, which it does once
// they are on disk). The keywords that finished have their new listings whole; those stopped
// after their first page keep their earlier listing and fragment beside their earlier row, so
// that every row of the results file agrees with its listing. A file that could not be written
// is told once the writes have ended: in one box for the closed window, in the error log for
// the scheduled run, which has nobody to answer a box. The keyword window reopened meanwhile
// comes once they have ended, with what they wrote.
void TestMainWindow::lookupEndsOnASlowDisk()
{
    QFETCH(int, end);
    QFETCH(bool, refused);
    const auto how = SlowDiskEnd(end);
    const bool programEnds = how == SlowDiskEnd::Exit || how == SlowDiskEnd::SessionEnd;
    using testsupport::ThreePageLookup;
    const QString get = testsupport::engines::Get;
    Program p;
    ThreePageLookup lookup;
    if (how == SlowDiskEnd::Watchdog) {
        Project shop;
        shop.setName(QStringLiteral("Shop"));
        shop.load();
        shop.setSchedulerEnabled(true);
        shop.setNextLookup(platform::Clock::today());
        QVERIFY(shop.save());
    }
    QCOMPARE(p.start(), 0);
    QVERIFY(p.window().keywordWindow());
    testsupport::SlowDisk disk;
    disk.close();
    if (how == SlowDiskEnd::Watchdog) {
        AutoRunTiming timing;
        timing.tickMs = 100;
        timing.nextStepMs = 20;
        timing.startDelayMs = 20;
        timing.watchdogMs = 3000;
        p.window().setAutoRunTiming(timing);
    } else {
        p.commands()->action("lookUpAll")->trigger();
    }
    // The answered keywords are done and every connection waits on a held second page.
    QTRY_COMPARE_WITH_TIMEOUT(lookup.server.hangingCount(), 10, 20000);
    QCOMPARE(lookupFiles(disk.windowThreadWrites(), "Shop"), QStringList());
    QTRY_VERIFY(disk.held() > 0);
    const int requests = lookup.server.requestCount();
    const QString resultsFile = ProjectFiles::resultsFile(QStringLiteral("Shop"), get);
    if (refused) {
        QVERIFY(QFile::remove(resultsFile));
        QVERIFY(QDir().mkpath(resultsFile));
    }

    QSignalSpy unloaded(&p.window(), &MainWindow::unloaded);
    bool idleAtEnd = false;
    connect(&p.window(), &MainWindow::unloaded, [&] { idleAtEnd = platform::writequeue::isIdle(); });
    switch (how) {
    case SlowDiskEnd::Exit:
        p.closeWithYes();
        break;
    case SlowDiskEnd::SessionEnd:
        p.window().endSession();
        break;
    case SlowDiskEnd::WindowClosed:
        p.window().mdiArea()->subWindowList().first()->close();
        QVERIFY(!p.window().keywordWindow());
        break;
    case SlowDiskEnd::Watchdog:
        QTRY_VERIFY_WITH_TIMEOUT(!p.window().scheduler()->isBusy(), 20000);
        QVERIFY(
            p.env().log().contains("StopAutoRun: project 'Shop', engine '" + get + "': no progress for 3 s"));
        break;
    }
    // The window (greyed when the program ends) serves its events while the writes wait.
    QCOMPARE(p.window().isEnabled(), !programEnds);
    if (programEnds)
        QCOMPARE(p.window().panelText("Description"), QStringLiteral("stop"));
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    PaintCounter painted(&p.window());
    p.window().update();
    QTRY_VERIFY(ticks >= 20 && painted.count > 0);
    QVERIFY(disk.held() > 0);
    QCOMPARE(lookupFiles(disk.windowThreadWrites(), "Shop"), QStringList());
    QCOMPARE(unloaded.size(), 0);
    // The held pages' connections were dropped: their answers start nothing.
    QTRY_COMPARE(lookup.server.hangingCount(), 0);
    // Nothing is told before the writes have ended (Exit's question apart).
    QCOMPARE(p.env().messages().shown.size(), how == SlowDiskEnd::Exit ? 1 : 0);
    if (how == SlowDiskEnd::WindowClosed) {
        // The user brings the window back: it comes once the files it reads are written.
        const QRect rect = p.tree()->visualItemRect(findNode(p.tree(), get));
        QTest::mouseClick(p.tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
        QVERIFY(!p.window().keywordWindow());
    }

    disk.open();
    if (programEnds) {
        QTRY_COMPARE_WITH_TIMEOUT(unloaded.size(), 1, 20000);
        QVERIFY(idleAtEnd);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(platform::writequeue::isIdle(), 20000);
    }
    QCOMPARE(lookupFiles(disk.windowThreadWrites(), "Shop"), QStringList());
    QCOMPARE(lookup.server.requestCount(), requests);
    const QString refusedLine = "Save File: " + resultsFile + ": ";
    if (how == SlowDiskEnd::WindowClosed) {
        QTRY_VERIFY(p.window().keywordWindow());
        QCOMPARE(p.window().keywordWindow()->engineName(), get);
        if (refused) {
            QTRY_COMPARE(p.env().messages().shown.size(), 1);
            const testsupport::ShownMessage& box = p.env().messages().shown.first();
            QCOMPARE(box.title, QStringLiteral("Save File"));
            QVERIFY2(box.text.startsWith(resultsFile + QStringLiteral(": ")), qPrintable(box.text));
        } else {
            // The window reads what the stopped lookup wrote.
            const KeywordList::KeywordPtr k1 = p.window().keywordWindow()->keywordList()->find("k1");
            QVERIFY(k1);
            QCOMPARE(k1->position(), QString::number(ThreePageLookup::position("k1")));
        }
    }
    QTest::qWait(50);
    QCOMPARE(p.env().messages().shown.size(),
             how == SlowDiskEnd::Exit || (how == SlowDiskEnd::WindowClosed && refused) ? 1 : 0);
    QCOMPARE(p.env().log().contains(refusedLine), how == SlowDiskEnd::Watchdog && refused);
    for (const QString& keyword : ThreePageLookup::answered) {
        const QList<ListingLine> listing = ListingLine::readFile(ResultFiles::listingFile(get, keyword));
        QCOMPARE(listing.size(), ThreePageLookup::LinksLimit);
        QCOMPARE(listing[ThreePageLookup::position(keyword) - 1].address,
                 QStringLiteral("http://www.myshop.example/") + keyword);
    }
    for (const QString& keyword : ThreePageLookup::held) {
        QCOMPARE(TestEnv::readFile(ResultFiles::listingFile(get, keyword)),
                 ThreePageLookup::earlierListing(QStringLiteral("www.myshop.example"), keyword));
        QCOMPARE(TestEnv::readFile(ResultFiles::fragmentFile("Shop", get, keyword)),
                 ThreePageLookup::earlierFragment(keyword));
        // Its first page is kept as it came.
        QVERIFY(TestEnv::readFile(ResultFiles::pageFile("Shop", get, keyword, 1))
                    .contains("http://www.site1.example/"));
    }
    if (!refused) {
        QCOMPARE(QString::fromUtf8(TestEnv::readFile(resultsFile)).split("\r\n", Qt::SkipEmptyParts).size(),
                 ThreePageLookup::keywords.size());
        QCOMPARE(ThreePageLookup::rowsAgainstListings("Shop"), QStringList());
    }
}

void TestMainWindow::reporter()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"a.example", false}}}});
    QCOMPARE(p.start(), 0);
    // Empty settings: the dealer's values and the program's title.
    const DealerSettings& dealer = *startup::dealerSettings;
    ReportSignature r = p.window().reporter();
    QCOMPARE(r.company(), dealer.dealerName());
    QCOMPARE(r.name(), QStringLiteral("Zenthal Orvanta"));
    QCOMPARE(r.email(), dealer.dealerEmail());
    QCOMPARE(r.url(), dealer.dealerUrl());
    QCOMPARE(r.logoUrl(), QString());
    QCOMPARE(r.tutorialPage(), dealer.tutorialUrl());
    // The preferences command rebuilds it from what the dialog stored.
    ModalDialogs::setAnswerer([](QDialog* d) {
        testsupport::setPreference("CompanyName", "Ann's Shop");
        testsupport::setPreference("ReporterName", "Ann");
        testsupport::setPreference("Email", "ann@shop.example");
        testsupport::setPreference("WebSite", "http://shop.example");
        testsupport::setPreference("LogoURL", "http://shop.example/logo.png");
        testsupport::setPreference("LogoPosition", "Bottom");
        d->accept();
    });
    p.commands()->action("configuration")->trigger();
    r = p.window().reporter();
    QCOMPARE(r.company(), QStringLiteral("Ann's Shop"));
    QCOMPARE(r.name(), QStringLiteral("Ann"));
    QCOMPARE(r.email(), QStringLiteral("ann@shop.example"));
    QCOMPARE(r.url(), QStringLiteral("http://shop.example"));
    QCOMPARE(r.logoUrl(), QStringLiteral("http://shop.example/logo.png"));
    QCOMPARE(r.logoPosition(), QStringLiteral("Bottom"));
}

void TestMainWindow::configuration()
{
    Program p;
    useEngineFile(kEngineFile);
    writeProjects({{"Alpha", {"E1"}, {{"a.example", false}}}});
    QCOMPARE(p.start(), 0);
    MainWindow& w = p.window();
    QCOMPARE(w.panelText("AutoRun"), QStringLiteral("Auto LookUp is off"));
    QString scheduler = "False";
    ModalDialogs::setAnswerer([&](QDialog* d) {
        QVERIFY(qobject_cast<PreferencesDialog*>(d));
        testsupport::setPreference("SchedlerEnable", scheduler);
        d->reject();
    });
    runCommand(w, "configuration");
    QCOMPARE(w.panelText("AutoRun"), QStringLiteral("Scheduler off"));
    QVERIFY(!w.scheduler()->isTicking());
    scheduler = "True";
    runCommand(w, "configuration");
    // Switched on, the panel shows the displayed project's state.
    QCOMPARE(w.panelText("AutoRun"), QStringLiteral("Auto LookUp is off"));
    QVERIFY(w.scheduler()->isTicking());
    // Already on: the text is left to the scheduler.
    w.setStatusText("AutoRun", "Next LookUp: 01/02/2027");
    runCommand(w, "configuration");
    QCOMPARE(w.panelText("AutoRun"), QStringLiteral("Next LookUp: 01/02/2027"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
