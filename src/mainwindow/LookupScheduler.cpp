/*
 * Runs the projects' automatic lookups with nobody watching. A repeating tick walks the project
 * names from a cursor and starts the first due project; each of its engines is then looked up in
 * turn in a hidden KeywordWindow, after waiting while m_lookupElsewhere reports that project and
 * engine busy elsewhere. A single-shot watchdog, restarted on each progress, stops a stalled run;
 * a completed engine moves on through the next-step timer, and after the last one the reports are
 * built, the next lookup date stored and the report mailed. m_busy keeps ticks out while a run
 * lasts, and stop or shutDown unload every hidden window and keep or hand over its pending writes.
 */
#include "mainwindow/LookupScheduler.h"

#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "keywordwindow/EngineReports.h"
#include "keywordwindow/KeywordWindow.h"
#include "mainwindow/ReportMailer.h"
#include "mainwindow/StatusBarReportHost.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "reports/ProjectReports.h"

namespace {

void logError(const QString& label, const std::exception& e)
{
    ErrorLog::write(label + platform::errorMessage(e));
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString duration(int ms)
{
    // Whole minutes show as minutes, anything else as seconds: 120000 gives "2 minutes", 90000
    // gives "90 s" and 1500 gives "1.5 s".
    if (ms % 60000 == 0)
        return QStringLiteral("%1 minutes").arg(ms / 60000);
    return QStringLiteral("%1 s").arg(ms / 1000.0);
}

} // namespace

LookupScheduler::LookupScheduler(QWidget* window, KeywordWindowHost& host, EngineReports& engineReports,
                                 ProjectReports& reports, StatusBarReportHost& reportHost,
                                 ReportMailer& mailer)
    : m_window(window), m_host(host), m_engineReports(engineReports), m_reports(reports),
      m_reportHost(reportHost), m_mailer(mailer)
{
    connect(&m_tickTimer, &QTimer::timeout, this, &LookupScheduler::onTick);
    m_nextStepTimer.setSingleShot(true);
    connect(&m_nextStepTimer, &QTimer::timeout, this, &LookupScheduler::onNextStep);
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &LookupScheduler::onWatchdog);
    m_engineFreeTimer.setSingleShot(true);
    connect(&m_engineFreeTimer, &QTimer::timeout, this, &LookupScheduler::lookUpEngineWhenFree);
    // Applies the timing already held in m_timing to all four timers.
    setTiming(m_timing);
}

LookupScheduler::~LookupScheduler() = default;

void LookupScheduler::setTiming(const AutoRunTiming& timing)
{
    m_timing = timing;
    m_tickTimer.setInterval(timing.tickMs);
    m_nextStepTimer.setInterval(timing.nextStepMs);
    // Waiting for a busy engine retries at the same pace as the step between engines.
    m_engineFreeTimer.setInterval(timing.nextStepMs);
    m_watchdog.setInterval(timing.watchdogMs);
}

KeywordWindow* LookupScheduler::scheduledWindow() const
{
    return m_scheduledWindow;
}

bool LookupScheduler::scheduledWindowOnline() const
{
    return m_scheduledWindow && m_scheduledWindow->isOnline();
}

bool LookupScheduler::isLookingUp(const QString& project, const QString& engine) const
{
    // A window is needed as well as a project, since a tick leaves m_scheduledProject on the last
    // project it examined even when none was due. Names compare without letter case.
    return m_scheduledProject && m_scheduledWindow && sameName(m_scheduledWindow->engineName(), engine) &&
           sameName(m_scheduledProject->name(), project);
}

bool LookupScheduler::isRunning(const QString& project) const
{
    // m_busy is required for the same reason: the project pointer alone can be left by a tick that
    // started nothing.
    return m_busy && m_scheduledProject && sameName(m_scheduledProject->name(), project);
}

