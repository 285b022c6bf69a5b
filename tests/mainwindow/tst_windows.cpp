// What a user meets on the screen: windows placed inside it with their frames, the first
// start's order, where typing goes in each dialog, the left panel's mouse handling and the
// status bar during reports. Run on a 1024x640 screen (see tests/CMakeLists.txt).
#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "foundation/WindowPlacement.h"
#include "keywordwindow/KeywordWindow.h"
#include "mainwindow/ApplicationSetup.h"
#include "mainwindow/CommandActions.h"
#include "mainwindow/DomainListEditor.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/ProjectEditor.h"
#include "mainwindow/SavedWindowPosition.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using testsupport::TestEnv;

namespace {

// A splash that does nothing, so each Program starts without a splash window.
class NoSplash : public platform::SplashService
{
public:
    void show() override {}
    void close() override {}
};

// One market, Alpha, with engines E1 and E2. writeProjects gives each project both engines, so the
// left tree has nodes named "E1" and "E2".
const QByteArray kEngineFile = "[Markets]\r\n1=Alpha\r\n[Alpha]\r\n1=E1\r\n2=E2\r\n"
                               "[E1]\r\nEngineURL=http://www.e1.example\r\n"
                               "[E2]\r\nEngineURL=http://www.e2.example\r\n";

// Saves each project and lists it in project.dat under Accounts as 1..n, with Last set to n.
void writeProjects(const QStringList& names)
{
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    for (int i = 0; i < names.size(); ++i) {
        Project p;
        p.setName(names[i]);
        p.setEngines(QStringList{QStringLiteral("E1"), QStringLiteral("E2")});
        p.setAddresses(Project::AddressList{});
        QVERIFY(p.save());
        IniValues::write(list, QStringLiteral("Accounts"), QString::number(i + 1), names[i]);
    }
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QString::number(names.size()));
}

// One program run in a fresh data folder, started as main() starts it.
class Program
{
public:
    Program()
    {
        // The global startup state is set before initGlobals, so every Program begins from the
        // same values.
        startup::firstRun = false;
        startup::initGlobals();
        testsupport::setPreference(QStringLiteral("Version"), startup::versionText());
        platform::ui::setSplash(std::make_shared<NoSplash>());
        // The probe always reports a tray, so the tray icon loads whatever the test desktop
        // offers.
        TrayIcon::setSystemTrayProbe([] { return true; });
        // Written after initGlobals, which sets engineDataFile.
        TestEnv::writeFile(startup::engineDataFile, kEngineFile);
    }
    ~Program()
    {
        // Clears the answerer, so a lambda that captured a test's locals is not called after those
        // locals are gone.
        ModalDialogs::setAnswerer(nullptr);
        TrayIcon::setSystemTrayProbe(nullptr);
        platform::ui::setSplash(nullptr);
        if (m_window) {
            // Closing may ask a question; the queued Yes answers it so the close does not stop
            // there.
            m_env.messages().answers.enqueue(platform::mb::AnswerYes);
            m_window->close();
        }
    }
    TestEnv& env() { return m_env; }
    void start()
    {
        m_window = std::make_unique<MainWindow>();
        // run returns 0 for a normal start.
        QCOMPARE(startup::run(*m_window), 0);
    }
    MainWindow& window() { return *m_window; }
    QTreeWidget* tree() { return m_window->leftPanel()->engineTree(); }
    QComboBox* box() { return m_window->leftPanel()->projectBox(); }

private:
    TestEnv m_env;
    std::unique_ptr<MainWindow> m_window;
};

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& text)
{
    // Searches every level of the tree and takes the first exact match, or null if there is none.
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QRect frameOf(const QWidget* w)
{
    return w->frameGeometry();
}

// Runs a command as its menu item does, whatever the item's state.
void runCommand(MainWindow& window, const QString& name)
{
    // Emitting triggered() directly skips the action's enabled check, so the command runs even
    // when its item is greyed out.
    Q_EMIT window.commands()->action(name)->triggered();
}

} // namespace

class TestWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void placement_data();
    void placement();
    void mainWindowInsideScreen_data();
    void mainWindowInsideScreen();
    void firstStartShowsEditorFirst();
    void dialogFocus_data();
    void dialogFocus();
    void rightClickLeavesSelection();
    void projectBoxDoubleClick();
    void reportWaitTextIsPainted();
    void toolbarPicturesAlike();
};

