#pragma once

#include "foundation/MainWindowHost.h"
#include "foundation/ProjectBox.h"
#include "foundation/ReportSignature.h"
#include "keywordwindow/EngineReports.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "mainwindow/AutoRunTiming.h"
#include "mainwindow/CommandActions.h"
#include "mainwindow/KeywordWindowArea.h"
#include "mainwindow/StatusBarReportHost.h"
#include "mainwindow/StatusPanels.h"
#include "mainwindow/TrayHost.h"
#include "platform/WriteQueue.h"
#include "reports/ProjectReports.h"

#include <QHash>
#include <QMainWindow>
#include <QProgressBar>
#include <QTimer>
#include <functional>
#include <memory>

class AllEnginesRun;
class EngineTable;
class KeywordWindow;
class LeftPanel;
class LookupScheduler;
class ProjectNavigator;
class Project;
class ProjectList;
class QLabel;
class QMdiArea;
class QSplitter;
class ReportMailer;
class SmtpSender;
class TrayIcon;

// The program's main window: the project box, engine tree and tracked-address list on the
// left, the keyword windows in the client area, the menus, toolbar and status bar. It is
// the application object's host: the start-up hands it the project list and loads it.
class MainWindow : public QMainWindow, public MainWindowHost, public KeywordWindowHost, public TrayHost
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // MainWindowHost
    void create(ProjectList* app) override;
    void load() override;
    ProjectBox& projectBox() override;

    // KeywordWindowHost
    QString projectBoxText() const override;
    void setProjectBoxEnabled(bool enabled) override;
    void setCommandEnabled(Command command, bool enabled) override
    {
        m_commands->setEnabled(command, enabled);
    }
    void setCommandChecked(Command command, bool checked) override;
    void setStatusText(const QString& key, const QString& text) override { m_status->setText(key, text); }
    void setStatusVisible(const QString& key, bool visible) override { m_status->setVisible(key, visible); }
    void setProgressRange(int minimum, int maximum) override { progressBar()->setRange(minimum, maximum); }
    int progressMinimum() const override { return progressBar()->minimum(); }
    int progressMaximum() const override { return progressBar()->maximum(); }
    int progressValue() const override { return progressBar()->value(); }
    void setProgressValue(int value) override { progressBar()->setValue(value); }
    void setProgressVisible(bool visible) override { progressBar()->setVisible(visible); }
    void popUpKeywordsMenu(const QPoint& globalPosition) override;
    bool isScheduledRunOn(const QString& project, const QString& engine) const override;

    // TrayHost
    QWidget* trayWindow() override { return this; }
    void showAbout() override;
    void requestExit() override;

    // The desktop session ends (log-out, shut-down, a termination signal): the program
    // closes as Exit does after "Yes", without asking, also while a box is open (it closes
    // with its default answer). No box opens from then on: Error.log names what could not
    // be written.
    void endSession();

    // Parts, for the keyword window and for tests.
    CommandActions* commands() const { return m_commands; }
    LeftPanel* leftPanel() const { return m_leftPanel; }
    QMdiArea* mdiArea() const { return m_keywordArea->mdiArea(); }
    QSplitter* splitter() const { return m_splitter; }
    QProgressBar* progressBar() const { return m_status->progressBar(); }
    QLabel* statusPanel(const QString& key) const { return m_status->panel(key); }
    QString panelText(const QString& key) const { return m_status->text(key); }
    // The visible keyword window, once an engine was chosen.
    KeywordWindow* keywordWindow() const { return m_keywordArea->window(); }
    TrayIcon* trayIcon() const { return m_tray; }

    std::shared_ptr<Project> displayedProject() const { return m_project; }
    std::shared_ptr<EngineTable> engineTable() const { return m_engineTable; }
    const ReportSignature& reporter() const { return m_reporter; }
    QString engineName() const { return m_engineName; }
    QString helpFile() const { return m_helpFile; }
    // Whether the displayed project's reports were made by the all-engines run just ended.
    bool reportsFresh() const { return m_project && m_reportsFreshFor.lock() == m_project; }
    // The LookUp menu's run over all engines, and the scheduler.
    AllEnginesRun* allEnginesRun() const { return m_allEnginesRun.get(); }
    LookupScheduler* scheduler() const { return m_scheduler.get(); }
    bool isTrayLoaded() const;
    // A later start of the program asked for this copy: the window comes back from the tray
    // or the task bar and to the front, or the dialog open over it does.
    void bringForward();

    // Rebuilds the report signature from the settings and the dealer values.
    void setReporter();
    // Restores the stored position and address-box state.
    void restorePosition();
    // Tests that the tray hiding uses.
    int trayTimerInterval() const { return m_trayTimer.interval(); }

    // The pace of the all-engines run and the scheduler; set before load.
    const AutoRunTiming& autoRunTiming() const;
    void setAutoRunTiming(const AutoRunTiming& timing);
    // The sender of the latest report mail; null before the first and once it has ended.
    SmtpSender* reportMailSender() const;