std::optional<QString> LookupScheduler::stateText(Project* displayed, const QString& engine) const
{
    if (!displayed || !isTicking())
        return std::nullopt;
    try {
        if (!displayed->schedulerEnabled())
            return QStringLiteral("Auto LookUp is off");
        if (isLookingUp(displayed->name(), engine))
            return QStringLiteral("LookUp is running...");
        // The project is read from its file before its date is used; a failed load is logged and
        // gives no text.
        displayed->load();
        const QDate next = displayed->nextLookup();
        // daysTo(today) below zero means the date is still ahead: tomorrow gives -1 and shows the
        // date. A date of today or earlier, or none, leaves the project waiting in the queue.
        if (next.isValid() && next.daysTo(platform::Clock::today()) < 0)
            return QStringLiteral("Next LookUp: ") + platform::fixedDate(next, QStringLiteral("mm/dd/yyyy"));
        return QStringLiteral("Auto LookUp is in queue");
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmMain_ShowAutoRunState error: "), e);
    }
    return std::nullopt;
}

void LookupScheduler::checkpoint(const char* step)
{
    // Reports each step's name to the fault callback, when one is set.
    if (m_fault)
        m_fault(QString::fromLatin1(step));
}

void LookupScheduler::onTick()
{
    // A tick during a run does nothing, and the cursor stays where it is.
    if (m_busy)
        return;
    try {
        const QStringList names = m_projectNames ? m_projectNames() : QStringList();
        const int count = int(names.size());
        if (count == 0)
            return;
        // The cursor wraps only at the start of a tick, after the list shrank or the previous tick
        // reached its end.
        if (m_projectIndex > count - 1)
            m_projectIndex = 0;
        const QDate today = platform::Clock::today();
        // One tick walks from the cursor to the end of the list and stops at the first due
        // project: with three names and the cursor at 1, it checks names 1 and 2 and, neither
        // being due, leaves the cursor at 3, which the next tick wraps to 0.
        for (;;) {
            auto project = std::make_shared<Project>();
            project->setName(names.at(m_projectIndex));
            m_scheduledProject = project;
            // The cursor moves on first, so that a project whose file cannot be read is
            // passed over and does not hold up the projects after it.
            ++m_projectIndex;
            bool due = false;
            try {
                project->load();
                // Due means scheduling on, a valid next date of today or earlier, and no bar for
                // today in m_notAgainOn, whose keys are case-folded names.
                due = project->schedulerEnabled() && project->nextLookup().isValid() &&
                      project->nextLookup().daysTo(today) >= 0 &&
                      m_notAgainOn.value(project->name().toCaseFolded()) != today;
            } catch (const std::exception& e) {
                logError(QStringLiteral("tmrScheduler_Timer: "), e);
            }
            if (due) {
                startProject();
                return;
            }
            if (m_projectIndex > count - 1)
                return;
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("tmrScheduler_Timer: "), e);
    }
}

void LookupScheduler::startProject()
{
    // Busy before anything else: no tick may start a second run meanwhile.
    m_busy = true;
    // Engines are counted from 1: step raises the index before using it.
    m_engineIndex = 0;
    // Stored before the first engine, so a run stopped midway leaves the project not due until its
    // new date.
    storeNextLookup(*m_scheduledProject);
    step();
}

void LookupScheduler::storeNextLookup(Project& project)
{
    bool stored = false;
    try {
        stored = project.setNextLookupFrom(platform::Clock::today());
    } catch (const std::exception& e) {
        logError(QStringLiteral("clsAccount_SetNextLoopUpDate error: "), e);
    }
    if (stored)
        return;
    // Its date stays due: without this the project would start again on the next tick.
    m_notAgainOn.insert(project.name().toCaseFolded(), platform::Clock::today());
    ErrorLog::write(QStringLiteral("StartAutoRun: the next lookup date of '") + project.name() +
                    QStringLiteral("' was not stored; the project runs again tomorrow at the earliest"));
}

