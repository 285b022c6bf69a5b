#pragma once

#include "mainwindow/AutoRunTiming.h"
#include "mainwindow/ClosedWindowWrites.h"
#include "platform/WriteQueue.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class EngineReports;
class EngineTable;
class KeywordWindow;
class KeywordWindowHost;
class Project;
class ProjectReports;
class QWidget;
class ReportMailer;
class StatusBarReportHost;

// The scheduler: on each tick it looks for the next due project in the project list and runs
// its engines one after another in hidden keyword windows; at the end it writes the
// project's reports unattended, moves its next lookup date on and mails the reports. A step
// that fails, or an engine that shows no sign of life for too long, ends the run.
class LookupScheduler : public QObject
{
    Q_OBJECT

public:
    // The hidden keyword windows are children of `window`, report to `host` and write their
    // engine reports through `engineReports`; the project reports are written unattended
    // through `reports` and `reportHost`.
    LookupScheduler(QWidget* window, KeywordWindowHost& host, EngineReports& engineReports,
                    ProjectReports& reports, StatusBarReportHost& reportHost, ReportMailer& mailer);
    ~LookupScheduler() override;

    const AutoRunTiming& timing() const { return m_timing; }
    void setTiming(const AutoRunTiming& timing);
    void setEngineTable(std::shared_ptr<EngineTable> table) { m_engineTable = std::move(table); }
    // The names of the project list, in its order.
    void setProjectSource(std::function<QStringList()> names) { m_projectNames = std::move(names); }
    // Whether a window of the program runs a lookup of this project and engine: the run takes
    // that engine up once the other has ended (and written its files), so that neither writes
    // over what the other has written.
    void setLookupElsewhere(std::function<bool(const QString& project, const QString& engine)> running)
    {
        m_lookupElsewhere = std::move(running);
    }

    // The ticks run while the preferences switch the scheduler on.
    void startTicks() { m_tickTimer.start(); }
    void stopTicks() { m_tickTimer.stop(); }
    bool isTicking() const { return m_tickTimer.isActive(); }

    // A scheduled run is in progress.
    bool isBusy() const { return m_busy; }
    // The place in the project list where the next tick goes on looking.
    int projectIndex() const { return m_projectIndex; }
    // The project the run is on (or the last the ticks looked at) and its hidden window.
    std::shared_ptr<Project> scheduledProject() const { return m_scheduledProject; }
    KeywordWindow* scheduledWindow() const;
    bool scheduledWindowOnline() const;
    // Whether the run's hidden window is looking up this project's engine.
    bool isLookingUp(const QString& project, const QString& engine) const;
    // Whether a run of this project is in progress.
    bool isRunning(const QString& project) const;
    // What the status panel "AutoRun" says of the displayed project and engine; nothing while
    // the ticks are off (the panel keeps saying so) or when the project cannot be read.
    std::optional<QString> stateText(Project* displayed, const QString& engine) const;

    // Ends the run where it stands; the reason goes to the log. The files of what the run
    // finished go to the write queue (KeywordWindow::unload): with queuedWrites they are added
    // there; without, what they could not write goes to the log once they have ended.
    void stop(const QString& reason, QList<platform::QueuedWrite>* queuedWrites = nullptr);
    // The program ends: no tick or step runs any more, and a run in progress is stopped, its
    // files queued and added to queuedWrites with those of a run stopped earlier.
    void shutDown(QList<platform::QueuedWrite>* queuedWrites);
    void unloadScheduledWindow();

    // Called at the start of each scheduled step ("tmrNext", "Scheduler", "AutoBid"); a
    // test makes it throw to see a failing step end the run.
    void setAutoRunFaultForTest(std::function<void(const QString& step)> fault)
    {
        m_fault = std::move(fault);
    }

Q_SIGNALS:
    // The run started or ended, or moved to another engine.
    void stateChanged();
    // An engine of the run has ended: a window showing that engine of that project shows
    // what the run has just written.
    void engineDone(std::shared_ptr<Project> project, const QString& engine);

private:
    void onTick();
    void startProject();
    void storeNextLookup(Project& project);
    void step();
    // The current engine, once no other lookup runs it.
    void lookUpEngineWhenFree();
    void lookUpEngine(const QString& engine);
    void onEngineCompleted(KeywordWindow* window);
    void onNextStep();
    void onWatchdog();
    void endScheduledProject();
    void unloadWindow(KeywordWindow* window, QList<platform::QueuedWrite>* queuedWrites = nullptr);
    void checkpoint(const char* step);

    QWidget* m_window;
    KeywordWindowHost& m_host;
    EngineReports& m_engineReports;
    ProjectReports& m_reports;
    StatusBarReportHost& m_reportHost;
    ReportMailer& m_mailer;
    std::shared_ptr<EngineTable> m_engineTable;
    std::function<QStringList()> m_projectNames;
    std::function<bool(const QString&, const QString&)> m_lookupElsewhere;

    QTimer m_tickTimer;
    QTimer m_nextStepTimer;
    QTimer m_watchdog;
    QTimer m_engineFreeTimer; // looks again whether the other lookup of the engine has ended
    AutoRunTiming m_timing;
    std::function<void(const QString& step)> m_fault;

    std::shared_ptr<Project> m_scheduledProject;
    QPointer<KeywordWindow> m_scheduledWindow;
    int m_projectIndex = 0;
    int m_engineIndex = 0;
    bool m_busy = false;
    // The current hidden window has raised its Completed.
    bool m_engineCompleted = false;
    // Projects (by folded name) whose next lookup date could not be stored, with the day:
    // they are not started again that day.
    QHash<QString, QDate> m_notAgainOn;
    // The files of stopped runs, until they are written.
    ClosedWindowWrites m_stoppedWrites{ClosedWindowWrites::Tell::Log};
};