void TestWindows::initTestCase()
{
    ApplicationSetup::configure();
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1024, 640));
}

void TestWindows::placement_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("stored"); // client rect from "MainFormPos"; null for a fresh start
    QTest::addColumn<QRect>("wantFrame");

    // The frame adds 4 on the left, 30 at the top, 4 on the right and 4 at the bottom, so a client
    // grows by 8 in width and 34 in height.
    const QMargins frame(4, 30, 4, 4);
    // 960x680 client + frame: 968x714, taller than either screen's work area.
    QTest::newRow("fresh 1024x640") << QRect(0, 0, 1024, 640) << frame << QRect() << QRect(28, 0, 968, 640);
    // x = (1280 - 968) / 2 = 156, and the full 714 height fits inside 800.
    QTest::newRow("fresh 1280x800") << QRect(0, 0, 1280, 800) << frame << QRect() << QRect(156, 3, 968, 714);
    QTest::newRow("fresh 1280x800 below a panel")
        << QRect(0, 28, 1280, 772) << frame << QRect() << QRect(156, 28, 968, 714);
    // The 1600x1000 client grows to 1608x1034, larger in both directions than 1024x640, so the
    // frame becomes the whole work area.
    QTest::newRow("restored from 1920x1200 on 1024x640")
        << QRect(0, 0, 1024, 640) << frame << QRect(100, 50, 1600, 1000) << QRect(0, 0, 1024, 640);
    // 900x600 grows to 908x634 at 200,300. Its bottom edge at 934 is past 800, so it moves up to y
    // = 800 - 634 = 166 and keeps its size and x.
    QTest::newRow("restored at the bottom of 1280x800")
        << QRect(0, 0, 1280, 800) << frame << QRect(200, 300, 900, 600) << QRect(200, 166, 908, 634);
    // 808x534 at 10,20 already fits, so it is left unchanged.
    QTest::newRow("restored fits") << QRect(0, 0, 1280, 800) << frame << QRect(10, 20, 800, 500)
                                   << QRect(10, 20, 808, 534);
}

void TestWindows::placement()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, stored);
    QFETCH(QRect, wantFrame);
    // A null stored rect means a fresh start. Otherwise keepInside moves the stored client rect
    // after it has been grown by the frame.
    const QRect got = stored.isNull() ? WindowPlacement::centeredFrame(QSize(960, 680), frame, available)
                                      : SavedWindowPosition::keepInside(
                                            QRect(stored.topLeft(), stored.size().grownBy(frame)), available);
    QCOMPARE(got, wantFrame);
    QVERIFY(available.contains(got));
}

void TestWindows::mainWindowInsideScreen_data()
{
    QTest::addColumn<QString>("mainFormPos");
    QTest::newRow("fresh start") << QString();
    // Saved on a 1920x1200 screen (15 twips a pixel): 1600x1000 at 100,50.
    QTest::newRow("size from a larger screen") << QStringLiteral("1500,750,24000,15000");
    // At 15 twips a pixel this puts the window at 2000,1333, past the right and bottom edges of
    // the 1024x640 screen.
    QTest::newRow("position beyond this screen") << QStringLiteral("30000,20000,9000,6000");
}

void TestWindows::mainWindowInsideScreen()
{
    QFETCH(QString, mainFormPos);
    Program p;
    writeProjects({QStringLiteral("Acme")});
    if (!mainFormPos.isEmpty()) {
        Registry::createKey(startup::preferenceKeyPath);
        Registry::setValue(startup::preferenceKeyPath, QStringLiteral("MainFormPos"), mainFormPos);
    }
    p.start();
    QVERIFY(QTest::qWaitForWindowExposed(&p.window()));
    const QRect available = p.window().screen()->availableGeometry();
    // Title bar, menu bar and status bar all on the screen.
    QTRY_VERIFY2(available.contains(frameOf(&p.window())),
                 qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                .arg(frameOf(&p.window()).x())
                                .arg(frameOf(&p.window()).y())
                                .arg(frameOf(&p.window()).width())
                                .arg(frameOf(&p.window()).height())));
    QVERIFY(p.window().statusBar()->isVisible());
    // The bottom row of the status bar, mapped to global coordinates, must also lie on the screen.
    QVERIFY(available.contains(
        p.window().statusBar()->mapToGlobal(QPoint(0, p.window().statusBar()->height() - 1))));

    // Every dialog too: the project editor is the tallest.
    QDialog* editor = nullptr;
    // The answerer receives the dialog that the command opens, so the test can check the dialog's
    // frame and then close it.
    ModalDialogs::setAnswerer([&](QDialog* d) { editor = d; });
    runCommand(p.window(), "editProject");
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QTRY_VERIFY(available.contains(frameOf(editor)));
    editor->reject();
}

