#include "mainwindow/MainWindow.h"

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
#include "mainwindow/AboutDialog.h"
#include "mainwindow/AllEnginesRun.h"
#include "mainwindow/AppIcon.h"
#include "mainwindow/DomainListEditor.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/LookupScheduler.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/PreferencesDialog.h"
#include "mainwindow/ProjectEditor.h"
#include "mainwindow/ProjectNavigator.h"
#include "mainwindow/ReportMailer.h"
#include "mainwindow/SavedWindowPosition.h"
#include "mainwindow/ScreenFit.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/NumberRules.h"
#include "platform/SaveFailures.h"
#include "platform/TextRules.h"
#include "platform/UiServices.h"
#include "reports/SendReportDialog.h"
#include "tools/EngineDataUpdateDialog.h"
#include "tools/OptimizerWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QTreeWidget>

#ifndef ZO_SUPPORT_EMAIL
#define ZO_SUPPORT_EMAIL "support@example.com"
#endif

namespace {

const QString kDescription = QStringLiteral("Description");
const QString kProgress = QStringLiteral("Progress");
const QString kKeywordCount = QStringLiteral("KeywordCount");
const QString kAutoRun = QStringLiteral("AutoRun");
const QString kSupportEmail = QStringLiteral(ZO_SUPPORT_EMAIL);
const QSize kDesignSize(960, 680);

void logError(const QString& label, const platform::AppError& e)
{
    ErrorLog::write(label + e.description());
}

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
        if (index < 0 || index >= m_box->count())
            throw platform::AppError(platform::err::InvalidCall);
        return m_box->itemText(index);
    }
    void addItem(const QString& name) override { m_box->addItem(name); }

private:
    QComboBox* m_box;
};

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(startup::appTitle);
    setWindowIcon(appicon::icon());
    resize(kDesignSize);

    m_commands = new CommandBar(this);
    m_leftPanel = new LeftPanel;
    m_mdiArea = new QMdiArea;
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("picSpliterVertical"));
    m_splitter->addWidget(m_leftPanel);
    m_splitter->addWidget(m_mdiArea);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setHandleWidth(std::max(3, m_leftPanel->pixels(50)));
    m_splitter->setSizes({220, kDesignSize.width() - 220});
    setCentralWidget(m_splitter);
    m_projectBoxAdapter = std::make_unique<ComboProjectBox>(m_leftPanel->projectBox());
    buildStatusBar();
    m_navigator = std::make_unique<ProjectNavigator>(*m_leftPanel);
    m_reportMailer = std::make_unique<ReportMailer>();
    m_allEnginesRun = std::make_unique<AllEnginesRun>(m_projectReports, *m_reportMailer);
    m_scheduler = std::make_unique<LookupScheduler>(this, *this, m_engineReports, m_projectReports,
                                                    m_reportHost, *m_reportMailer);
    connectCommands();
    connectLeftPanel();
    connectAutoRuns();

    m_trayTimer.setInterval(100);
    connect(&m_trayTimer, &QTimer::timeout, this, &MainWindow::onTrayTimer);

    for (QWidget* w : std::initializer_list<QWidget*>{
             this, m_leftPanel, m_leftPanel->projectTitle(), m_leftPanel->engineTree()->viewport(),
             m_leftPanel->addressList()->viewport(), statusBar(), m_commands->toolBar()})
        watchMouseMoves(w);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stbStatus"));
    bar->setSizeGripEnabled(true);
    auto panel = [this, bar](const QString& key, int stretch, int minimumWidth) {
        auto* label = new QLabel(bar);
        label->setObjectName(key);
        label->setMinimumWidth(minimumWidth);
        label->setFrameShape(QFrame::StyledPanel);
        label->setTextFormat(Qt::PlainText);
        bar->addPermanentWidget(label, stretch);
        m_panels.insert(key, label);
    };
    panel(kDescription, 1, 120);
    m_progressBar = new QProgressBar(bar);
    m_progressBar->setObjectName(QStringLiteral("pbrSearch"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedWidth(160);
    m_progressBar->setMaximumHeight(bar->fontMetrics().height() + 4);
    bar->addPermanentWidget(m_progressBar);
    panel(kKeywordCount, 0, 110);
    panel(kAutoRun, 0, 170);
}

void MainWindow::connectCommands()
{
    connect(m_commands, &CommandBar::menuItemChosen, this, [this](Menu menu, int index) {
        switch (menu) {
        case Menu::File:
            fileItemClick(index);
            break;
        case Menu::Keywords:
            keywordsItemClick(index);
            break;
        case Menu::Show:
            viewItemClick(index);
            break;
        case Menu::LookUp:
            runItemClick(index);
            break;
        case Menu::Report:
            reportItemClick(index);
            break;
        case Menu::Help:
            helpItemClick(index);
            break;
        }
    });
    connect(m_commands, &CommandBar::buttonClicked, this, &MainWindow::toolbarButtonClick);
    connect(m_commands, &CommandBar::dropDownChosen, this, &MainWindow::toolbarDropDownClick);
    connect(m_commands, &CommandBar::addressMenuChosen, this, &MainWindow::addressMenuClick);
    connect(m_commands, &CommandBar::enginePageMenuChosen, this, &MainWindow::enginePageMenuClick);
}

void MainWindow::watchMouseMoves(QWidget* widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // Ends an hourglass that a command left behind.
        platform::setBusyCursor(false);
    } else if (event->type() == QEvent::Close && m_keywordWindow &&
               watched == m_keywordWindow->parentWidget()) {
        // The walk's lookup goes with its window: a later lookup must not take the walk up.
        m_allEnginesRun->end();
        unloadKeywordWindow(m_keywordWindow);
        keywordWindowClosed();
    }
    return QMainWindow::eventFilter(watched, event);
}

