// The main window's runs over all engines of a project: the all-engines run of the LookUp
// menu in the visible keyword window, and the scheduler, which runs a due project's
// engines one after another in hidden keyword windows and mails the reports at the end.

#include "foundation/ErrorLog.h"
#include "foundation/Preferences.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordWindow.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/MainWindow.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"
#include "reports/ReportMail.h"
#include "reports/SmtpSender.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {

const QString kAutoRun = QStringLiteral("AutoRun");

QString describe(const std::exception& e)
{
    if (const auto* appError = dynamic_cast<const platform::AppError*>(&e))
        return appError->description();
    return QString::fromLocal8Bit(e.what());
}

void logError(const QString& label, const std::exception& e)
{
    ErrorLog::write(label + describe(e));
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The tree's nodes in tree order: each market followed by its engines.
QList<QTreeWidgetItem*> treeNodes(const QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* market = tree->topLevelItem(i);
        nodes.append(market);
        for (int j = 0; j < market->childCount(); ++j)
            nodes.append(market->child(j));
    }
    return nodes;
}

QString duration(int ms)
{
    if (ms % 60000 == 0)
        return QStringLiteral("%1 minutes").arg(ms / 60000);
    return QStringLiteral("%1 s").arg(ms / 1000.0);
}

} // namespace

void MainWindow::setAutoRunTiming(const AutoRunTiming& timing)
{
    m_autoRunTiming = timing;
    m_schedulerTimer.setInterval(timing.tickMs);
    m_nextTimer.setInterval(timing.nextStepMs);
    m_autoRunWatchdog.setInterval(timing.watchdogMs);
}

KeywordWindow* MainWindow::scheduledWindow() const
{
    return m_autoBid;
}

void MainWindow::autoRunCheckpoint(const char* step)
{
    if (m_autoRunFault)
        m_autoRunFault(QString::fromLatin1(step));
}

// --- the all-engines run --------------------------------------------------------------------

void MainWindow::startAllEngines()
{
    startup::newLookupFlag = true;
    m_reportsFreshFor.reset();
    m_allEngineNode = 0;
    m_allEngines = true;
    // A Stop of an earlier lookup must not end this walk at its first engine.
    m_stopAll = false;
    m_allEnginesProject = m_project;
    m_walkFailures.clear();
    m_walkUnlisted = 0;
    m_walkNote.clear();
    lookupAllKeywordForAllEngine();
}

void MainWindow::stopAllEngines()
{
    m_stopAll = true;
    // Stop ends the walk outright: no later Completed takes it up again.
    endAllEngines(false);
}

void MainWindow::gatherWalkFailures()
{
    if (!m_menuBid)
        return;
    int unlisted = 0;
    QString note;
    m_walkFailures += m_menuBid->takeHeldSaveFailures(&unlisted, &note);
    m_walkUnlisted += unlisted;
    if (!note.isEmpty())
        m_walkNote = note;
}

void MainWindow::endAllEngines(bool tellNow)
{
    if (!m_allEngines)
        return;
    m_allEngines = false;
    m_allEnginesProject.reset();
    if (m_menuBid) {
        m_menuBid->lookupStartTimer()->stop();
        gatherWalkFailures();
        m_menuBid->setHoldSaveFailures(false);
    }
    // A walk that ends early still tells, once, what it could not write: a stopped one with
    // its lookup's own box.
    QList<platform::FileFailure> files = std::exchange(m_walkFailures, {});
    const int unlisted = std::exchange(m_walkUnlisted, 0);
    const QString note = std::exchange(m_walkNote, {});
    if (!tellNow && m_menuBid) {
        m_menuBid->tellSaveFailures(files, unlisted, note);
        return;
    }
    platform::SaveFailureScope failures;
    failures.add(files);
    failures.addUnlisted(unlisted);
    if (!note.isEmpty())
        failures.setNote(note);
    failures.finish();
}

void MainWindow::lookupAllKeywordForAllEngine()
{
    try {
        ++m_allEngineNode;
        const QList<QTreeWidgetItem*> nodes = treeNodes(m_leftPanel->engineTree());
        while (m_allEngineNode <= nodes.size()) {
            QTreeWidgetItem* node = nodes[m_allEngineNode - 1];
            // Engines are the market nodes' children; a market named "Search Engines" is
            // no engine.
            if (node->parent()) {
                nodeClick(node);
                if (m_menuBid) {
                    // The engines' failures are told with the reports', in one box.
                    m_menuBid->setHoldSaveFailures(true);
                    QTimer* start = m_menuBid->lookupStartTimer();
                    start->setInterval(m_autoRunTiming.startDelayMs);
                    start->start();
                }
                return;
            }
            ++m_allEngineNode;
        }
        m_allEngines = false;
        if (m_menuBid) {
            gatherWalkFailures();
            m_menuBid->setHoldSaveFailures(false);
        }
        const std::shared_ptr<Project> project = m_allEnginesProject ? m_allEnginesProject : m_project;
        m_allEnginesProject.reset();
        m_reportsFreshFor = project;
        {
            // One box for the engines' files and the four reports.
            platform::SaveFailureScope failures;
            failures.add(std::exchange(m_walkFailures, {}));
            failures.addUnlisted(std::exchange(m_walkUnlisted, 0));
            if (const QString note = std::exchange(m_walkNote, {}); !note.isEmpty())
                failures.setNote(note);
            if (project) {
                createEngineSummaryReport(*project);
                createKeywordSummaryReport(*project);
                createRankingDetailsReport(*project);
                createHtmlReportIndex(project->name());
            }
            failures.finish();
        }
        if (project) {
            if (project->sendReport())
                sentReport(*project);
        }
        platform::beep();
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmMain_LookupAllKeywordForAllEngine error: "), e);
    }
}

