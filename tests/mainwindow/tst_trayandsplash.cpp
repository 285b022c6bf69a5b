/*
 * Checks the splash window, the about box and the tray icon inside one test process, driving each
 * class directly. The splash service keeps one window at a time, and that window closes itself
 * when its timer fires and clears the busy cursor. The about box builds its version and dealer
 * texts with static helpers and reads the global startup::dealerSettings. The tray icon reaches
 * the main window only through the TrayHost interface, so FakeHost supplies a real QMainWindow and
 * counts the about and exit requests. A test-set probe decides whether the desktop has a tray, and
 * cleanup() resets it and the dealer settings after each test.
 */
#include "foundation/DealerSettings.h"
#include "foundation/Startup.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/SplashScreen.h"
#include "mainwindow/SplashScreenService.h"
#include "mainwindow/TrayHost.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppError.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using testsupport::TestEnv;

namespace {

// The main window as the tray sees it: a real window, and counters for the rest.
class FakeHost : public TrayHost
{
public:
    // Returns the member window, so the tray's hide and restore act on a real widget whose state
    // the tests can read back.
    QWidget* trayWindow() override { return &window; }
    // About and exit are only counted: the tests check that the tray sends these commands to the
    // host, not what the host does with them.
    void showAbout() override { ++aboutCount; }
    void requestExit() override { ++exitCount; }