void TestWindows::firstStartShowsEditorFirst()
{
    Program p;
    // No projects are written, so this is a first start and the project editor comes up before the
    // main window.
    QDialog* editor = nullptr;
    // Starts true, so only an answerer call that sees the main window still hidden clears it.
    bool mainShownWithEditor = true;
    ModalDialogs::setAnswerer([&](QDialog* d) {
        editor = d;
        mainShownWithEditor = p.window().isVisible();
    });
    p.start();
    QVERIFY(qobject_cast<ProjectEditor*>(editor));
    QVERIFY(!mainShownWithEditor);
    QVERIFY(!p.window().isVisible());
    QVERIFY(editor->isVisible());
    editor->reject();
    // Rejecting the editor lets the start go on: the main window shows and the tray icon is
    // loaded.
    QTRY_VERIFY(p.window().isVisible());
    QVERIFY(p.window().trayIcon() && p.window().trayIcon()->isLoaded());
}

void TestWindows::dialogFocus_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("focused");
    QTest::newRow("add keywords") << "addKeywords"
                                  << "keywordsEdit";
    QTest::newRow("new project") << "newProject"
                                 << "nameEdit";
    QTest::newRow("edit project") << "editProject"
                                  << "linksCombo";
    QTest::newRow("preferences") << "configuration"
                                 << "directRadio";
}

void TestWindows::dialogFocus()
{
    QFETCH(QString, command);
    QFETCH(QString, focused);
    Program p;
    writeProjects({QStringLiteral("Acme")});
    p.start();
    QVERIFY(QTest::qWaitForWindowActive(&p.window()));
    QVERIFY(p.window().keywordWindow());
    runCommand(p.window(), command);
    QTRY_VERIFY(QApplication::activeModalWidget());
    QWidget* dialog = QApplication::activeModalWidget();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    // A QTRY, because the window system can activate the dialog some time after it is exposed.
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // An editable combo box hands the focus to its line edit.
    if (qobject_cast<QLineEdit*>(focus) && focus->parentWidget() &&
        qobject_cast<QComboBox*>(focus->parentWidget()))
        focus = focus->parentWidget();
    QCOMPARE(focus->objectName(), focused);
    QCOMPARE(focus->window(), dialog);

    // What the user types lands there, not in the window behind.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus)) {
        // Typing goes to whatever widget has the focus, so the text shows up in the edit only if
        // the focus is really there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("shoes"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("shoes"));
    }
    if (command == QLatin1String("File 2")) {
        // The kept name reads as fixed text: no focus, no input background.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        QVERIFY(name->isReadOnly());
        QCOMPARE(name->focusPolicy(), Qt::NoFocus);
        QCOMPARE(name->palette().color(QPalette::Base), name->palette().color(QPalette::Window));
    }
    static_cast<QDialog*>(dialog)->reject();
}

