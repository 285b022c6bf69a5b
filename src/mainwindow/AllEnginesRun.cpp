/*
 * Walks the displayed project through every engine, one step at a time. Each step emits
 * engineWanted and arms the keyword window's start timer; the window's Completed gathers that
 * engine's unwritten files and moves on. After the last engine it emits finishing, writes four
 * reports inside one failure scope, mails the report when the project asks for it, and beeps.
 * stop() and end() cut the walk short, and what could not be written is still told exactly once.
 */
#include "mainwindow/AllEnginesRun.h"

#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordWindow.h"
#include "mainwindow/ReportMailer.h"
#include "platform/AppError.h"
#include "platform/UiServices.h"
#include "reports/ProjectReports.h"

#include <QTimer>

namespace {

void logError(const QString& label, const std::exception& e)
{
    ErrorLog::write(label + platform::errorMessage(e));
}

} // namespace

AllEnginesRun::AllEnginesRun(ProjectReports& reports, ReportMailer& mailer, QObject* parent)
    : QObject(parent), m_reports(reports), m_mailer(mailer)
{
}

void AllEnginesRun::start(std::shared_ptr<Project> project)
{
    startup::newLookupFlag = true;
    m_engineIndex = 0;
    m_running = true;
    // A Stop of an earlier lookup must not end this walk at its first engine.
    m_stopRequested = false;
    m_project = std::move(project);
    m_failures.clear();
    m_unlisted = 0;
    m_note.clear();
    nextEngine();
}

void AllEnginesRun::stop()
{
    m_stopRequested = true;
    // Stop ends the walk outright: no later Completed takes it up again.
    end(false);
}

void AllEnginesRun::gatherFailures()
{
    // Nothing is gathered when no window source is set or it gives no window.
    KeywordWindow* window = m_window ? m_window() : nullptr;
    if (!window)
        return;
    int unlisted = 0;
    QString note;
    m_failures += window->takeHeldSaveFailures(&unlisted, &note);
    m_unlisted += unlisted;
    if (!note.isEmpty())
        m_note = note;
}

void AllEnginesRun::end(bool tellNow)
{
    // A second end, or one after the walk has finished, does nothing, so the failures are told
    // only once.
    if (!m_running)
        return;
    m_running = false;
    m_project.reset();
    KeywordWindow* window = m_window ? m_window() : nullptr;
    if (window) {
        window->lookupStartTimer()->stop();
        gatherFailures();
        window->setHoldSaveFailures(false);
    }
    // A walk that ends early still tells, once, what it could not write: a stopped one with
    // its lookup's own box.
    QList<platform::FileFailure> files = std::exchange(m_failures, {});
    const int unlisted = std::exchange(m_unlisted, 0);
    const QString note = std::exchange(m_note, {});
    // With tellNow false and a window, everything is handed to the window's next box; without a
    // window it is told here anyway.
    if (!tellNow && window) {
        window->tellSaveFailures(files, unlisted, note);
        return;
    }
    platform::SaveFailureScope failures;
    failures.add(files);
    failures.addUnlisted(unlisted);
    if (!note.isEmpty())
        failures.setNote(note);
    failures.finish();
}

void AllEnginesRun::nextEngine()
{
    try {
        // The index is one-based after this step: start sets it to 0, so the first call shows
        // engines[0]. With three engines, calls 1 to 3 show one engine each and call 4 finishes;
        // an empty list finishes at once. The list is read afresh on each step.
        ++m_engineIndex;
        const QStringList engines = m_engines ? m_engines() : QStringList();
        if (m_engineIndex <= engines.size()) {
            Q_EMIT engineWanted(engines[m_engineIndex - 1]);
            if (KeywordWindow* window = m_window ? m_window() : nullptr) {
                // The engines' failures are told with the reports', in one box.
                window->setHoldSaveFailures(true);
                QTimer* start = window->lookupStartTimer();
                start->setInterval(m_startDelayMs);
                start->start();
            }
            return;
        }
        // Cleared before finishing is emitted, so its handlers see the walk as over.
        m_running = false;
        if (KeywordWindow* window = m_window ? m_window() : nullptr) {
            gatherFailures();
            window->setHoldSaveFailures(false);
        }
        const std::shared_ptr<Project> project = std::exchange(m_project, {});
        Q_EMIT finishing(project);
        {
            // One box for the engines' files and the four reports.
            platform::SaveFailureScope failures;
            failures.add(std::exchange(m_failures, {}));
            failures.addUnlisted(std::exchange(m_unlisted, 0));
            if (const QString note = std::exchange(m_note, {}); !note.isEmpty())
                failures.setNote(note);
            // The reports are written inside the scope so that their failures join the engines' in
            // the same box. Mail and beep come only after that box.
            if (project) {
                m_reports.createEngineSummaryReport(*project);
                m_reports.createKeywordSummaryReport(*project);
                m_reports.createRankingDetailsReport(*project);
                m_reports.createHtmlReportIndex(project->name());
            }
            failures.finish();
        }
        if (project && project->sendReport())
            m_mailer.send(*project);
        platform::beep();
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmMain_LookupAllKeywordForAllEngine error: "), e);
    }
}

void AllEnginesRun::keywordWindowCompleted()
{
    try {
        // After stop() the walk has already ended, so the Completed that follows only clears the
        // flag. A Completed that arrives with no walk running and no Stop chosen does nothing.
        if (m_running && !m_stopRequested) {
            gatherFailures();
            nextEngine();
        } else if (m_stopRequested) {
            m_stopRequested = false;
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("m_frmMenuBid_Completed error: "), e);
    }
}