void LookupScheduler::step()
{
    if (!m_scheduledProject)
        return;
    try {
        checkpoint("Scheduler");
        ++m_engineIndex;
        const std::optional<QStringList>& engines = m_scheduledProject->engines();
        const int count = engines ? int(engines->size()) : 0;
        // With three engines, indexes 1 to 3 look up an engine and 4 ends the project; a project
        // without an engine list ends at once and still gets its reports.
        if (m_engineIndex > count) {
            endScheduledProject();
            return;
        }
        m_busy = true;
        lookUpEngineWhenFree();
    } catch (const std::exception& e) {
        logError(QStringLiteral("Scheduler_Error: "), e);
        stop(QStringLiteral("a step failed"));
    }
}

void LookupScheduler::lookUpEngineWhenFree()
{
    // A retry from m_engineFreeTimer after a stop or a finished run finds nothing to do.
    if (!m_busy || !m_scheduledProject)
        return;
    const std::optional<QStringList>& engines = m_scheduledProject->engines();
    if (!engines || m_engineIndex < 1 || m_engineIndex > engines->size())
        return;
    const QString engine = engines->at(m_engineIndex - 1);
    // No watchdog meanwhile: the other lookup keeps its own time.
    if (m_lookupElsewhere && m_lookupElsewhere(m_scheduledProject->name(), engine)) {
        // Single-shot: the same engine is tried again after nextStepMs, for as long as it stays
        // busy elsewhere.
        m_engineFreeTimer.start();
        return;
    }
    lookUpEngine(engine);
}

void LookupScheduler::lookUpEngine(const QString& engine)
{
    try {
        ErrorLog::write(QStringLiteral("AutoBid...sEngine=") + engine);
        checkpoint("AutoBid");
        startup::newLookupFlag = true;
        // A child that is never shown: it stays out of the client area.
        auto* window = new KeywordWindow(m_window);
        window->hide();
        window->setObjectName(QStringLiteral("scheduledKeywordWindow"));
        window->setHost(&m_host);
        window->setReports(&m_engineReports);
        window->setUnattended(true);
        window->setEngineTable(m_engineTable);
        window->setProject(m_scheduledProject);
        window->setEngineName(engine);
        connect(window, &KeywordWindow::completed, this, [this, window] { onEngineCompleted(window); });
        // Each progress restarts the watchdog, so it fires only after watchdogMs without progress,
        // counted from the start or the last progress.
        connect(window, &KeywordWindow::lookupProgressed, this, [this, window] {
            if (window == m_scheduledWindow && !m_engineCompleted)
                m_watchdog.start();
        });
        // Set before load, since the signal handlers accept only the window held here;
        // stateChanged then tells listeners the engine is taken.
        m_scheduledWindow = window;
        m_engineCompleted = false;
        Q_EMIT stateChanged();
        window->load();
        // The window loads at once but its lookup starts only after startDelayMs, through its own
        // start timer.
        QTimer* start = window->lookupStartTimer();
        start->setInterval(m_timing.startDelayMs);
        start->start();
        m_watchdog.start();
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmMain_AutoBid error:  "), e);
        stop(QStringLiteral("a step failed"));
    }
}

void LookupScheduler::onEngineCompleted(KeywordWindow* window)
{
    // A window that is no longer the run's, or a second Completed, moves nothing on.
    if (window != m_scheduledWindow || m_engineCompleted)
        return;
    m_engineCompleted = true;
    m_watchdog.stop();
    // Moving on waits nextStepMs, so the window is unloaded only after its completed signal has
    // been handled.
    m_nextStepTimer.start();
}

void LookupScheduler::onNextStep()
{
    m_nextStepTimer.stop();
    if (!m_busy)
        return;
    try {
        checkpoint("tmrNext");
        if (m_scheduledProject && m_scheduledWindow)
            Q_EMIT engineDone(m_scheduledProject, m_scheduledWindow->engineName());
        unloadScheduledWindow();
        // The engine is free again, whether the next one starts at once or waits.
        Q_EMIT stateChanged();
        step();
    } catch (const std::exception& e) {
        logError(QStringLiteral("tmrNext_Timer error: "), e);
        stop(QStringLiteral("a step failed"));
    }
}

void LookupScheduler::onWatchdog()
{
    // With watchdogMs at 300000 the run stops as "no progress for 5 minutes".
    if (m_busy)
        stop(QStringLiteral("no progress for ") + duration(m_timing.watchdogMs));
}