    QMainWindow window;
    int aboutCount = 0;
    int exitCount = 0;
};

// Only the name varies, so the email and web lines in every expected dealer text stay the same.
std::shared_ptr<DealerSettings> dealer(const QString& name)
{
    auto settings = std::make_shared<DealerSettings>();
    settings->setDealerName(name);
    settings->setDealerEmail(QStringLiteral("sales@acme.example"));
    settings->setDealerUrl(QStringLiteral("https://acme.example/"));
    return settings;
}

// Flattens a menu into its item texts, with separators as "-", so a whole menu can be compared
// against one list.
QStringList actionTexts(const QMenu& menu)
{
    QStringList texts;
    for (const QAction* action : menu.actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Puts the window into one of the states the tray meets it in.
void putInState(QWidget& window, TrayIcon& tray, const QString& state)
{
    // A fixed normal size lets openBringsTheWindowBack check that a window brought back
    // unmaximised returns at 400x300.
    window.resize(400, 300);
    if (state == QLatin1String("minimised")) {
        window.showMinimized();
    } else if (state == QLatin1String("hidden in the tray")) {
        window.showMinimized();
        tray.hideMainWindow();
    } else if (state == QLatin1String("maximised, hidden in the tray")) {
        // Maximised before it is minimised, so the window enters the tray with the maximised state
        // that Open must bring back.
        window.showMaximized();
        window.showMinimized();
        tray.hideMainWindow();
    } else if (state == QLatin1String("maximised, in the tray, taken again after a late state")) {
        window.showMaximized();
        window.showMinimized();
        tray.hideMainWindow();
        // The window system drops the hidden window's states, then reports it minimised: the
        // main window's timer hands it to the tray once more.
        window.setWindowState(Qt::WindowNoState);
        window.setWindowState(Qt::WindowMinimized);
        // The tray takes the window a second time here, and the data rows still expect it back
        // maximised, so this second hide must not lose the earlier maximised state.
        tray.hideMainWindow();
    } else if (state == QLatin1String("hidden")) {
        // Hidden by the widget itself, without going through the tray.
        window.show();
        window.hide();
    } else if (state == QLatin1String("maximised")) {
        window.showMaximized();
    } else {
        window.showNormal();
    }
    // Lets the window state changes posted above arrive before the test acts on the window.
    QCoreApplication::processEvents();
}

} // namespace

class TestTrayAndSplash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    // splash
    void splashShowsOnTopWithoutFocusAndClosesItself();
    void splashClosedEarlyTakesItsTimerAlong();
    void splashShownAgainIsAFreshOne();
    void splashWaitsTwoAndAHalfSeconds();

    // about box
    void versionLine_data();
    void versionLine();
    void dealerBlock_data();
    void dealerBlock();
    void aboutShowsItsTexts();
    void aboutWithoutDealerSettingsLogsAndShowsWhatItHas();
    void aboutOpensWithoutWaitingAndClosesWithOk();
    void closingAboutNeverEndsTheProgram_data();
    void closingAboutNeverEndsTheProgram();

    // tray
    void trayIconShownWithTitleAndGoneAfterUnload();
    void tipIsCutTo63Characters_data();
    void tipIsCutTo63Characters();
    void menuItems();
    void notificationCodes_data();
    void notificationCodes();
    void openBringsTheWindowBack_data();
    void openBringsTheWindowBack();
    void aboutAndExitGoToTheMainWindow();
    void rightReleaseShowsTheMenu();
    void commandsDoNothingWhileAModalDialogIsOpen();
    void shownInTrayOnlyWithATrayAndTheIcon_data();
    void shownInTrayOnlyWithATrayAndTheIcon();
};

void TestTrayAndSplash::cleanup()
{
    // These globals outlive a single test: a dealer left here would change the next about box's
    // text and log, and a leftover probe would decide whether the tray is present.
    startup::dealerSettings.reset();
    TrayIcon::setSystemTrayProbe({});
    // Closing every top-level window and then flushing deferred deletes ends any splash or about
    // window left open, so the QPointer checks in later tests start clean.
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestTrayAndSplash::splashShowsOnTopWithoutFocusAndClosesItself()
{
    TestEnv env;
    // The cursor is set busy first so the test can see the splash clear it when it closes itself.
    env.cursor().busy = true;
    // A 60 ms life lets QTRY_VERIFY's default wait see the splash close by itself;
    // splashWaitsTwoAndAHalfSeconds checks the default interval.
    SplashScreenService service(60);
    service.show();
    QPointer<SplashScreen> splash = service.window();
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(splash->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(splash->testAttribute(Qt::WA_ShowWithoutActivating));
    // The splash is centred on the primary screen's available area, not on the full screen.
    QCOMPARE(splash->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

    // The window is destroyed, not just hidden, because the QPointer becomes null.
    QTRY_VERIFY(splash.isNull());
    QCOMPARE(service.window(), nullptr);
    QVERIFY(!env.cursor().busy);
}

void TestTrayAndSplash::splashClosedEarlyTakesItsTimerAlong()
{
    TestEnv env;
    SplashScreenService service(80);
    service.show();
    QPointer<SplashScreen> splash = service.window();
    // close() forgets the window at once, while the widget itself goes only later, which is why
    // the null check on splash below is a QTRY.
    service.close();
    QCOMPARE(service.window(), nullptr);
    QTRY_VERIFY(splash.isNull());

    // The main window sets the hourglass after the splash has gone: a late tick of the
    // splash's timer must not take it away.
    env.cursor().busy = true;
    // 250 ms is more than three times the 80 ms interval, so a timer left running would have fired
    // during this wait.
    QTest::qWait(250);
    QVERIFY(env.cursor().busy);
}

void TestTrayAndSplash::splashShownAgainIsAFreshOne()
{
    TestEnv env;
    // A 300 ms life keeps the first window alive across the calls that follow.
    SplashScreenService service(300);
    service.show();
    QPointer<SplashScreen> first = service.window();
    service.show();
    QCOMPARE(service.window(), first.data()); // shown twice, still one window

    // Hidden around the first-run download and shown again: a new window with its own time.
    service.close();
    service.show();
    QPointer<SplashScreen> second = service.window();
    QVERIFY(second);
    QVERIFY(second != first);
    QVERIFY(second->isVisible());
    // The first window goes after close() and the second on its own timer.
    QTRY_VERIFY(first.isNull());
    QTRY_VERIFY(second.isNull());
}

void TestTrayAndSplash::splashWaitsTwoAndAHalfSeconds()
{
    TestEnv env;
    SplashScreenService service;
    service.show();
    // The timer is looked up as a child of the splash window, so it goes away together with that
    // window.
    const QTimer* timer = service.window()->findChild<QTimer*>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 2500);
    QVERIFY(timer->isSingleShot());
    QVERIFY(timer->isActive());
    service.close();
}

void TestTrayAndSplash::versionLine_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");
    // The revision is padded to at least two digits, so 5 becomes "05"; major and minor are
    // printed as they are, and 123 keeps all three digits.
    QTest::newRow("4.0.10") << 4 << 0 << 10 << "Version: 4.0.10";
    QTest::newRow("revision 5 gets two digits") << 4 << 0 << 5 << "Version: 4.0.05";
    QTest::newRow("three-digit revision") << 4 << 12 << 123 << "Version: 4.12.123";
}

void TestTrayAndSplash::versionLine()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, expected);
    QCOMPARE(AboutDialog::versionLine({major, minor, revision}), expected);
}

