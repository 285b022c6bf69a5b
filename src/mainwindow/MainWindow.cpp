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
#include "mainwindow/AppIcon.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/SavedWindowPosition.h"
#include "mainwindow/ScreenFit.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/NumberRules.h"
#include "platform/TextRules.h"
#include "platform/UiServices.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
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

    m_commands = new CommandActions(this);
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
    m_status = new StatusPanels(statusBar());
    connectCommands();
    connectLeftPanel();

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

void MainWindow::connectLeftPanel()
{
    QComboBox* box = m_leftPanel->projectBox();
    connect(box, &QComboBox::activated, this, [this](int) { projectBoxClick(); });
    connect(m_leftPanel, &LeftPanel::projectBoxDoubleClicked, this, [this] {
        if (m_leftPanel->projectBox()->count() > 0)
            editProject();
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
            newProject([this] { finishLoad(); });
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
        editProject();
}

void MainWindow::goToEngine()
{
    if (m_engineName.isEmpty())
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

void MainWindow::updateUi()
{
    if (hasKeywordWindow())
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
    m_commands->setEnabled(Command::NewProject, true);
    m_commands->setEnabled(Command::UpdateEngineData, true);
    m_commands->setEnabled(Command::EditProject, project);
    m_commands->setEnabled(Command::DeleteProject, project);
    setProgressValue(progressMinimum());
    setProgressVisible(false);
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
