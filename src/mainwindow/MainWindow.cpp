/*
 * Builds the main window: a left panel with the project box, engine tree and address list, an MDI
 * area of keyword windows, status panels and commands, and it owns the all-engines run and the
 * lookup scheduler. Loading runs in stages: load() places the window, sets the report signature
 * and applies the scheduler preference, and on a first run defers loadEngines() until the engine
 * data dialog ends; loadEngines() ends in finishLoad(), or loadFailed() on error, and both show
 * the window and the tray icon. Navigator signals set m_project and m_engineName, which
 * openKeywordWindow() hands to the keyword area. Callbacks tell the scheduler which project and
 * engine the visible window is looking up, so the two never run the same pair at once.
 */
#include "mainwindow/MainWindow.h"

#include "foundation/DamagedProjectFiles.h"
#include "foundation/DataFolderStart.h"
#include "foundation/DealerSettings.h"
#include "foundation/ErrorLog.h"
#include "foundation/Preferences.h"
#include "foundation/Project.h"
#include "foundation/ProjectList.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "foundation/WindowPlacement.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "mainwindow/AllEnginesRun.h"
#include "mainwindow/AppIcon.h"
#include "mainwindow/KeywordWindowArea.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/LookupScheduler.h"
#include "mainwindow/ProjectNavigator.h"
#include "mainwindow/ReportMailer.h"
#include "mainwindow/SavedWindowPosition.h"
#include "mainwindow/ScreenFit.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/NumberRules.h"
#include "platform/TextRules.h"
#include "platform/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QTreeWidget>

#ifndef ZO_SUPPORT_EMAIL
// Used only when the build does not define ZO_SUPPORT_EMAIL; it appears in the load-failure and
// invalid-login-URL messages.
#define ZO_SUPPORT_EMAIL "support@example.com"
#endif

namespace {

// Status panel keys passed to setStatusText and panelText.
const QString kKeywordCount = QStringLiteral("KeywordCount");
const QString kAutoRun = QStringLiteral("AutoRun");
const QString kSupportEmail = QStringLiteral(ZO_SUPPORT_EMAIL);
// The client size the window starts with and is centred at; the splitter's initial sizes split its
// width 220 / 740.
const QSize kDesignSize(960, 680);

// Project and engine names are matched without regard to case wherever the scheduler and the
// visible window are compared.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// The project box as the application object fills and reads it.
class MainWindow::ComboProjectBox : public ProjectBox
{
public:
    explicit ComboProjectBox(QComboBox* box) : m_box(box) {}
    int count() const override { return m_box->count(); }
    QString item(int index) const override
    {
        // An index outside the box throws InvalidCall rather than returning empty text, so a
        // caller walking past count() learns of it.
        if (index < 0 || index >= m_box->count())
            throw platform::AppError(platform::err::InvalidCall);
        return m_box->itemText(index);
    }
    void addItem(const QString& name) override { m_box->addItem(name); }

private:
    QComboBox* m_box;
};

// Order matters here: the report mailer exists before the all-engines run and the scheduler, which
// hold references to it, and connectAutoRuns() runs only after the navigator, the all-engines run
// and the scheduler exist.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(startup::appTitle);
    setWindowIcon(appicon::icon());
    resize(kDesignSize);

    m_commands = new CommandActions(this);
    // Nothing runs yet: a keyword window enables Stop while its lookup runs.
    m_commands->setEnabled(Command::StopLookup, false);
    m_leftPanel = new LeftPanel;
    m_keywordArea = new KeywordWindowArea(*this, m_engineReports, this);
    connect(m_keywordArea, &KeywordWindowArea::windowClosed, this, &MainWindow::keywordWindowClosed);
    // With no engine chosen (a market was chosen, or nothing yet) the area's request for a window
    // is ignored.
    connect(m_keywordArea, &KeywordWindowArea::windowWanted, this, [this] {
        if (!m_engineName.isEmpty()) {
            openKeywordWindow();
            updateUi();
        }
    });
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->addWidget(m_leftPanel);
    m_splitter->addWidget(m_keywordArea->mdiArea());
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(1, 1);
    // The handle is never narrower than 3 pixels, whatever the panel's conversion returns.
    m_splitter->setHandleWidth(std::max(3, m_leftPanel->pixels(50)));
    m_splitter->setSizes({220, kDesignSize.width() - 220});
    setCentralWidget(m_splitter);
    // ProjectList fills and reads the left panel's combo box through this adapter, which
    // projectBox() returns.
    m_projectBoxAdapter = std::make_unique<ComboProjectBox>(m_leftPanel->projectBox());
    m_status = new StatusPanels(statusBar());
    m_navigator = std::make_unique<ProjectNavigator>(*m_leftPanel);
    m_reportMailer = std::make_unique<ReportMailer>();
    m_allEnginesRun = std::make_unique<AllEnginesRun>(m_projectReports, *m_reportMailer);
    m_scheduler = std::make_unique<LookupScheduler>(this, *this, m_engineReports, m_projectReports,
                                                    m_reportHost, *m_reportMailer);
    connectCommands();
    connectLeftPanel();
    connectAutoRuns();