void LookupScheduler::endScheduledProject()
{
    // The run's own reference: nothing that runs meanwhile can swap the project under it.
    const std::shared_ptr<Project> project = m_scheduledProject;
    m_nextStepTimer.stop();
    m_watchdog.stop();
    if (project) {
        try {
            // Nobody is watching: failures are logged, no box waits for a click.
            m_reportHost.setUnattended(true);
            m_reports.createEngineSummaryReport(*project);
            m_reports.createKeywordSummaryReport(*project);
            m_reports.createRankingDetailsReport(*project);
            m_reports.createHtmlReportIndex(project->name());
            // The next date counts from the day the run ended.
            storeNextLookup(*project);
            if (project->sendReport())
                m_mailer.send(*project);
        } catch (const std::exception& e) {
            logError(QStringLiteral("frmMain_ClearAutoBidAcct error: "), e);
        }
        // Reset outside the try, so a failed report does not leave the report host unattended.
        m_reportHost.setUnattended(false);
    }
    // Cleared only when it is still the run's project.
    if (m_scheduledProject == project)
        m_scheduledProject.reset();
    m_busy = false;
    Q_EMIT stateChanged();
}

void LookupScheduler::stop(const QString& reason, QList<platform::QueuedWrite>* queuedWrites)
{
    m_nextStepTimer.stop();
    m_engineFreeTimer.stop();
    m_watchdog.stop();
    const QString project = m_scheduledProject ? m_scheduledProject->name() : QString();
    const QString engine = m_scheduledWindow ? m_scheduledWindow->engineName() : QString();
    // Every hidden window goes, also one a failed step left behind. Their files are written
    // away from the window, as the run's pages were.
    QList<platform::QueuedWrite> writes;
    const QList<KeywordWindow*> windows = m_window->findChildren<KeywordWindow*>(Qt::FindDirectChildrenOnly);
    for (KeywordWindow* window : windows) {
        // Only hidden lookup windows go; a window marked attended is left alone.
        if (!window->isUnattended())
            continue;
        // Disconnected before unloading, so a completed or progress signal from a dying window
        // reaches no handler of this run.
        disconnect(window, nullptr, this, nullptr);
        unloadWindow(window, &writes);
    }
    // A caller's list takes the writes; otherwise m_stoppedWrites keeps them under the stopped
    // project and engine names.
    if (queuedWrites)
        *queuedWrites += writes;
    else
        m_stoppedWrites.keep(project, engine, writes);
    m_scheduledWindow = nullptr;
    m_engineCompleted = false;
    m_scheduledProject.reset();
    m_busy = false;
    ErrorLog::write(QStringLiteral("StopAutoRun: project '") + project + QStringLiteral("', engine '") +
                    engine + QStringLiteral("': ") + reason);
    Q_EMIT stateChanged();
}

void LookupScheduler::shutDown(QList<platform::QueuedWrite>* queuedWrites)
{
    m_tickTimer.stop();
    m_nextStepTimer.stop();
    m_engineFreeTimer.stop();
    m_watchdog.stop();
    // queuedWrites must point to a list: writes kept from earlier stops go first, then stop adds
    // those of windows still open.
    m_stoppedWrites.handOver(*queuedWrites);
    // stop runs only when a run is busy or a hidden window is still held.
    if (m_busy || m_scheduledWindow)
        stop(QStringLiteral("the program closes"), queuedWrites);
}

void LookupScheduler::unloadScheduledWindow()
{
    KeywordWindow* window = m_scheduledWindow;
    // Cleared before unloading, so any signal the window raises while unloading fails the
    // handlers' check against m_scheduledWindow.
    m_scheduledWindow = nullptr;
    unloadWindow(window);
}

void LookupScheduler::unloadWindow(KeywordWindow* window, QList<platform::QueuedWrite>* queuedWrites)
{
    if (!window)
        return;
    window->unload(queuedWrites);
    // Deletion waits for the event loop, after the current signal or timer handler has returned.
    window->deleteLater();
}
