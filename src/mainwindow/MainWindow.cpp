#include "mainwindow/MainWindow.h"

#include "foundation/DealerSettings.h"
#include "foundation/ErrorLog.h"
#include "foundation/Preferences.h"
#include "foundation/Project.h"
#include "foundation/ProjectList.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "foundation/TextList.h"
#include "foundation/WindowPlacement.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/AppIcon.h"
#include "mainwindow/DomainListEditor.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/PreferencesDialog.h"
#include "mainwindow/ProjectEditor.h"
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
#include <QMouseEvent>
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

QString nodeKey(const QTreeWidgetItem* node)
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

bool isRightPress(const QEvent* event)
{
    const QEvent::Type type = event->type();
    return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
}

void logError(const QString& label, const platform::AppError& e)
{
    ErrorLog::write(label + e.description());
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
    connectCommands();

    m_trayTimer.setInterval(100);
    connect(&m_trayTimer, &QTimer::timeout, this, &MainWindow::onTrayTimer);
    connect(&m_schedulerTimer, &QTimer::timeout, this, &MainWindow::onSchedulerTick);
    m_nextTimer.setSingleShot(true);
    connect(&m_nextTimer, &QTimer::timeout, this, &MainWindow::onNextTick);
    m_autoRunWatchdog.setSingleShot(true);
    connect(&m_autoRunWatchdog, &QTimer::timeout, this, &MainWindow::onAutoRunWatchdog);
    setAutoRunTiming(m_autoRunTiming);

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

    QComboBox* box = m_leftPanel->projectBox();
    connect(box, &QComboBox::activated, this, [this](int) { projectBoxClick(); });
    connect(m_leftPanel, &LeftPanel::projectBoxDoubleClicked, this, [this] {
        if (m_leftPanel->projectBox()->count() > 0)
            fileItemClick(2);
    });
    QTreeWidget* tree = m_leftPanel->engineTree();
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!m_settingNode && current)
            nodeClick(current);
    });
    // A click on the engine that is still selected brings back the keyword window closed on it.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        if (!m_settingNode && node && node == m_curNode && node->parent() && !hasKeywordWindow()) {
            menuBid();
            updateUi();
        }
    });
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &MainWindow::onEngineTreeMenu);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &MainWindow::onEngineTreeDoubleClick);
    QTreeWidget* list = m_leftPanel->addressList();
    connect(list, &QTreeWidget::customContextMenuRequested, this, &MainWindow::onAddressListMenu);
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { openSelectedAddress(true); });
    connect(m_leftPanel, &LeftPanel::arrowClicked, this, &MainWindow::onArrowClicked);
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
    } else if (event->type() == QEvent::Close && m_menuBid && watched == m_menuBid->parentWidget()) {
        // The walk's lookup goes with its window: a later lookup must not take the walk up.
        endAllEngines();
        unloadKeywordWindow(m_menuBid);
        keywordWindowClosed();
    } else if (watched == m_leftPanel->engineTree()->viewport() && isRightPress(event)) {
        // A right click opens the menu of the selected engine node: it neither selects
        // the node under the mouse nor switches the keyword window.
        return true;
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
        selectProject(0);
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
}

void MainWindow::applySchedulerSetting(bool fromConfiguration)
{
    Preferences prefs;
    prefs.load();
    if (prefs.schedulerEnabled()) {
        m_schedulerTimer.start();
        if (!fromConfiguration) {
            setStatusText(kAutoRun, QStringLiteral("Scheduler On"));
        } else if (panelText(kAutoRun).compare(QStringLiteral("Scheduler off"), Qt::CaseInsensitive) == 0) {
            setStatusText(kAutoRun, QStringLiteral("Scheduler On"));
            showAutoRunState();
        }
    } else {
        m_schedulerTimer.stop();
        setStatusText(kAutoRun, QStringLiteral("Scheduler off"));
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
        stopAutoRun(QStringLiteral("the program closes"));
    }
    unload();
    event->accept();
}

void MainWindow::unload()
{
    m_unloaded = true;
    m_trayTimer.stop();
    m_schedulerTimer.stop();
    m_nextTimer.stop();
    m_autoRunWatchdog.stop();
    if (m_autoRunBusy || m_autoBid)
        stopAutoRun(QStringLiteral("the program closes"));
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
        m_curNode = nullptr;
        unloadTrayWindow();
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_unLoad_error: "), e);
    }
    Q_EMIT unloaded();
}

// --- layout -------------------------------------------------------------------------------