Q_SIGNALS:
    // Exit was confirmed, or the session ends: the program ends once its files are written.
    void closing();
    // The window has unloaded and what it queued is written: the program ends.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ComboProjectBox;

    // Connects every command's action to what it does (MainWindowCommands.cpp).
    void connectCommands();
    void watchMouseMoves(QWidget* widget);
    double twipsPerPixel() const;
    void centre();

    // Load, in two halves around the first run's engine-data download.
    void loadEngines();
    void loadFailed(const QString& errorText);
    // The last load steps: show the window, load the tray window, close the splash.
    void finishLoad();
    void loadTrayWindow();
    void unloadTrayWindow();
    // Exit and the unload (MainWindowExit.cpp).
    // Exit's questions; false when the program is to go on.
    bool exitConfirmed();
    // Stops every lookup, hands what they finished to the write queue and keeps the
    // window's state; the program ends once those files are written (finishUnload).
    void unload();
    void finishUnload(const QList<platform::QueuedWrite>& queuedWrites);
    void onTrayTimer();
    bool trayShown() const;

    // Left panel: what the user picks there is shown in the visible keyword window.
    void connectLeftPanel();
    void showUrlPosition();
    void openSelectedAddress(bool busyPointer);
    // The engine page pop-up's command: opens the displayed engine's page.
    void goToEngine();

    // Commands (MainWindowCommands.cpp).
    // The new-project command; then runs once the editor has closed.
    void newProject(std::function<void()> then = {});
    void editProject();
    void deleteProject();
    void updateEngineData();
    void showConfiguration();
    // Shows all keywords or the optimized ones in the visible keyword window, once.
    void showKeywords(bool all);
    // Whether a project is there to look up; tells the user when not.
    bool projectChosenForLookUp();
    void lookUpKeywords(void (KeywordWindow::*lookUp)());
    void stopLookup();
    // The project reports, then the visible keyword window's report (HTML Format's index page
    // not when the box of the reports has said it could not be written).
    void engineReport(void (KeywordWindow::*report)(), bool withIndexPage);
    void showHelpContents();
    void updateUi();
    void applySchedulerSetting(bool fromConfiguration);

    // The visible keyword window, opened on the displayed project's engine or turned to it.
    void openKeywordWindow();
    bool scheduledWindowOnline() const;
    void unloadKeywordWindows(QList<platform::QueuedWrite>* queuedWrites = nullptr);
    // The user has closed the visible keyword window.
    void keywordWindowClosed();

    // Dialogs of the File and Help menus.
    void openProjectEditor(std::shared_ptr<Project> project, bool isNew,
                           std::function<void(bool cancelled)> done);
    void openPreferences(std::function<void()> done);
    void openAbout();

    // The all-engines run and the scheduler.
    void connectAutoRuns();
    void startAllEngines();
    void stopAllEngines();
    // The status panel "AutoRun": the scheduler's word on the displayed project.
    void showAutoRunState();
    // The scheduled run has ended an engine: the visible window, if it shows that engine of
    // that project, shows what the run has just written.
    void showScheduledResults(const std::shared_ptr<Project>& project, const QString& engine);

    // The report mail, the engine-data download and the page optimizer.
    void showSendReport();
    void showOptimizer();
    void showEngineDataUpdate(std::function<void()> done);

    std::unique_ptr<ProjectList> m_app;
    std::unique_ptr<ComboProjectBox> m_projectBoxAdapter;
    std::shared_ptr<EngineTable> m_engineTable;
    std::shared_ptr<Project> m_project;
    ReportSignature m_reporter;

    CommandActions* m_commands = nullptr;
    StatusPanels* m_status = nullptr;
    QSplitter* m_splitter = nullptr;
    LeftPanel* m_leftPanel = nullptr;
    KeywordWindowArea* m_keywordArea = nullptr;
    TrayIcon* m_tray = nullptr;

    QTimer m_trayTimer;

    QString m_engineName;
    QString m_helpFile;
    bool m_unloaded = false;
    bool m_unloadFinished = false;
    // The project (as loaded for that run) whose reports the last all-engines run made.
    std::weak_ptr<Project> m_reportsFreshFor;

    // The project reports write through the status and progress bars, with the engine table
    // and the report signature; every keyword window writes its engine reports through
    // m_engineReports.
    StatusBarReportHost m_reportHost{*this};
    ProjectReports m_projectReports{nullptr, m_reportHost};
    EngineReports m_engineReports{this};
    std::unique_ptr<ProjectNavigator> m_navigator;
    // Gone before the reports they write with.
    std::unique_ptr<ReportMailer> m_reportMailer;
    std::unique_ptr<AllEnginesRun> m_allEnginesRun;
    std::unique_ptr<LookupScheduler> m_scheduler;
};