    // The first check comes 100 ms after a resize or state change; onTrayTimer then slows it to
    // 200 ms.
    m_trayTimer.setInterval(100);
    connect(&m_trayTimer, &QTimer::timeout, this, &MainWindow::onTrayTimer);

    // Item views deliver mouse events to their viewport, so the viewports are watched rather than
    // the views; a move over any listed widget reaches eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{
             this, m_leftPanel, m_leftPanel->projectTitle(), m_leftPanel->engineTree()->viewport(),
             m_leftPanel->addressList()->viewport(), statusBar(), m_commands->toolBar()})
        watchMouseMoves(w);
}

MainWindow::~MainWindow() = default;

void MainWindow::watchMouseMoves(QWidget* widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base class still decides whether it is filtered.
    if (event->type() == QEvent::MouseMove) {
        // Ends an hourglass that a command left behind.
        platform::setBusyCursor(false);
    }
    return QMainWindow::eventFilter(watched, event);
}

double MainWindow::twipsPerPixel() const
{
    // Stored window positions are in twips; this converts them using the horizontal logical DPI.
    return SavedWindowPosition::twipsPerPixel(logicalDpiX());
}

// --- MainWindowHost -----------------------------------------------------------------------

void MainWindow::create(ProjectList* app)
{
    // loadEngines() fails the load while no ProjectList has been set here.
    m_app.reset(app);
}

ProjectBox& MainWindow::projectBox()
{
    return *m_projectBoxAdapter;
}

void MainWindow::centre()
{
    // Centred with its frame: on a small screen the title bar and the status bar stay on it.
    const QScreen* screen = this->screen();
    // The frame margins are added to the design size, so the whole frame is centred in the
    // available area; with no screen an empty rectangle is passed. The window is moved to the
    // frame's corner and given the client size, which is the frame size less the margins.
    const QMargins frame = ScreenFit::frameMargins(this);
    const QRect outer =
        WindowPlacement::centeredFrame(kDesignSize, frame, screen ? screen->availableGeometry() : QRect());
    move(outer.topLeft());
    resize(outer.size().shrunkBy(frame));
}

void MainWindow::load()
{
    try {
        centre();
        // Runs after centre(): a usable stored position replaces the centred one, and otherwise
        // the centred place stays.
        restorePosition();
        m_helpFile = QDir(platform::installedDataDir()).filePath(QStringLiteral("zor40.html"));
        setReporter();
        const QString reports = platform::dataFile(QStringLiteral("reports"));
        // In a program folder that cannot be written (the user was told at start) the projects
        // are still shown; a report tells its own failure.
        if (!QFileInfo(reports).isDir() && !QDir().mkdir(reports) && startup::dataFolderWritable())
            throw platform::AppError(platform::err::PathNotFound);
        setProgressVisible(true);
        m_leftPanel->showArrowFor(m_leftPanel->isCollapsed());
        // With false the AutoRun panel is always set to On or off, whatever it said before.
        applySchedulerSetting(false);
        // The rest of the load runs from the dialog's callback; returning here keeps loadEngines()
        // from running twice.
        if (startup::firstRun) {
            // The download dialog must not sit under the splash window.
            platform::ui::splash().close();
            showEngineDataUpdate([this] {
                platform::ui::splash().show();
                loadEngines();
            });
            return;
        }
    } catch (const platform::AppError& e) {
        loadFailed(e.description());
        return;
    }
    // Outside the try, so loadEngines() catches and reports its own errors.
    loadEngines();
}