void MainWindow::onArrowClicked()
{
    const bool collapsed = !m_leftPanel->isCollapsed();
    m_leftPanel->showArrowFor(collapsed);
    m_leftPanel->setCollapsed(collapsed);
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

void MainWindow::selectProject(int index)
{
    QComboBox* box = m_leftPanel->projectBox();
    box->setCurrentIndex(index);
    projectBoxClick();
}

void MainWindow::projectBoxClick()
{
    try {
        auto project = std::make_shared<Project>();
        project->setName(projectBoxText());
        m_project = project;
        project->load();
        project->fillAddressView(*m_leftPanel);
        populateEngine();
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_cboAccount_Click error: "), e);
    }
}

void MainWindow::clearEngineTree()
{
    m_settingNode = true;
    m_leftPanel->engineTree()->clear();
    m_settingNode = false;
    m_curNode = nullptr;
}

void MainWindow::populateEngine()
{
    try {
        clearEngineTree();
        if (!m_project || !m_project->engines() || m_project->engines()->isEmpty())
            return;
        const std::optional<QStringList> names =
            m_engineTable ? m_engineTable->marketEngineNames() : std::optional<QStringList>();
        if (!names)
            return;
        QTreeWidget* tree = m_leftPanel->engineTree();
        QHash<QString, QTreeWidgetItem*> markets; // by folded market name
        QSet<QString> engines;                    // folded names of engines given a node
        for (const QString& text : *names) {
            const QStringList parts = text.trimmed().split(u'|');
            if (parts.size() < 2)
                break;
            const QString& market = parts[0];
            const QString& engine = parts[1];
            // An engine listed in several markets gets one node, under the first of them.
            if (!TextList::containsTrimmed(*m_project->engines(), engine) ||
                engines.contains(engine.toCaseFolded()))
                continue;
            QTreeWidgetItem* marketNode = markets.value(market.toCaseFolded());
            if (!marketNode) {
                marketNode = new QTreeWidgetItem(tree, {market});
                marketNode->setData(0, Qt::UserRole, market + QStringLiteral("Root"));
                marketNode->setIcon(0, LeftPanel::icon(QStringLiteral("Market")));
                marketNode->setExpanded(true);
                markets.insert(market.toCaseFolded(), marketNode);
            }
            auto* engineNode = new QTreeWidgetItem(marketNode, {engine});
            engineNode->setData(0, Qt::UserRole, engine + QStringLiteral("Engine"));
            engineNode->setIcon(0, LeftPanel::icon(QStringLiteral("ProjectFolder")));
            engines.insert(engine.toCaseFolded());
        }
        QTreeWidgetItem* first = tree->topLevelItem(0);
        if (!first)
            throw platform::AppError(platform::err::ObjectNotSet);
        if (first->childCount() > 0)
            first = first->child(0);
        selectNode(first);
        m_curNode = nullptr;
        nodeClick(first);
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_PopulateEngine error: "), e);
    }
}

void MainWindow::selectNode(QTreeWidgetItem* node)
{
    m_settingNode = true;
    m_leftPanel->engineTree()->setCurrentItem(node);
    m_settingNode = false;
}

void MainWindow::nodeClick(QTreeWidgetItem* node)
{
    try {
        if (keywordWindowOnline()) {
            // The displayed engine never changes while its lookup runs.
            selectNode(m_curNode);
            return;
        }
        if (m_curNode && nodeKey(m_curNode).compare(nodeKey(node), Qt::CaseInsensitive) == 0)
            return;
        m_curNode = node;
        selectNode(node);
        if (node->parent()) {
            m_engineName = node->text(0);
            showAutoRunState();
            menuBid();
            updateUi();
        } else {
            m_engineName.clear();
            updateUi();
        }
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_tvwAccount_NodeClick error: "), e);
    }
}

void MainWindow::menuBid()
{
    try {
        if (m_leftPanel->projectBox()->count() == 0 || projectBoxText().isEmpty())
            return;
        if (!m_menuBid) {
            auto* window = new KeywordWindow;
            window->setHost(this);
            window->setReports(&m_engineReports);
            window->setEngineTable(m_engineTable);
            window->setProject(m_project);
            window->setEngineName(m_engineName);
            connect(window, &KeywordWindow::completed, this, &MainWindow::onMenuBidCompleted);
            QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
            sub->setWindowIcon(appicon::icon());
            // Closing the child unloads it first, so that a running lookup stops and the
            // column order is kept.
            sub->installEventFilter(this);
            m_menuBid = window;
            window->load();
            sub->showMaximized();
            return;
        }
        if (m_menuBid->projectName().compare(projectBoxText(), Qt::CaseInsensitive) == 0 &&
            m_menuBid->engineName().compare(m_engineName, Qt::CaseInsensitive) == 0) {
            m_menuBid->setProject(m_project);
            m_menuBid->highlightResultUrls();
            return;
        }
        if (!m_menuBid->isOnline()) {
            m_menuBid->setEngineTable(m_engineTable);
            m_menuBid->setProject(m_project);
            m_menuBid->setEngineName(m_engineName);
            m_menuBid->resetForm();
        }
    } catch (const platform::AppError& e) {
        logError(QStringLiteral("frmMain_MenuBid error:  "), e);
    }
}

void MainWindow::onEngineTreeMenu(const QPoint& pos)
{
    QTreeWidget* tree = m_leftPanel->engineTree();
    QTreeWidgetItem* node = tree->currentItem();
    if (node && node->parent())
        m_commands->enginePageMenu()->popup(tree->viewport()->mapToGlobal(pos));
}

void MainWindow::onEngineTreeDoubleClick()
{
    QTreeWidgetItem* node = m_leftPanel->engineTree()->currentItem();
    if (node && nodeKey(node).contains(QStringLiteral("Child"), Qt::CaseInsensitive))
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

void MainWindow::onAddressListMenu(const QPoint& pos)
{
    QTreeWidget* list = m_leftPanel->addressList();
    m_commands->addressMenu()->popup(list->viewport()->mapToGlobal(pos));
}

void MainWindow::openSelectedAddress(bool busyPointer)
{
    QTreeWidget* list = m_leftPanel->addressList();
    QTreeWidgetItem* item = list->currentItem();
    if (list->topLevelItemCount() == 0 || !item)
        return;
    if (busyPointer)
        platform::setBusyCursor(true);
    QString url = item->text(0);
    if (!url.contains(QStringLiteral("http"), Qt::CaseInsensitive))
        url.prepend(QStringLiteral("http://"));
    platform::openWebAddress(url);
    if (busyPointer)
        platform::setBusyCursor(false);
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
        QTreeWidgetItem* selected = m_leftPanel->addressList()->currentItem();
        if (!selected)
            return;
        const QString address = selected->text(0).trimmed();
        if (!m_menuBid)
            return;
        // No yield per row: a keyword window retargeted meanwhile would empty the list
        // under the walk.
        QTreeWidget* results = m_menuBid->resultList();
        for (int i = 0; i < results->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = results->topLevelItem(i);
            const QString url = row->text(2);
            if (url.trimmed().contains(address, Qt::CaseInsensitive) ||
                address.contains(url, Qt::CaseInsensitive))
                row->setSelected(true);
        }
        results->viewport()->update();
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
                selectProject(box->count() - 1);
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
                    populateEngine();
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
        if (m_autoRunBusy && m_autoProject && m_autoProject->name().compare(name, Qt::CaseInsensitive) == 0)
            stopAutoRun(QStringLiteral("the project was deleted"));
        const int index = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->removeItem(index);
        if (box->count() == 0) {
            unloadKeywordWindows();
            m_leftPanel->clearItems();
            clearEngineTree();
            m_project.reset();
            m_engineName.clear();
        } else {
            selectProject(0);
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
    return m_menuBid;
}

bool MainWindow::hasKeywordWindow() const
{
    return !m_menuBid.isNull();
}

bool MainWindow::keywordWindowOnline() const
{
    return m_menuBid && m_menuBid->isOnline();
}

bool MainWindow::scheduledWindowOnline() const
{
    return m_autoBid && m_autoBid->isOnline();
}

void MainWindow::forwardKeywords(int index)
{
    if (m_menuBid)
        m_menuBid->keywordsMenuItemClicked(index);
}

void MainWindow::forwardShow(int index)
{
    if (m_menuBid)
        m_menuBid->showMenuItemClicked(index);
}

void MainWindow::forwardRun(int index)
{
    if (m_menuBid)
        m_menuBid->runMenuItemClicked(index);
}

void MainWindow::forwardReport(int index)
{
    if (m_menuBid)
        m_menuBid->reportMenuItemClicked(index);
}

void MainWindow::unloadKeywordWindows()
{
    endAllEngines();
    unloadKeywordWindow(m_autoBid);
    unloadKeywordWindow(m_menuBid);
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
    m_projectReports.setEngineTable(m_engineTable);
    m_projectReports.setSignature(m_reporter);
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