void TestTrayAndSplash::dealerBlock_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The block's lines are joined with "\r\n"; rest holds the email and web lines that every row
    // shares.
    const QString rest = QStringLiteral("\r\nEmail: sales@acme.example\r\nWeb: https://acme.example/");
    QTest::newRow("a dealer") << "Acme Resale"
                              << QStringLiteral("Authorized Distributor:\r\nAcme Resale") + rest;
    // For the maker's own name the "Authorized Distributor:" line is left out. In the next row a
    // lower-case name without "Ltd" is still treated as a dealer.
    QTest::newRow("the maker itself") << "Nurvo Loramid Ltd" << QStringLiteral("Nurvo Loramid Ltd") + rest;
    QTest::newRow("maker's name in other letter case")
        << "nurvo loramid" << QStringLiteral("Authorized Distributor:\r\nnurvo loramid") + rest;
}

void TestTrayAndSplash::dealerBlock()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(AboutDialog::dealerBlock(*dealer(name)), expected);
}

void TestTrayAndSplash::aboutShowsItsTexts()
{
    TestEnv env;
    // The name contains markup so the test can show that the label displays it as text.
    startup::dealerSettings = dealer(QStringLiteral("<b>Acme</b> Resale"));
    AboutDialog about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About Zenthal Orvanta"));
    QCOMPARE(about.findChild<QLabel*>("titleLabel")->text(), QStringLiteral("Zenthal Orvanta"));
    QCOMPARE(about.findChild<QLabel*>("versionLabel")->text(), QStringLiteral("Version: 4.0.10"));
    const QLabel* dealerLabel = about.findChild<QLabel*>("dealerLabel");
    // The label shows the dealer block with "\n" line breaks, where dealerBlock itself returns
    // "\r\n".
    QCOMPARE(dealerLabel->text(), QStringLiteral("Authorized Distributor:\n<b>Acme</b> Resale\n"
                                                 "Email: sales@acme.example\nWeb: https://acme.example/"));
    // A name from the settings file is shown as it is written, never as markup.
    QCOMPARE(dealerLabel->textFormat(), Qt::PlainText);
    QCOMPARE(about.findChild<QLabel*>("warningLabel")->text(), AboutDialog::WarningText);
    QCOMPARE(about.findChild<QLabel*>("platformLabel")->text(), QStringLiteral("For Windows 95/98/2000/NT"));
    QVERIFY(about.findChild<QPushButton*>("okButton")->isDefault());
    // Loading with dealer settings present writes nothing to the error log.
    QVERIFY(env.log().isEmpty());
}

void TestTrayAndSplash::aboutWithoutDealerSettingsLogsAndShowsWhatItHas()
{
    TestEnv env;
    // Without dealer settings, the title and version are still filled in, the dealer label stays
    // empty, and one log line gives the form name and the description of ObjectNotSet.
    startup::dealerSettings.reset();
    AboutDialog about;
    QCOMPARE(about.findChild<QLabel*>("titleLabel")->text(), QStringLiteral("Zenthal Orvanta"));
    QCOMPARE(about.findChild<QLabel*>("versionLabel")->text(), QStringLiteral("Version: 4.0.10"));
    QCOMPARE(about.findChild<QLabel*>("dealerLabel")->text(), QString());
    QCOMPARE(env.log(), QStringLiteral("frmAbout_Form Load error:  ") +
                            platform::errorDescription(platform::err::ObjectNotSet) + QStringLiteral("\r\n"));
}