void MainWindow::loadEngines()
{
    try {
        // One table is shared with the reports, the navigator and the scheduler before it loads,
        // so all of them see the same engines.
        m_engineTable = std::make_shared<EngineTable>();
        m_projectReports.setEngineTable(m_engineTable);
        m_navigator->setEngineTable(m_engineTable);
        m_scheduler->setEngineTable(m_engineTable);
        // A missing file has told the user; the program goes on without engines.
        m_engineTable->load();
        // A missing ProjectList or a failed load ends in loadFailed with empty error text.
        if (!m_app || !m_app->load()) {
            loadFailed(QString());
            return;
        }
        // With no project the user meets the project editor, and finishLoad runs only from its
        // callback.
        if (m_leftPanel->projectBox()->count() == 0) {
            // The user meets the project editor first; the window shows once it has closed.
            platform::ui::splash().close();
            platform::setBusyCursor(false);
            newProject([this] { finishLoad(); });
            return;
        }
        m_navigator->selectProject(0);
    } catch (const platform::AppError& e) {
        loadFailed(e.description());
        return;
    }
    finishLoad();
}

void MainWindow::finishLoad()
{
    // Shown first because the frame is known only once the window system has it; fitOnScreen then
    // pulls the window onto the screen.
    show();
    // Where the window system already tells the frame, it is fitted now.
    ScreenFit::fitOnScreen(this);
    loadTrayWindow();
    platform::ui::splash().close();
    platform::setBusyCursor(false);
}

// Even after a failed load the window and the tray icon are shown, so the program stays usable and
// can be closed.
void MainWindow::loadFailed(const QString& errorText)
{
    platform::showMessage(
        QStringLiteral("Error: ") + errorText +
            QStringLiteral("\r\n\r\nError occur while loading the program. Please report this "
                           "error to the the software vendor at '") +
            kSupportEmail + QStringLiteral("'."),
        platform::mb::Critical, startup::appTitle);
    ErrorLog::write(QStringLiteral("FrmMain_load_Error: ") + errorText);
    platform::setBusyCursor(false);
    loadTrayWindow();
    platform::ui::splash().close();
    show();
}

// The panel's collapsed state is read before the early returns, so it is restored even when the
// position is not. A maximised or minimised window, an empty stored value or one that does not
// parse keeps the centred place.
void MainWindow::restorePosition()
{
    try {
        const QString stored =
            Registry::value(startup::preferenceKeyPath, QStringLiteral("MainFormPos"), QString());
        const bool collapsed = NumberRules::toBool(Registry::value(
            startup::preferenceKeyPath, QStringLiteral("URLBoxStatus"), QStringLiteral("False")));
        m_leftPanel->setCollapsed(collapsed);
        if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized) || stored.isEmpty())
            return;
        const std::optional<QRect> rect = SavedWindowPosition::parse(stored, twipsPerPixel());
        if (!rect)
            return;
        // The stored Left and Top are the frame's corner, Width and Height the client area's;
        // a size saved on a larger screen shrinks until the frame fits this one. A window that
        // fits comes back exactly where it was.
        const QScreen* screen = this->screen();
        const QMargins frame = ScreenFit::frameMargins(this);
        const QRect outer =
            SavedWindowPosition::keepInside(QRect(rect->topLeft(), rect->size().grownBy(frame)),
                                            screen ? screen->availableGeometry() : QRect());
        move(outer.topLeft());
        resize(outer.size().shrunkBy(frame));
    } catch (const platform::AppError& e) {
        platform::showMessage(QStringLiteral("SetWindowPos_Error: ") + e.description(), platform::mb::OkOnly,
                              startup::appTitle);
    }
}

void MainWindow::setReporter()
{
    // Reset first, so a failure leaves the default signature, which is still handed to the project
    // reports at the end.
    m_reporter = ReportSignature();
    try {
        Preferences prefs;
        prefs.load();
        const DealerSettings* dealer = startup::dealerSettings.get();
        // Without dealer settings nothing is set: the throw comes before the first field.
        if (!dealer)
            throw platform::AppError(platform::err::ObjectNotSet);
        // Each field takes the preference when it is not empty and otherwise the dealer's value;
        // the reporter name falls back to the program title.
        m_reporter.setCompany(!prefs.companyName().isEmpty() ? prefs.companyName() : dealer->dealerName());
        m_reporter.setName(!prefs.reporterName().isEmpty() ? prefs.reporterName() : startup::appTitle);
        m_reporter.setEmail(!prefs.email().isEmpty() ? prefs.email() : dealer->dealerEmail());
        m_reporter.setUrl(!prefs.webSite().isEmpty() ? prefs.webSite() : dealer->dealerUrl());
        m_reporter.setLogoPosition(prefs.logoPosition());
        m_reporter.setLogoUrl(prefs.logoUrl());
        m_reporter.setTutorialPage(dealer->tutorialUrl());
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("SetReporter_Error") + e.description());
    }
    m_projectReports.setSignature(m_reporter);
}