void TestWindows::rightClickLeavesSelection()
{
    Program p;
    writeProjects({QStringLiteral("Acme")});
    p.start();
    QVERIFY(QTest::qWaitForWindowExposed(&p.window()));
    QTreeWidgetItem* e1 = findNode(p.tree(), QStringLiteral("E1"));
    QTreeWidgetItem* e2 = findNode(p.tree(), QStringLiteral("E2"));
    // After the start, the first engine, E1, is current and the keyword window shows it.
    QCOMPARE(p.tree()->currentItem(), e1);
    QCOMPARE(p.window().keywordWindow()->engineName(), QStringLiteral("E1"));

    QMenu* menu = p.window().commands()->enginePageMenu();
    const QPoint at = p.tree()->visualItemRect(e2).center();
    // Through the window, as the mouse does: the press, then the context menu request.
    QWindow* window = p.window().windowHandle();
    // Sent through the QWindow, and mapped from the tree's viewport to window coordinates, so the
    // press and the context menu request arrive as they would from a real mouse.
    QTest::mouseClick(window, Qt::RightButton, {}, p.tree()->viewport()->mapTo(&p.window(), at));
    QTRY_VERIFY(menu->isVisible());
    // The menu opened, but the right click neither moved the current item nor selected E2, and
    // both windows still show E1.
    QCOMPARE(p.tree()->currentItem(), e1);
    QVERIFY(!e2->isSelected());
    QCOMPARE(p.window().keywordWindow()->engineName(), QStringLiteral("E1"));
    QCOMPARE(p.window().engineName(), QStringLiteral("E1"));
    // The menu is hidden first; otherwise the popup would take the left click.
    menu->hide();

    // A left click still chooses the engine.
    QTest::mouseClick(window, Qt::LeftButton, {}, p.tree()->viewport()->mapTo(&p.window(), at));
    QTRY_COMPARE(p.window().keywordWindow()->engineName(), QStringLiteral("E2"));
}

void TestWindows::projectBoxDoubleClick()
{
    Program p;
    writeProjects({QStringLiteral("Acme"), QStringLiteral("Bolt")});
    p.start();
    QVERIFY(QTest::qWaitForWindowActive(&p.window()));
    QList<QDialog*> opened;
    ModalDialogs::setAnswerer([&](QDialog* d) { opened.append(d); });

    // As the mouse does it: the first press opens the list, the second lands on the list.
    QWindow* window = p.window().windowHandle();
    const QPoint at = p.box()->mapTo(&p.window(), p.box()->rect().center());
    // A double click at the centre of the project box.
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    // Exactly one editor opens, and it is for Acme.
    QTRY_COMPARE(opened.size(), 1);
    auto* editor = qobject_cast<ProjectEditor*>(opened[0]);
    QVERIFY(editor);
    QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->text(), QStringLiteral("Acme"));
    QVERIFY(!p.box()->view()->isVisible());
    editor->reject();
    QCoreApplication::processEvents();
    // Processing the events left after the reject opens no second editor, and the box still shows
    // Acme.
    QCOMPARE(opened.size(), 1);
    QCOMPARE(p.box()->currentText(), QStringLiteral("Acme"));
}

void TestWindows::reportWaitTextIsPainted()
{
    Program p;
    writeProjects({QStringLiteral("Acme")});
    p.start();
    QVERIFY(QTest::qWaitForWindowExposed(&p.window()));
    QVERIFY(p.window().keywordWindow());
    QVERIFY(!p.window().progressBar()->isVisible());

    // What the status panel showed each time it was painted.
    struct PaintLog : QObject
    {
        QStringList texts;
        // Records the label's text at each paint, which catches text that is set and cleared again
        // within one command.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                texts.append(static_cast<QLabel*>(watched)->text());
            // Returns false so the paint still goes ahead.
            return false;
        }
    } paints;
    QLabel* description = p.window().statusPanel(QStringLiteral("Description"));
    description->installEventFilter(&paints);
    // The report runs to its end inside this call, so the wait text can only be seen through what
    // was painted while it ran.
    runCommand(p.window(), "htmlReport");
    description->removeEventFilter(&paints);
    QVERIFY2(paints.texts.contains(QStringLiteral("Please wait while generating reports ...")),
             qPrintable(paints.texts.join(u'|')));
    // After the report, the description is empty again and the progress bar is hidden.
    QCOMPARE(description->text(), QString());
    QVERIFY(!p.window().progressBar()->isVisible());
}

void TestWindows::toolbarPicturesAlike()
{
    // No Program or start is needed here: constructing the window is enough to build the command
    // actions and the toolbar.
    MainWindow window;
    CommandActions* commands = window.commands();
    const QSize size = commands->toolBar()->iconSize();
    for (const char* key : {"newProjectButton", "addKeywordsButton", "showAllButton", "lookUpSelectedButton",
                            "stopLookupButton", "htmlReportButton", "siteStats", "helpContentsButton"}) {
        QAction* action = commands->action(key);
        QVERIFY2(action, qPrintable(key));
        // Each icon's actual size at the toolbar's icon size must equal that size, so no picture
        // is drawn smaller than the rest.
        QCOMPARE(action->icon().actualSize(size), size);
    }
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