void TestTrayAndSplash::aboutOpensWithoutWaitingAndClosesWithOk()
{
    TestEnv env;
    startup::dealerSettings = dealer(QStringLiteral("Acme"));
    QMainWindow owner;
    owner.show();
    // openFor returns while the dialog is still open and application-modal, so the test can go on
    // and click its button.
    QPointer<AboutDialog> about = AboutDialog::openFor(&owner);
    QVERIFY(about->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), about.data());

    QTest::mouseClick(about->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    // OK destroys the dialog, no modal widget remains, and the owner stays shown.
    QTRY_VERIFY(about.isNull());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(owner.isVisible());

    // Escape closes it too.
    about = AboutDialog::openFor(&owner);
    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(about.isNull());
}

void TestTrayAndSplash::closingAboutNeverEndsTheProgram_data()
{
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<bool>("viaOk");
    QTest::newRow("over the hidden main window, OK") << true << true;
    QTest::newRow("over the hidden main window, close box") << true << false;
    QTest::newRow("on its own, OK") << false << true;
    QTest::newRow("on its own, close box") << false << false;
}

void TestTrayAndSplash::closingAboutNeverEndsTheProgram()
{
    QFETCH(bool, withOwner);
    QFETCH(bool, viaOk);
    TestEnv env;
    startup::dealerSettings = dealer(QStringLiteral("Acme"));
    // The main window sits hidden in the tray: the about box is the only window shown.
    QMainWindow owner;
    owner.show();
    owner.hide();
    // This is a precondition: with quitOnLastWindowClosed on, closing the only visible window
    // could end exec() early.
    QVERIFY(QApplication::quitOnLastWindowClosed());

    bool stillRunning = false;
    QPointer<AboutDialog> about;
    // Everything runs inside exec(). The dialog opens at 0 ms and is closed 20 ms later. At 300 ms
    // the test sets stillRunning and ends the loop itself. If closing the dialog ended the loop
    // first, the flag stays false.
    QTimer::singleShot(0, [&] {
        about = AboutDialog::openFor(withOwner ? &owner : nullptr);
        QTimer::singleShot(20, [&] {
            if (viaOk)
                about->findChild<QPushButton*>("okButton")->click();
            else
                about->close();
        });
        QTimer::singleShot(300, [&] {
            stillRunning = true;
            QCoreApplication::exit(0);
        });
    });
    QCoreApplication::exec();
    QVERIFY2(stillRunning, "closing the about box ended the event loop");
    QTRY_VERIFY(about.isNull());
}

void TestTrayAndSplash::trayIconShownWithTitleAndGoneAfterUnload()
{
    FakeHost host;
    TrayIcon tray(host);
    // Before load() there is no QSystemTrayIcon at all.
    QCOMPARE(tray.systemTrayIcon(), nullptr);
    tray.load();
    QVERIFY(tray.systemTrayIcon());
    QVERIFY(tray.systemTrayIcon()->isVisible());
    QVERIFY(!tray.systemTrayIcon()->icon().isNull());
    QCOMPARE(tray.systemTrayIcon()->toolTip(), QStringLiteral("Zenthal Orvanta"));
    // A right click on the icon shows the same menu the tray exposes through menu().
    QCOMPARE(tray.systemTrayIcon()->contextMenu(), tray.menu());

    tray.unload();
    QCOMPARE(tray.systemTrayIcon(), nullptr);
    QVERIFY(!tray.isLoaded());
    tray.unload(); // once is enough; a second call does nothing
    tray.load();   // and an unloaded tray does not come back
    QCOMPARE(tray.systemTrayIcon(), nullptr);
}

void TestTrayAndSplash::tipIsCutTo63Characters_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("short") << 10;
    QTest::newRow("exactly 63") << 63;
    QTest::newRow("64") << 64;
    QTest::newRow("200") << 200;
}