void MainWindow::onMenuBidCompleted()
{
    try {
        if (m_allEngines && !m_stopAll) {
            gatherWalkFailures();
            lookupAllKeywordForAllEngine();
        } else if (m_stopAll) {
            m_stopAll = false;
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("m_frmMenuBid_Completed error: "), e);
    }
}

// --- the "AutoRun" panel ----------------------------------------------------------------

void MainWindow::showAutoRunState()
{
    // With the scheduler switched off the panel keeps saying so: nothing is queued then.
    if (!m_project || !m_schedulerTimer.isActive())
        return;
    try {
        QString text;
        if (!m_project->schedulerEnabled()) {
            text = QStringLiteral("Auto LookUp is off");
        } else if (m_autoProject && m_autoBid && sameName(m_autoBid->engineName(), m_engineName) &&
                   sameName(m_autoProject->name(), m_project->name())) {
            text = QStringLiteral("LookUp is running...");
        } else {
            m_project->load();
            const QDate next = m_project->nextLookup();
            if (next.isValid() && next.daysTo(platform::Clock::today()) < 0)
                text =
                    QStringLiteral("Next LookUp: ") + platform::fixedDate(next, QStringLiteral("mm/dd/yyyy"));
            else
                text = QStringLiteral("Auto LookUp is in queue");
        }
        setStatusText(kAutoRun, text);
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmMain_ShowAutoRunState error: "), e);
    }
}

// --- the scheduler ----------------------------------------------------------------------

void MainWindow::onSchedulerTick()
{
    if (m_autoRunBusy)
        return;
    try {
        const QComboBox* box = m_leftPanel->projectBox();
        const int count = box->count();
        if (count == 0)
            return;
        if (m_autoAccountIndex > count - 1)
            m_autoAccountIndex = 0;
        const QDate today = platform::Clock::today();
        for (;;) {
            auto project = std::make_shared<Project>();
            project->setName(box->itemText(m_autoAccountIndex));
            m_autoProject = project;
            // The cursor moves on first, so that a project whose file cannot be read is
            // passed over and does not hold up the projects after it.
            ++m_autoAccountIndex;
            bool due = false;
            try {
                project->load();
                due = project->schedulerEnabled() && project->nextLookup().isValid() &&
                      project->nextLookup().daysTo(today) >= 0 &&
                      m_notAgainOn.value(project->name().toCaseFolded()) != today;
            } catch (const std::exception& e) {
                logError(QStringLiteral("tmrScheduler_Timer: "), e);
            }
            if (due) {
                startAutoRun();
                return;
            }
            if (m_autoAccountIndex > count - 1)
                return;
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("tmrScheduler_Timer: "), e);
    }
}

void MainWindow::startAutoRun()
{
    // Busy before anything else: no tick may start a second run meanwhile.
    m_autoRunBusy = true;
    m_autoEngineIndex = 0;
    storeNextLookup(*m_autoProject);
    schedulerStep();
}

void MainWindow::storeNextLookup(Project& project)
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

void MainWindow::schedulerStep()
{
    if (!m_autoProject)
        return;
    try {
        autoRunCheckpoint("Scheduler");
        ++m_autoEngineIndex;
        const std::optional<QStringList>& engines = m_autoProject->engines();
        const int count = engines ? int(engines->size()) : 0;
        if (m_autoEngineIndex > count) {
            clearAutoBidAcct();
            return;
        }
        m_autoRunBusy = true;
        autoBid(engines->at(m_autoEngineIndex - 1));
    } catch (const std::exception& e) {
        logError(QStringLiteral("Scheduler_Error: "), e);
        stopAutoRun(QStringLiteral("a step failed"));
    }
}

void MainWindow::autoBid(const QString& engine)
{
    try {
        ErrorLog::write(QStringLiteral("AutoBid...sEngine=") + engine);
        autoRunCheckpoint("AutoBid");
        startup::newLookupFlag = true;
        // A child that is never shown: it stays out of the client area.
        auto* window = new KeywordWindow(this);
        window->hide();
        window->setObjectName(QStringLiteral("scheduledKeywordWindow"));
        window->setHost(this);
        window->setReports(&m_engineReports);
        window->setUnattended(true);
        window->setEngineTable(m_engineTable);
        window->setProject(m_autoProject);
        window->setEngineName(engine);
        connect(window, &KeywordWindow::completed, this, [this, window] { onAutoBidCompleted(window); });
        connect(window, &KeywordWindow::lookupProgressed, this, [this, window] {
            if (window == m_autoBid && !m_autoBidCompleted)
                m_autoRunWatchdog.start();
        });
        m_autoBid = window;
        m_autoBidCompleted = false;
        showAutoRunState();
        window->load();
        QTimer* start = window->lookupStartTimer();
        start->setInterval(m_autoRunTiming.startDelayMs);
        start->start();
        m_autoRunWatchdog.start();
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmMain_AutoBid error:  "), e);
        stopAutoRun(QStringLiteral("a step failed"));
    }
}