// With fromConfiguration the panel turns On only when it reads "Scheduler off" (any case), and the
// run state is then shown; otherwise it keeps what it says. stopTicks stops only the tick timer,
// so a run already in progress is not ended here.
void MainWindow::applySchedulerSetting(bool fromConfiguration)
{
    Preferences prefs;
    prefs.load();
    if (prefs.schedulerEnabled()) {
        m_scheduler->startTicks();
        if (!fromConfiguration) {
            setStatusText(kAutoRun, QStringLiteral("Scheduler On"));
        } else if (panelText(kAutoRun).compare(QStringLiteral("Scheduler off"), Qt::CaseInsensitive) == 0) {
            setStatusText(kAutoRun, QStringLiteral("Scheduler On"));
            showAutoRunState();
        }
    } else {
        m_scheduler->stopTicks();
        setStatusText(kAutoRun, QStringLiteral("Scheduler off"));
    }
}

// --- the all-engines run and the scheduler ------------------------------------------------

void MainWindow::connectAutoRuns()
{
    // Default timing, so the scheduler and the all-engines run start with the same start delay.
    setAutoRunTiming(AutoRunTiming());
    m_allEnginesRun->setEngineSource([this] { return m_leftPanel->engineNames(); });
    m_allEnginesRun->setKeywordWindowSource([this] { return keywordWindow(); });
    connect(m_keywordArea, &KeywordWindowArea::completed, m_allEnginesRun.get(),
            &AllEnginesRun::keywordWindowCompleted);
    // The walk's lookup goes with its window: a later lookup must not take the walk up.
    connect(m_keywordArea, &KeywordWindowArea::windowClosing, this, [this] { m_allEnginesRun->end(); });
    connect(m_allEnginesRun.get(), &AllEnginesRun::engineWanted, m_navigator.get(),
            &ProjectNavigator::showEngine);
    connect(m_allEnginesRun.get(), &AllEnginesRun::finishing, this,
            [this](const std::shared_ptr<Project>& project) { m_reportsFreshFor = project; });
    // Read on every tick, so added or removed projects are seen without telling the scheduler.
    m_scheduler->setProjectSource([this] { return m_leftPanel->projectNames(); });
    // One run at a time per project and engine: the scheduler waits for the visible window's
    // run (the list it runs on, which a retarget does not replace while it runs), and for the
    // files of one closed while it ran.
    m_scheduler->setLookupElsewhere([this](const QString& project, const QString& engine) {
        // A list is taken only from an online window. For example, if the visible window is
        // looking up project "Shop" on "EngineA", a scheduler query for ("shop", "enginea")
        // returns true and the scheduler waits.
        const KeywordWindow* window = keywordWindow();
        const std::shared_ptr<KeywordList> list =
            window && window->isOnline() ? window->keywordList() : nullptr;
        return (list && sameName(list->projectName(), project) && sameName(list->engine(), engine)) ||
               m_keywordArea->isWriting(project, engine);
    });
    connect(m_scheduler.get(), &LookupScheduler::stateChanged, this, &MainWindow::showAutoRunState);
    // The visible window's lookups wait while the scheduler has its project and engine.
    connect(m_scheduler.get(), &LookupScheduler::stateChanged, this, [this] {
        if (KeywordWindow* window = keywordWindow())
            window->updateUi();
    });
    connect(m_scheduler.get(), &LookupScheduler::engineDone, this, &MainWindow::showScheduledResults);
}

const AutoRunTiming& MainWindow::autoRunTiming() const
{
    return m_scheduler->timing();
}

void MainWindow::setAutoRunTiming(const AutoRunTiming& timing)
{
    m_scheduler->setTiming(timing);
    // The all-engines run takes only the start delay from the timing; the scheduler keeps the
    // whole timing, which autoRunTiming() returns.
    m_allEnginesRun->setStartDelay(timing.startDelayMs);
}

SmtpSender* MainWindow::reportMailSender() const
{
    return m_reportMailer->sender();
}

void MainWindow::startAllEngines()
{
    m_reportsFreshFor.reset();
    m_allEnginesRun->start(m_project);
}

void MainWindow::stopAllEngines()
{
    m_allEnginesRun->stop();
}