void TestTrayAndSplash::tipIsCutTo63Characters()
{
    QFETCH(int, length);
    QString text;
    // Builds a string of the given length that cycles through a to z, so a cut at the wrong place
    // gives a different text.
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    FakeHost host;
    TrayIcon tray(host);
    tray.setToolTipText(text); // before the icon is there ...
    tray.load();
    // Text set before load() is applied when the icon is created.
    QCOMPARE(tray.systemTrayIcon()->toolTip(), text.left(63));
    tray.setToolTipText(QStringLiteral("x") + text); // ... and after
    QCOMPARE(tray.systemTrayIcon()->toolTip(), (QStringLiteral("x") + text).left(63));
    // The full text is kept; only what is passed to the icon is cut. The 64 and 200 rows are
    // shortened, while the 10 and 63 rows pass unchanged.
    QCOMPARE(tray.toolTipText(), QStringLiteral("x") + text);
}

void TestTrayAndSplash::menuItems()
{
    FakeHost host;
    TrayIcon tray(host);
    const QStringList expected = {"O&pen", "&About Zenthal Palvero", "-", "&Exit"};
    QCOMPARE(actionTexts(*tray.menu()), expected);
    // The menu's default item is About, not Open.
    QCOMPARE(tray.menu()->defaultAction(), tray.aboutAction());
}

void TestTrayAndSplash::notificationCodes_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("code");
    // Trigger maps to the same code as DoubleClick, so a tray that reports only single clicks
    // still opens the window; reasons not listed map to -1.
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 3;
    QTest::newRow("single click, all some trays send") << int(QSystemTrayIcon::Trigger) << 3;
    QTest::newRow("context request") << int(QSystemTrayIcon::Context) << 5;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << -1;
    QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << -1;
}

void TestTrayAndSplash::notificationCodes()
{
    QFETCH(int, reason);
    QFETCH(int, code);
    QCOMPARE(TrayIcon::codeFor(QSystemTrayIcon::ActivationReason(reason)), code);
}

void TestTrayAndSplash::openBringsTheWindowBack_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("viaMenu");
    QTest::addColumn<bool>("maximisedAfter");
    QTest::newRow("minimised, double click") << "minimised" << false << false;
    QTest::newRow("minimised, Open") << "minimised" << true << false;
    QTest::newRow("hidden in the tray, double click") << "hidden in the tray" << false << false;
    QTest::newRow("hidden in the tray, Open") << "hidden in the tray" << true << false;
    QTest::newRow("maximised, hidden in the tray, Open") << "maximised, hidden in the tray" << true << true;
    QTest::newRow("maximised, in the tray twice, Open")
        << "maximised, in the tray, taken again after a late state" << true << true;
    QTest::newRow("hidden by another hand, Open") << "hidden" << true << false;
    // Shown and not minimised: left as it is (a maximised window stays maximised).
    QTest::newRow("maximised, double click") << "maximised" << false << true;
    QTest::newRow("maximised, Open") << "maximised" << true << true;
}

void TestTrayAndSplash::openBringsTheWindowBack()
{
    QFETCH(QString, state);
    QFETCH(bool, viaMenu);
    QFETCH(bool, maximisedAfter);
    FakeHost host;
    TrayIcon tray(host);
    // The icon is loaded before putInState, because some states hide the window through the tray.
    tray.load();
    putInState(host.window, tray, state);

    if (viaMenu)
        tray.openAction()->trigger();
    else
        tray.onIcon(TrayIcon::LeftDoubleClick);

    QVERIFY(host.window.isVisible());
    QVERIFY(!host.window.isMinimized());
    // A QTRY, because the maximised state can be reported after the restore returns.
    QTRY_COMPARE(host.window.isMaximized(), maximisedAfter);
    if (!maximisedAfter)
        QCOMPARE(host.window.size(), QSize(400, 300));
    // Bringing the window back must not go through the about or exit paths.
    QCOMPARE(host.aboutCount + host.exitCount, 0);
}

void TestTrayAndSplash::aboutAndExitGoToTheMainWindow()
{
    FakeHost host;
    TrayIcon tray(host);
    tray.load();
    tray.aboutAction()->trigger();
    QCOMPARE(host.aboutCount, 1);
    QCOMPARE(host.exitCount, 0);
    tray.exitAction()->trigger();
    QCOMPARE(host.exitCount, 1);
    // Exit only asks the main window; the icon stays until the window goes.
    QVERIFY(tray.systemTrayIcon());
}