void MainWindow::onAutoBidCompleted(KeywordWindow* window)
{
    // A window that is no longer the run's, or a second Completed, moves nothing on.
    if (window != m_autoBid || m_autoBidCompleted)
        return;
    m_autoBidCompleted = true;
    m_autoRunWatchdog.stop();
    m_nextTimer.start();
}

void MainWindow::onNextTick()
{
    m_nextTimer.stop();
    if (!m_autoRunBusy)
        return;
    try {
        autoRunCheckpoint("tmrNext");
        if (m_menuBid && m_project && m_autoProject && m_autoBid &&
            sameName(m_autoProject->name(), m_project->name()) &&
            sameName(m_autoBid->engineName(), m_menuBid->engineName())) {
            // The visible window shows what the run has just written.
            m_project = m_autoProject;
            m_menuBid->setProject(m_project);
            m_menuBid->resetForm();
        }
        unloadKeywordWindow(m_autoBid);
        schedulerStep();
    } catch (const std::exception& e) {
        logError(QStringLiteral("tmrNext_Timer error: "), e);
        stopAutoRun(QStringLiteral("a step failed"));
    }
}

void MainWindow::onAutoRunWatchdog()
{
    if (m_autoRunBusy)
        stopAutoRun(QStringLiteral("no progress for ") + duration(m_autoRunTiming.watchdogMs));
}

void MainWindow::clearAutoBidAcct()
{
    // The run's own reference: nothing that runs meanwhile can swap the project under it.
    const std::shared_ptr<Project> project = m_autoProject;
    m_nextTimer.stop();
    m_autoRunWatchdog.stop();
    if (project) {
        try {
            // Nobody is watching: failures are logged, no box waits for a click.
            m_reportHost.setUnattended(true);
            createEngineSummaryReport(*project);
            createKeywordSummaryReport(*project);
            createRankingDetailsReport(*project);
            createHtmlReportIndex(project->name());
            // The next date counts from the day the run ended.
            storeNextLookup(*project);
            if (project->sendReport())
                sentReport(*project);
        } catch (const std::exception& e) {
            logError(QStringLiteral("frmMain_ClearAutoBidAcct error: "), e);
        }
        m_reportHost.setUnattended(false);
    }
    if (m_autoProject == project)
        m_autoProject.reset();
    m_autoRunBusy = false;
    showAutoRunState();
}

void MainWindow::stopAutoRun(const QString& reason)
{
    m_nextTimer.stop();
    m_autoRunWatchdog.stop();
    const QString project = m_autoProject ? m_autoProject->name() : QString();
    const QString engine = m_autoBid ? m_autoBid->engineName() : QString();
    // Every hidden window goes, also one a failed step left behind.
    const QList<KeywordWindow*> windows = findChildren<KeywordWindow*>(Qt::FindDirectChildrenOnly);
    for (KeywordWindow* window : windows) {
        if (!window->isUnattended())
            continue;
        disconnect(window, nullptr, this, nullptr);
        QPointer<KeywordWindow> slot(window);
        unloadKeywordWindow(slot);
    }
    m_autoBid = nullptr;
    m_autoBidCompleted = false;
    m_autoProject.reset();
    m_autoRunBusy = false;
    ErrorLog::write(QStringLiteral("StopAutoRun: project '") + project + QStringLiteral("', engine '") +
                    engine + QStringLiteral("': ") + reason);
    showAutoRunState();
}

// --- the unattended report mail -----------------------------------------------------------

void MainWindow::sentReport(const Project& project)
{
    if (project.reportTo().isEmpty())
        return;
    // Each sender lives until its own end: a new mail never cuts off one under way.
    auto* sender = new SmtpSender(this);
    m_sendMail = sender;
    try {
        Preferences settings;
        settings.load();
        ReportMail::fill(*sender, project, settings);
        // A refused message still ends with code 0: the refusal is the failure to log.
        auto refused = std::make_shared<bool>(false);
        connect(sender, &SmtpSender::sendMailError, this, [refused](int, const QString& text) {
            *refused = true;
            ErrorLog::write(QStringLiteral("SentReport_Error: ") + text);
        });
        connect(sender, &SmtpSender::completed, this, [sender, refused](int code, const QString& text) {
            if (code != 0 && !*refused)
                ErrorLog::write(QStringLiteral("SentReport_Error: ") + text);
            sender->deleteLater();
        });
        sender->sendMail();
    } catch (const std::exception& e) {
        logError(QStringLiteral("SentReport_Error: "), e);
        sender->deleteLater();
    }
}