double MainWindow::twipsPerPixel() const
{
    return SavedWindowPosition::twipsPerPixel(logicalDpiX());
}

// --- MainWindowHost -----------------------------------------------------------------------

void MainWindow::create(ProjectList* app)
{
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
    const QMargins frame = ScreenFit::frameMargins(this);
    const QRect outer =
        WindowPlacement::centeredFrame(kDesignSize, frame, screen ? screen->availableGeometry() : QRect());
    move(outer.topLeft());
    resize(outer.size().shrunkBy(frame));
}

void MainWindow::load()
{
    try {
        m_loaded = true;
        centre();
        restorePosition();
        m_helpFile = QDir(platform::installedDataDir()).filePath(QStringLiteral("zor40.html"));
        setReporter();
        const QString reports = platform::dataFile(QStringLiteral("reports"));
        if (!QFileInfo(reports).isDir() && !QDir().mkdir(reports))
            throw platform::AppError(platform::err::PathNotFound);
        setProgressVisible(true);
        m_leftPanel->showArrowFor(m_leftPanel->isCollapsed());
        applySchedulerSetting(false);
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
    loadEngines();
}

void MainWindow::loadEngines()
{
    try {
        m_engineTable = std::make_shared<EngineTable>();
        m_projectReports.setEngineTable(m_engineTable);
        m_navigator->setEngineTable(m_engineTable);
        m_scheduler->setEngineTable(m_engineTable);
        // A missing file has told the user; the program goes on without engines.
        m_engineTable->load();
        if (m_app)
            m_app->setEngineTable(m_engineTable);
        if (!m_app || !m_app->load()) {
            loadFailed(QString());
            return;
        }
        if (m_leftPanel->projectBox()->count() == 0) {
            // The user meets the project editor first; the window shows once it has closed.
            platform::ui::splash().close();
            platform::setBusyCursor(false);
            addAccount([this] { finishLoad(); });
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
    show();
    // Where the window system already tells the frame, it is fitted now.
    ScreenFit::fitOnScreen(this);
    loadTrayWindow();
    platform::ui::splash().close();
    platform::setBusyCursor(false);
}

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
    m_reporter = ReportSignature();
    try {
        Preferences prefs;
        prefs.load();
        const DealerSettings* dealer = startup::dealerSettings.get();
        if (!dealer)
            throw platform::AppError(platform::err::ObjectNotSet);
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
    setAutoRunTiming(AutoRunTiming());
    m_allEnginesRun->setEngineSource([this] { return m_leftPanel->engineNames(); });
    m_allEnginesRun->setKeywordWindowSource([this] { return keywordWindow(); });
    connect(m_allEnginesRun.get(), &AllEnginesRun::engineWanted, m_navigator.get(),
            &ProjectNavigator::showEngine);
    connect(m_allEnginesRun.get(), &AllEnginesRun::finishing, this,
            [this](const std::shared_ptr<Project>& project) { m_reportsFreshFor = project; });
    m_scheduler->setProjectSource([this] { return m_leftPanel->projectNames(); });
    connect(m_scheduler.get(), &LookupScheduler::stateChanged, this, &MainWindow::showAutoRunState);
    connect(m_scheduler.get(), &LookupScheduler::engineDone, this, &MainWindow::showScheduledResults);
}

const AutoRunTiming& MainWindow::autoRunTiming() const
{
    return m_scheduler->timing();
}

void MainWindow::setAutoRunTiming(const AutoRunTiming& timing)
{
    m_scheduler->setTiming(timing);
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
    if (const std::optional<QString> text = m_scheduler->stateText(m_project.get(), m_engineName))
        setStatusText(kAutoRun, *text);
}

void MainWindow::showScheduledResults(const std::shared_ptr<Project>& project, const QString& engine)
{
    if (m_keywordWindow && m_project && sameName(project->name(), m_project->name()) &&
        sameName(engine, m_keywordWindow->engineName())) {
        m_project = project;
        m_keywordWindow->setProject(m_project);
        m_keywordWindow->resetForm();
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
    if (!m_tray)
        m_tray = new TrayIcon(*this, this);
    m_tray->load();
}

void MainWindow::unloadTrayWindow()
{
    if (m_tray)
        m_tray->unload();
}

void MainWindow::showAbout()
{
    openAbout();
}

void MainWindow::requestExit()
{
    close();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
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
    m_trayTimer.setInterval(200);
    if (!isMinimized())
        return;
    m_trayTimer.stop();
    // Without a tray icon to bring it back, a hidden window would be lost: it stays minimised.
    if (!trayShown())
        return;
    hide();
    // The state is cleared on the widget only: asking the window system to leave the
    // minimised state would map the hidden window again (X11 does), a dead frame on the
    // screen. The tray's Open shows the window and restores its state there.
    overrideWindowState(windowState() & ~Qt::WindowMinimized);
}

void MainWindow::openWindow()
{
    if (isVisible() && !isMinimized())
        return;
    TrayIcon::openWindow(this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (platform::showMessage(QStringLiteral("Are you sure you want to exit?"),
                              platform::mb::YesNo | platform::mb::Question,
                              QStringLiteral("Exit Vellicor")) != platform::mb::AnswerYes) {
        event->ignore();
        return;
    }
    if (scheduledWindowOnline()) {
        if (platform::showMessage(
                QStringLiteral("Auto bidding is currently running, do you want to cancel the "
                               "AutoBid and close the program?"),
                platform::mb::YesNo | platform::mb::Information,
                startup::appTitle) != platform::mb::AnswerYes) {
            event->ignore();
            return;
        }
        m_scheduler->stop(QStringLiteral("the program closes"));
    }
    unload();
    event->accept();
}

void MainWindow::unload()
{
    m_unloaded = true;
    m_trayTimer.stop();
    m_scheduler->shutDown();
    try {
        if (!isMinimized()) {
            Registry::createKey(startup::preferenceKeyPath);
            const QRect rect(pos(), size());
            Registry::setValue(startup::preferenceKeyPath, QStringLiteral("MainFormPos"),
                               SavedWindowPosition::format(rect, twipsPerPixel()));
            Registry::setValue(startup::preferenceKeyPath, QStringLiteral("URLBoxStatus"),
                               NumberRules::boolText(m_leftPanel->isCollapsed()));
        }
        unloadKeywordWindows();
        unloadTrayWindow();
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_unLoad_error: "), e);
    }
    Q_EMIT unloaded();
}

// --- status bar and command state, as the keyword window drives them ---------------------

QLabel* MainWindow::statusPanel(const QString& key) const
{
    return m_panels.value(key);
}

QString MainWindow::panelText(const QString& key) const
{
    const QLabel* label = statusPanel(key);
    return label ? label->text() : QString();
}

void MainWindow::setStatusText(const QString& key, const QString& text)
{
    if (QLabel* label = statusPanel(key))
        label->setText(text);
}

void MainWindow::setStatusVisible(const QString& key, bool visible)
{
    if (key == kProgress)
        m_progressBar->setVisible(visible);
    else if (QLabel* label = statusPanel(key))
        label->setVisible(visible);
}

QString MainWindow::projectBoxText() const
{
    return m_leftPanel->projectBox()->currentText();
}

void MainWindow::setProjectBoxEnabled(bool enabled)
{
    m_leftPanel->projectBox()->setEnabled(enabled);
}

void MainWindow::setMenuItemEnabled(KeywordWindowHost::Menu menu, int index, bool enabled)
{
    switch (menu) {
    case KeywordWindowHost::Menu::File:
        m_commands->setItemEnabled(Menu::File, index, enabled);
        break;
    case KeywordWindowHost::Menu::Keywords:
        m_commands->setItemEnabled(Menu::Keywords, index, enabled);
        break;
    case KeywordWindowHost::Menu::View:
        m_commands->setItemEnabled(Menu::Show, index, enabled);
        break;
    case KeywordWindowHost::Menu::Run:
        m_commands->setItemEnabled(Menu::LookUp, index, enabled);
        break;
    case KeywordWindowHost::Menu::Report:
        m_commands->setItemEnabled(Menu::Report, index, enabled);
        break;
    }
}

void MainWindow::setViewItemChecked(int index, bool checked)
{
    if (checked) {
        checkShowItem(index);
    } else if (QAction* a = m_commands->item(Menu::Show, index)) {
        a->setChecked(false);
    }
}

void MainWindow::checkShowItem(int index)
{
    for (int i : {1, 2})
        if (QAction* a = m_commands->item(Menu::Show, i))
            a->setChecked(i == index);
}

void MainWindow::setProgressRange(int minimum, int maximum)
{
    m_progressBar->setRange(minimum, maximum);
}

int MainWindow::progressMinimum() const
{
    return m_progressBar->minimum();
}

int MainWindow::progressMaximum() const
{
    return m_progressBar->maximum();
}

int MainWindow::progressValue() const
{
    return m_progressBar->value();
}

void MainWindow::setProgressValue(int value)
{
    m_progressBar->setValue(value);
}

void MainWindow::setProgressVisible(bool visible)
{
    m_progressBar->setVisible(visible);
}

void MainWindow::popUpKeywordsMenu(const QPoint& globalPosition)
{
    m_commands->menu(Menu::Keywords)->popup(globalPosition);
}

// --- project box, engine tree, address list ----------------------------------------------

void MainWindow::connectLeftPanel()
{
    m_navigator->setLookupRunning([this] { return keywordWindowOnline(); });
    connect(m_navigator.get(), &ProjectNavigator::projectChosen, this,
            [this](const std::shared_ptr<Project>& project) { m_project = project; });
    connect(m_navigator.get(), &ProjectNavigator::engineChosen, this, [this](const QString& engine) {
        m_engineName = engine;
        showAutoRunState();
        openKeywordWindow();
        updateUi();
    });
    connect(m_navigator.get(), &ProjectNavigator::marketChosen, this, [this] {
        m_engineName.clear();
        updateUi();
    });
    // A click on the engine that is still selected brings back the keyword window closed on it.
    connect(m_leftPanel, &LeftPanel::shownEngineClicked, this, [this] {
        if (!hasKeywordWindow()) {
            openKeywordWindow();
            updateUi();
        }
    });
    connect(m_leftPanel, &LeftPanel::editProjectRequested, this, &MainWindow::triggerEditProject);
    connect(m_leftPanel, &LeftPanel::engineMenuRequested, this,
            [this](const QPoint& at) { m_commands->enginePageMenu()->popup(at); });
    connect(m_leftPanel, &LeftPanel::addressMenuRequested, this,
            [this](const QPoint& at) { m_commands->addressMenu()->popup(at); });
}

void MainWindow::triggerEditProject()
{
    fileItemClick(2);
}

void MainWindow::enginePageMenuClick(int index)
{
    if (index != 1 || m_engineName.isEmpty())
        return;
    try {
        if (!m_engineTable)
            throw platform::AppError(platform::err::ObjectNotSet);
        const QString url = m_engineTable->engine(m_engineTable->indexOf(m_engineName)).engineUrl;
        const int dot = TextRules::position(url, QStringLiteral("."), Qt::CaseInsensitive);
        const int scheme = TextRules::position(url, QStringLiteral("://"), Qt::CaseInsensitive);
        if (dot < 9 || scheme < 4) {
            platform::showMessage(QStringLiteral("Invalid login URL. Please report this error to '") +
                                      kSupportEmail + QStringLiteral("'."),
                                  platform::mb::Information, QStringLiteral("Login"));
            return;
        }
        platform::setBusyCursor(true);
        platform::openWebAddress(url);
        platform::setBusyCursor(false);
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("mnuOpenPageItem_Click error:  "), e);
    }
}

void MainWindow::openSelectedAddress(bool busyPointer)
{
    m_leftPanel->openSelectedAddress(busyPointer);
}

void MainWindow::addressMenuClick(int index)
{
    if (index == 1)
        showUrlPosition();
    else if (index == 2)
        openSelectedAddress(false);
}

void MainWindow::showUrlPosition()
{
    try {
        if (m_keywordWindow)
            m_leftPanel->markSelectedAddressIn(m_keywordWindow->resultList());
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_ShowURLPosition error:  "), e);
    }
}

// --- menus and toolbar ---------------------------------------------------------------------

void MainWindow::fileItemClick(int index)
{
    try {
        switch (index) {
        case 1:
            addAccount();
            break;
        case 2:
            editAccount();
            break;
        case 3:
            deleteAccount();
            break;
        case 5:
            showEngineDataUpdate([this] {
                // Reloaded in place: every holder of the table sees the new engines.
                if (m_engineTable)
                    m_engineTable->load();
            });
            break;
        case 6:
            showConfiguration();
            break;
        case 8:
            close();
            break;
        default:
            break;
        }
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_mnuFileItems_Clcik error: "), e);
    }
}

void MainWindow::keywordsItemClick(int index)
{
    forwardKeywords(index);
}

void MainWindow::viewItemClick(int index)
{
    if (!hasKeywordWindow())
        return;
    QAction* chosen = m_commands->item(Menu::Show, index);
    if (!chosen || chosen->isChecked())
        return;
    checkShowItem(index);
    forwardShow(index);
}

void MainWindow::runItemClick(int index)
{
    if (projectBoxText().isEmpty()) {
        platform::showMessage(
            QStringLiteral("Please create a new Account by clicking the 'Project' button on the "
                           "toolbar before you can doing ranking look up."),
            platform::mb::Information, startup::appTitle);
        return;
    }
    switch (index) {
    case 1:
    case 2:
        if (hasKeywordWindow()) {
            startup::newLookupFlag = true;
            m_reportsFreshFor.reset();
            forwardRun(index);
        }
        break;
    case 3:
        startAllEngines();
        break;
    case 5:
        stopAllEngines();
        if (hasKeywordWindow())
            forwardRun(index);
        break;
    default:
        break;
    }
}

void MainWindow::reportItemClick(int index)
{
    if (index >= 1 && index <= 3) {
        if (!hasKeywordWindow())
            return;
        setStatusText(kDescription, QStringLiteral("Please wait while generating reports ..."));
        setProgressVisible(true);
        // The reports are built on this thread: the wait text is painted before they start.
        statusBar()->repaint();
        platform::setBusyCursor(true);
        platform::SaveFailureScope failures; // one box for the reports of this command
        if (!reportsFresh() && m_project) {
            createEngineSummaryReport(*m_project);
            createKeywordSummaryReport(*m_project);
            createRankingDetailsReport(*m_project);
        }
        if (index <= 2 && m_project)
            createHtmlReportIndex(m_project->name());
        failures.finish();
        forwardReport(index);
        setStatusText(kDescription, QString());
        // The bar goes with the reports, unless a lookup still shows in it.
        if (!keywordWindowOnline() && !scheduledWindowOnline()) {
            setProgressValue(progressMinimum());
            setProgressVisible(false);
        }
        // The hourglass stays until the next mouse move over the window.
    } else if (index == 5) {
        showSendReport();
    } else if (index == 7) {
        showOptimizer();
    }
}

void MainWindow::helpItemClick(int index)
{
    const DealerSettings* dealer = startup::dealerSettings.get();
    switch (index) {
    case 1:
        if (!QFileInfo(m_helpFile).isFile()) {
            platform::showMessage(
                QStringLiteral("Cannot find the '") + m_helpFile +
                    QStringLiteral("' Help file. Please check to see that the file exists on your "
                                   "disk. If it doesn't, you need to reinstall it."),
                platform::mb::Information, QStringLiteral("Help Contents"));
        } else {
            platform::openLocalFile(m_helpFile);
        }
        break;
    case 3:
        if (dealer)
            platform::openWebAddress(dealer->supportUrl());
        break;
    case 4:
        if (dealer)
            platform::openWebAddress(dealer->dealerUrl());
        break;
    case 6:
        openAbout();
        break;
    default:
        break;
    }
}

void MainWindow::toolbarButtonClick(const QString& key)
{
    // A failing step is skipped and the next one runs.
    try {
        if (key.compare(QStringLiteral("NewAccount"), Qt::CaseInsensitive) == 0)
            fileItemClick(1);
        else if (key.compare(QStringLiteral("AddKW"), Qt::CaseInsensitive) == 0)
            keywordsItemClick(1);
        else if (key.compare(QStringLiteral("Show"), Qt::CaseInsensitive) == 0)
            viewItemClick(1);
        else if (key.compare(QStringLiteral("LookUp"), Qt::CaseInsensitive) == 0)
            runItemClick(1);
        else if (key.compare(QStringLiteral("Stop"), Qt::CaseInsensitive) == 0)
            runItemClick(5);
        else if (key.compare(QStringLiteral("Report"), Qt::CaseInsensitive) == 0)
            reportItemClick(1);
        else if (key.compare(QStringLiteral("Stats"), Qt::CaseInsensitive) == 0) {
            if (const DealerSettings* dealer = startup::dealerSettings.get())
                platform::openWebAddress(dealer->siteStatsUrl());
        } else if (key.compare(QStringLiteral("Help"), Qt::CaseInsensitive) == 0)
            helpItemClick(1);
    } catch (const platform::AppError&) {
    }
}

void MainWindow::toolbarDropDownClick(const QString& key, int index)
{
    if (key.compare(QStringLiteral("NewAccount"), Qt::CaseInsensitive) == 0) {
        if (index == 1)
            fileItemClick(1);
        else if (index == 2 && m_leftPanel->projectBox()->count() > 0)
            fileItemClick(2);
    } else if (key.compare(QStringLiteral("Report"), Qt::CaseInsensitive) == 0) {
        reportItemClick(index);
    } else if (key.compare(QStringLiteral("Show"), Qt::CaseInsensitive) == 0) {
        viewItemClick(index);
    } else if (key.compare(QStringLiteral("LookUp"), Qt::CaseInsensitive) == 0) {
        runItemClick(index);
    }
}

// --- project commands ----------------------------------------------------------------------

void MainWindow::addAccount(std::function<void()> then)
{
    if (keywordWindowOnline()) {
        if (then)
            then();
        return;
    }
    auto project = std::make_shared<Project>();
    openProjectEditor(project, true, [this, project, then = std::move(then)](bool cancelled) {
        try {
            if (!cancelled) {
                QComboBox* box = m_leftPanel->projectBox();
                box->addItem(project->name());
                m_navigator->selectProject(box->count() - 1);
            }
            showAutoRunState();
        } catch (const platform::AppError& e) {
            logError(QStringLiteral("frmMain_AddAccount error: "), e);
        }
        if (m_app)
            m_app->save();
        if (then)
            then();
    });
}

void MainWindow::editAccount()
{
    if (keywordWindowOnline() || projectBoxText().isEmpty() || !m_project)
        return;
    const std::shared_ptr<Project> project = m_project;
    const int index = m_leftPanel->projectBox()->currentIndex();
    openProjectEditor(project, false, [this, project, index](bool cancelled) {
        try {
            if (!cancelled) {
                QComboBox* box = m_leftPanel->projectBox();
                if (index >= 0 && index < box->count())
                    box->setItemText(index, project->name());
                if (project == m_project) {
                    project->fillAddressView(*m_leftPanel);
                    m_navigator->showEngines(project);
                }
            }
            showAutoRunState();
        } catch (const platform::AppError& e) {
            logError(QStringLiteral("frmMain_EditAccount error: "), e);
        }
        if (m_app)
            m_app->save();
    });
}

void MainWindow::deleteAccount()
{
    try {
        QComboBox* box = m_leftPanel->projectBox();
        if (keywordWindowOnline() || box->count() == 0 || box->currentIndex() < 0)
            return;
        // The project named when the question is asked is the one deleted, whatever runs
        // while the question waits.
        const QString name = box->currentText();
        if (platform::showMessage(QStringLiteral("Are you sure you want to delete selected Account?"),
                                  platform::mb::YesNo | platform::mb::Question,
                                  QStringLiteral("Delete Keyword")) != platform::mb::AnswerYes)
            return;
        Project doomed;
        doomed.setName(name);
        doomed.removeFile();
        // Its scheduled run ends here: the run's end would write the file again, and with
        // the last project its hidden window would go without the run knowing.
        if (m_scheduler->isRunning(name))
            m_scheduler->stop(QStringLiteral("the project was deleted"));
        const int index = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->removeItem(index);
        if (box->count() == 0) {
            unloadKeywordWindows();
            m_leftPanel->clearItems();
            m_leftPanel->clearEngineTree();
            m_project.reset();
            m_engineName.clear();
        } else {
            m_navigator->selectProject(0);
        }
        if (m_app)
            m_app->save();
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_DeleteAccount error: "), e);
    }
}

void MainWindow::showConfiguration()
{
    openPreferences([this] {
        setReporter();
        applySchedulerSetting(true);
    });
}

void MainWindow::updateUi()
{
    if (hasKeywordWindow())
        return;
    try {
        for (int i : {1, 2, 4, 5, 7, 8})
            m_commands->setItemEnabled(Menu::Keywords, i, false);
        for (int i : {1, 2})
            m_commands->setItemEnabled(Menu::Show, i, false);
        for (int i : {1, 2, 3, 5})
            m_commands->setItemEnabled(Menu::Report, i, false);
        for (int i : {1, 2, 5})
            m_commands->setItemEnabled(Menu::LookUp, i, false);
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_UpdateUI error: "), e);
    }
}

// --- the visible keyword window ------------------------------------------------------------

KeywordWindow* MainWindow::keywordWindow() const
{
    return m_keywordWindow;
}

bool MainWindow::hasKeywordWindow() const
{
    return !m_keywordWindow.isNull();
}

bool MainWindow::keywordWindowOnline() const
{
    return m_keywordWindow && m_keywordWindow->isOnline();
}

bool MainWindow::scheduledWindowOnline() const
{
    return m_scheduler->scheduledWindowOnline();
}

void MainWindow::openKeywordWindow()
{
    try {
        if (m_leftPanel->projectBox()->count() == 0 || projectBoxText().isEmpty())
            return;
        if (!m_keywordWindow) {
            auto* window = new KeywordWindow;
            window->setHost(this);
            window->setReports(&m_engineReports);
            window->setEngineTable(m_engineTable);
            window->setProject(m_project);
            window->setEngineName(m_engineName);
            connect(window, &KeywordWindow::completed, m_allEnginesRun.get(),
                    &AllEnginesRun::keywordWindowCompleted);
            QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
            sub->setWindowIcon(appicon::icon());
            // Closing the child unloads it first, so that a running lookup stops and the
            // column order is kept.
            sub->installEventFilter(this);
            m_keywordWindow = window;
            window->load();
            sub->showMaximized();
            return;
        }
        if (sameName(m_keywordWindow->projectName(), projectBoxText()) &&
            sameName(m_keywordWindow->engineName(), m_engineName)) {
            m_keywordWindow->setProject(m_project);
            m_keywordWindow->highlightResultUrls();
            return;
        }
        if (!m_keywordWindow->isOnline()) {
            m_keywordWindow->setEngineTable(m_engineTable);
            m_keywordWindow->setProject(m_project);
            m_keywordWindow->setEngineName(m_engineName);
            m_keywordWindow->resetForm();
        }
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_MenuBid error:  "), e);
    }
}

void MainWindow::forwardKeywords(int index)
{
    if (m_keywordWindow)
        m_keywordWindow->keywordsMenuItemClicked(index);
}

void MainWindow::forwardShow(int index)
{
    if (m_keywordWindow)
        m_keywordWindow->showMenuItemClicked(index);
}

void MainWindow::forwardRun(int index)
{
    if (m_keywordWindow)
        m_keywordWindow->runMenuItemClicked(index);
}

void MainWindow::forwardReport(int index)
{
    if (m_keywordWindow)
        m_keywordWindow->reportMenuItemClicked(index);
}

void MainWindow::unloadKeywordWindows()
{
    m_allEnginesRun->end();
    m_scheduler->unloadScheduledWindow();
    unloadKeywordWindow(m_keywordWindow);
}

void MainWindow::keywordWindowClosed()
{
    // Commands and panels read as before the first window: nothing is there to act on, and
    // what a lookup of the window held back (closed while it ran) is free again.
    setStatusText(kKeywordCount, QString());
    setProjectBoxEnabled(true);
    const bool project = !projectBoxText().isEmpty();
    for (int i : {1, 5})
        m_commands->setItemEnabled(Menu::File, i, true);
    for (int i : {2, 3})
        m_commands->setItemEnabled(Menu::File, i, project);
    m_progressBar->setValue(m_progressBar->minimum());
    m_progressBar->setVisible(false);
    updateUi();
}

void MainWindow::unloadKeywordWindow(QPointer<KeywordWindow>& slot)
{
    KeywordWindow* window = slot;
    if (!window)
        return;
    slot = nullptr;
    window->unload();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        sub->removeEventFilter(this);
        sub->deleteLater();
    } else {
        window->deleteLater();
    }
}

// --- dialogs -------------------------------------------------------------------------------

void MainWindow::openProjectEditor(std::shared_ptr<Project> project, bool isNew,
                                   std::function<void(bool cancelled)> done)
{
    QStringList names;
    if (isNew) {
        for (int i = 0; i < m_leftPanel->projectBox()->count(); ++i)
            names.append(m_leftPanel->projectBox()->itemText(i));
    }
    auto* editor = new ProjectEditor(std::move(project), m_engineTable, names, this);
    ModalDialogs::open(editor, [editor, done = std::move(done)](int) {
        const bool cancelled = editor->cancelled();
        editor->deleteLater();
        done(cancelled);
    });
}

void MainWindow::openPreferences(std::function<void()> done)
{
    auto* dialog = new PreferencesDialog(this);
    ModalDialogs::open(dialog, [dialog, done = std::move(done)](int) {
        dialog->deleteLater();
        done();
    });
}

void MainWindow::openAbout()
{
    AboutDialog::openFor(this);
}

void MainWindow::showEngineDataUpdate(std::function<void()> done)
{
    // The caller loads the engine table when the dialog has closed, whatever came of it.
    auto* dialog = new EngineDataUpdateDialog(this);
    ModalDialogs::open(dialog, [dialog, done = std::move(done)](int) {
        dialog->deleteLater();
        done();
    });
}

// --- project reports ----------------------------------------------------------------------

ProjectReports& MainWindow::projectReports()
{
    // The engine table and the report signature are set where they are made.
    return m_projectReports;
}

void MainWindow::createEngineSummaryReport(const Project& project)
{
    projectReports().createEngineSummaryReport(project);
}

void MainWindow::createKeywordSummaryReport(const Project& project)
{
    projectReports().createKeywordSummaryReport(project);
}

void MainWindow::createRankingDetailsReport(const Project& project)
{
    projectReports().createRankingDetailsReport(project);
}

void MainWindow::createHtmlReportIndex(const QString& projectName)
{
    projectReports().createHtmlReportIndex(projectName);
}

void MainWindow::showSendReport()
{
    // The reports of the displayed project; nothing without one.
    if (!m_project)
        return;
    auto* dialog = new SendReportDialog(*m_project, this);
    ModalDialogs::open(dialog, [dialog](int) { dialog->deleteLater(); });
}

void MainWindow::showOptimizer()
{
    // The one optimizer window, shown without waiting; when it ends unseen it clears the
    // first panel here.
    OptimizerWindow* optimizer = OptimizerWindow::showWindow(this);
    disconnect(optimizer, &OptimizerWindow::mainStatusCleared, this, nullptr);
    connect(optimizer, &OptimizerWindow::mainStatusCleared, this,
            [this] { setStatusText(kDescription, QString()); });
}