void TestTrayAndSplash::rightReleaseShowsTheMenu()
{
    FakeHost host;
    TrayIcon tray(host);
    tray.load();
    // Moves, left presses, right presses and right double clicks all do nothing; only RightUp
    // opens the menu.
    for (int code : {int(TrayIcon::Move), int(TrayIcon::LeftDown), int(TrayIcon::RightDown),
                     int(TrayIcon::RightDoubleClick)})
        tray.onIcon(code);
    QVERIFY(!tray.menu()->isVisible());
    QCOMPARE(host.aboutCount + host.exitCount, 0);

    tray.onIcon(TrayIcon::RightUp);
    QTRY_VERIFY(tray.menu()->isVisible());
    QVERIFY(tray.aboutAction()->isEnabled());
    // The popup is hidden so it cannot catch input in later steps.
    tray.menu()->hide();
}

void TestTrayAndSplash::commandsDoNothingWhileAModalDialogIsOpen()
{
    FakeHost host;
    TrayIcon tray(host);
    tray.load();
    putInState(host.window, tray, QStringLiteral("minimised"));

    QDialog question;
    // Application-modal, so that activeModalWidget reports it, which is what the tray checks
    // before running any command.
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    QCOMPARE(QApplication::activeModalWidget(), &question);

    tray.onIcon(TrayIcon::LeftDoubleClick);
    // All three commands are triggered directly while the dialog is open: none reaches the host,
    // and the window stays minimised.
    for (QAction* action : {tray.openAction(), tray.aboutAction(), tray.exitAction()})
        action->trigger();
    QVERIFY(host.window.isMinimized());
    QCOMPARE(host.aboutCount, 0);
    QCOMPARE(host.exitCount, 0);
    // The menu shows its items greyed meanwhile.
    tray.onIcon(TrayIcon::RightUp);
    QTRY_VERIFY(tray.menu()->isVisible());
    QVERIFY(!tray.exitAction()->isEnabled());
    tray.menu()->hide();

    question.close();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    tray.onIcon(TrayIcon::RightUp);
    QTRY_VERIFY(tray.menu()->isVisible());
    QVERIFY(tray.exitAction()->isEnabled());
    tray.menu()->hide();
    // Once the modal dialog is gone, Exit reaches the host again and a double click restores the
    // window.
    tray.exitAction()->trigger();
    QCOMPARE(host.exitCount, 1);
    tray.onIcon(TrayIcon::LeftDoubleClick);
    QVERIFY(!host.window.isMinimized());
}

void TestTrayAndSplash::shownInTrayOnlyWithATrayAndTheIcon_data()
{
    QTest::addColumn<bool>("desktopHasTray");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("shown");
    QTest::newRow("tray, icon shown") << true << "shown" << true;
    QTest::newRow("no tray") << false << "shown" << false;
    QTest::newRow("tray, icon hidden") << true << "hidden" << false;
    QTest::newRow("tray, not loaded") << true << "not loaded" << false;
    QTest::newRow("tray, unloaded") << true << "unloaded" << false;
}

void TestTrayAndSplash::shownInTrayOnlyWithATrayAndTheIcon()
{
    QFETCH(bool, desktopHasTray);
    QFETCH(QString, icon);
    QFETCH(bool, shown);
    // The probe replaces the desktop's own answer, so the "no tray" row runs the same way on any
    // machine.
    TrayIcon::setSystemTrayProbe([desktopHasTray] { return desktopHasTray; });
    FakeHost host;
    TrayIcon tray(host);
    if (icon != QLatin1String("not loaded"))
        tray.load();
    if (icon == QLatin1String("hidden"))
        tray.systemTrayIcon()->hide();
    if (icon == QLatin1String("unloaded"))
        tray.unload();
    // Shown only when all of these hold: the desktop has a tray, the icon is loaded and not
    // unloaded, and the icon itself is visible.
    QCOMPARE(tray.isShownInTray(), shown);
}

QTEST_MAIN(TestTrayAndSplash)
#include "tst_trayandsplash.moc"