void MainWindow::showAutoRunState()
{
    // An empty result leaves the panel's text as it is, for example "Scheduler off" while the
    // ticks are stopped.
    if (const std::optional<QString> text = m_scheduler->stateText(m_project.get(), m_engineName))
        setStatusText(kAutoRun, *text);
}

void MainWindow::showScheduledResults(const std::shared_ptr<Project>& project, const QString& engine)
{
    KeywordWindow* window = keywordWindow();
    // Only when the visible window shows the same project and engine; m_project then becomes the
    // run's Project object, so the window reloads what the run has just written.
    if (window && m_project && sameName(project->name(), m_project->name()) &&
        sameName(engine, window->engineName())) {
        m_project = project;
        window->setProject(m_project);
        window->reloadKeywords();
    }
}

// --- tray and shut-down --------------------------------------------------------------------

bool MainWindow::trayShown() const
{
    return m_tray && m_tray->isShownInTray();
}

bool MainWindow::isTrayLoaded() const
{
    return m_tray && m_tray->isLoaded();
}

void MainWindow::loadTrayWindow()
{
    // The tray icon is created once and loaded on each call.
    if (!m_tray)
        m_tray = new TrayIcon(*this, this);
    m_tray->load();
}

void MainWindow::unloadTrayWindow()
{
    if (m_tray)
        m_tray->unload();
}

void MainWindow::bringForward()
{
    // After unload the window is not brought forward at all.
    if (m_unloaded)
        return;
    // Before the load has shown the window there is nothing to bring back: its end shows it.
    if (isTrayLoaded())
        m_tray->open();
    if (isVisible()) {
        raise();
        activateWindow();
    }
    // A modal dialog is raised last, so it stays above the main window.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

void MainWindow::showAbout()
{
    openAbout();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Started only when the window is not minimised; onTrayTimer keeps polling until it sees a
    // minimised window.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && !m_trayTimer.isActive() &&
        !m_unloaded)
        m_trayTimer.start();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!isMinimized() && !m_trayTimer.isActive() && !m_unloaded)
        m_trayTimer.start();
}

void MainWindow::onTrayTimer()
{
    // Each tick after the first comes 200 ms apart; while the window is not minimised the timer
    // keeps running.
    m_trayTimer.setInterval(200);
    if (!isMinimized())
        return;
    m_trayTimer.stop();
    // Without a tray icon to bring it back, a hidden window would be lost: it stays minimised.
    if (!trayShown())
        return;
    // Once minimised with a tray icon shown, the window is hidden to the tray; changeEvent
    // restarts the polling after a restore.
    m_tray->hideMainWindow();
}

// --- the keyword window's host -----------------------------------------------------------

QString MainWindow::projectBoxText() const
{
    return m_leftPanel->projectBox()->currentText();
}

void MainWindow::setProjectBoxEnabled(bool enabled)
{
    m_leftPanel->projectBox()->setEnabled(enabled);
}

void MainWindow::setCommandChecked(Command command, bool checked)
{
    // Only the two Show commands carry a mark.
    if (checked)
        m_commands->checkShowCommand(command);
    else
        m_commands->action(command)->setChecked(false);
}

void MainWindow::popUpKeywordsMenu(const QPoint& globalPosition)
{
    m_commands->keywordsMenu()->popup(globalPosition);
}

// --- project box, engine tree, address list ----------------------------------------------

void MainWindow::connectLeftPanel()
{
    // The navigator asks this live whether the keyword area's lookup is online.
    m_navigator->setLookupRunning([this] { return m_keywordArea->isOnline(); });
    connect(m_navigator.get(), &ProjectNavigator::projectChosen, this,
            [this](const std::shared_ptr<Project>& project) { m_project = project; });
    connect(m_navigator.get(), &ProjectNavigator::engineChosen, this, [this](const QString& engine) {
        // The AutoRun panel is updated for the new engine before its window opens.
        m_engineName = engine;
        showAutoRunState();
        openKeywordWindow();
        updateUi();
    });
    connect(m_navigator.get(), &ProjectNavigator::marketChosen, this, [this] {
        // Clearing the engine also keeps windowWanted from opening a window.
        m_engineName.clear();
        updateUi();
    });
    // A click on the engine that is still selected brings back the keyword window closed on it.
    connect(m_leftPanel, &LeftPanel::shownEngineClicked, this, [this] {
        if (!m_keywordArea->hasWindow()) {
            openKeywordWindow();
            updateUi();
        }
    });
    connect(m_leftPanel, &LeftPanel::editProjectRequested, this, &MainWindow::editProject);
    connect(m_leftPanel, &LeftPanel::engineMenuRequested, this,
            [this](const QPoint& at) { m_commands->enginePageMenu()->popup(at); });
    connect(m_leftPanel, &LeftPanel::addressMenuRequested, this,
            [this](const QPoint& at) { m_commands->addressMenu()->popup(at); });
}

void MainWindow::goToEngine()
{
    if (m_engineName.isEmpty())
        return;
    try {
        if (!m_engineTable)
            throw platform::AppError(platform::err::ObjectNotSet);
        // The engine's index comes from its name; an unknown name surfaces as an AppError, which
        // is caught and logged.
        const QString url = m_engineTable->engine(m_engineTable->indexOf(m_engineName)).engineUrl;
        const int dot = TextRules::position(url, QStringLiteral("."), Qt::CaseInsensitive);
        const int scheme = TextRules::position(url, QStringLiteral("://"), Qt::CaseInsensitive);
        // Both the first "." and the "://" must be found at or beyond the given positions;
        // otherwise the user is told and nothing opens.
        if (dot < 9 || scheme < 4) {
            platform::showMessage(QStringLiteral("Invalid login URL. Please report this error to '") +
                                      kSupportEmail + QStringLiteral("'."),
                                  platform::mb::Information, QStringLiteral("Login"));
            return;
        }
        // The busy cursor covers only the call that opens the address.
        platform::setBusyCursor(true);
        platform::openWebAddress(url);
        platform::setBusyCursor(false);
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("mnuOpenPageItem_Click error:  "), e);
    }
}

void MainWindow::openSelectedAddress(bool busyPointer)
{
    m_leftPanel->openSelectedAddress(busyPointer);
}

void MainWindow::showUrlPosition()
{
    try {
        if (KeywordWindow* window = keywordWindow())
            m_leftPanel->markSelectedAddressIn(window->resultList());
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmMain_ShowURLPosition error:  "), e);
    }
}

// With a keyword window present its commands are left as they are; only with no window are the
// keyword commands all disabled.
void MainWindow::updateUi()
{
    if (m_keywordArea->hasWindow())
        return;
    try {
        // Nothing is there for the keyword window's commands to act on.
        for (Command c :
             {Command::AddKeywords, Command::DeleteKeywords, Command::CopyKeywords, Command::PasteKeywords,
              Command::KeywordBuilder, Command::ExportKeywords, Command::ShowAll, Command::ShowOptimized,
              Command::HtmlReport, Command::TextReport, Command::SpreadsheetReport, Command::SendReport,
              Command::LookUpSelected, Command::LookUpAll, Command::StopLookup})
            m_commands->setEnabled(c, false);
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmMain_UpdateUI error: "), e);
    }
}

// --- the visible keyword window ------------------------------------------------------------

bool MainWindow::scheduledWindowOnline() const
{
    return m_scheduler->scheduledWindowOnline();
}

bool MainWindow::isScheduledRunOn(const QString& project, const QString& engine) const
{
    return m_scheduler->isLookingUp(project, engine);
}

void MainWindow::openKeywordWindow()
{
    try {
        // With no project, or empty box text, the function returns before tellPending, so pending
        // damage reports wait; after a caught error they are still told.
        if (m_leftPanel->projectBox()->count() == 0 || projectBoxText().isEmpty())
            return;
        m_keywordArea->show(m_engineTable, m_project, projectBoxText(), m_engineName);
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmMain_MenuBid error:  "), e);
    }
    // The user has just chosen what to see: what a load found damaged, here or in a
    // scheduled run meanwhile, is told now.
    DamagedProjectFiles::tellPending();
}

void MainWindow::keywordWindowClosed()
{
    // Commands and panels read as before the first window: nothing is there to act on, and
    // what a lookup of the window held back (closed while it ran) is free again.
    setStatusText(kKeywordCount, QString());
    setProjectBoxEnabled(true);
    // Edit and Delete Project are enabled only when the project box shows a name.
    const bool project = !projectBoxText().isEmpty();
    m_commands->setEnabled(Command::NewProject, true);
    m_commands->setEnabled(Command::UpdateEngineData, true);
    m_commands->setEnabled(Command::EditProject, project);
    m_commands->setEnabled(Command::DeleteProject, project);
    // The progress bar is reset to its minimum before it is hidden, so the next window starts from
    // empty.
    setProgressValue(progressMinimum());
    setProgressVisible(false);
    // updateUi disables the keyword commands only once the area reports no window.
    updateUi();
}
