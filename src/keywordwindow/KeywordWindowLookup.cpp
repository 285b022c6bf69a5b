// The keyword window's lookups: starting a run of all or of the selected keywords, its
// progress, its end (files, report, one box of what could not be written) and its stop.
#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordFilterModel.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "keywordwindow/KeywordWindowReports.h"
#include "lookup/LookupRun.h"
#include "lookup/ResultWrites.h"
#include "platform/AppError.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"
#include "platform/WriteQueue.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QTimer>
#include <exception>
#include <utility>

namespace {

const QString kDescription = QStringLiteral("Description");

// Adds what a run's result files could not write, of the writes that have ended, to its box.
void addWriteFailures(platform::SaveFailureScope& failures, ResultWrites& writes)
{
    writes.collect();
    if (writes.failures().isEmpty() && writes.moreFailures() == 0)
        return;
    failures.add(writes.failures());
    failures.addUnlisted(writes.moreFailures());
    failures.setNote(QStringLiteral("The positions found are kept. Error.log names every result file "
                                    "that could not be written."));
}

// Adds a queued write's failure, once it has ended, to the box; whether it was written.
bool tellQueuedWrite(const platform::QueuedWrite& write, platform::SaveFailureScope& failures)
{
    const QString error = write.result.result();
    if (!error.isEmpty())
        failures.add(write.path, error);
    return error.isEmpty();
}

} // namespace

bool KeywordWindow::isDuplicateKeyword(QString& text)
{
    const qsizetype open = text.lastIndexOf(u'(');
    if (open < 0 || text.size() - open >= 5 || !text.endsWith(u')'))
        return false;
    text.truncate(open);
    return true;
}

bool KeywordWindow::isHeldByScheduledRun() const
{
    // The scheduler starts no engine while a window runs it, so its own window never waits.
    return !m_unattended && m_host && m_host->isScheduledRunOn(m_projectName, m_engineName);
}

void KeywordWindow::lookupAllKeywords()
{
    try {
        QStringList batch;
        if (m_keywords) {
            batch.reserve(m_keywords->count());
            // Rows of further matches are known by their mark; a keyword of the user's own
            // that reads "iphone (3)" is looked up.
            for (const KeywordList::KeywordPtr& keyword : m_keywords->keywords()) {
                if (!keyword->isExtraHit())
                    batch.append(keyword->text());
            }
        }
        if (batch.isEmpty()) {
            Q_EMIT completed();
            return;
        }
        m_lookupMode = LookupMode::All;
        startup::newLookupFlag = true;
        m_lookupKeyword = batch.first();
        startRun(batch);
    } catch (const std::exception& e) {
        Q_EMIT completed();
        ErrorLog::write(QStringLiteral("frmAutoBid_LookupALLKeyword error:  "), e);
    }
}

void KeywordWindow::lookupSelectedKeywords()
{
    try {
        if (m_grid->rows() <= 1) {
            platform::showMessage(
                QStringLiteral("There is no keyword in the Keyword list. Please clicking the 'Load Keyword' "
                               "button on the Toolbar to retrieve keywords from your search engine account."),
                platform::mb::Exclamation, QStringLiteral("Look Up"));
            return;
        }
        const QList<int> selected = m_grid->selectedRowNumbers();
        if (selected.isEmpty()) {
            platform::showMessage(
                QStringLiteral(
                    "Please select(or highlight) the keywords you want to look up in the keyword list"),
                platform::mb::Information, QStringLiteral("Keyword Look Up"));
            return;
        }
        if (!m_project || !m_project->addresses() || m_project->addresses()->isEmpty()) {
            platform::showMessage(QStringLiteral("Please specify a web site URL for your account."),
                                  platform::mb::Information, QStringLiteral("Keyword Look Up"));
            return;
        }
        QStringList batch;
        for (int row : selected) {
            const KeywordList::KeywordPtr shown = shownKeyword(row);
            if (!shown)
                continue;
            const QString text = shown->text();
            const KeywordList::KeywordPtr keyword = m_keywords ? m_keywords->find(text) : nullptr;
            if (keyword && keyword->isExtraHit())
                continue;
            if (shown->isOptimized())
                batch.append(text);
        }
        if (batch.isEmpty())
            return;
        m_lookupKeyword = batch.first();
        m_lookupMode = LookupMode::Selected;
        startRun(batch);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_LookUpSelectedKeyword error: "), e);
    }
}

void KeywordWindow::startRun(const QStringList& batch)
{
    // Two runs of one project and engine never overlap: each writes the results file whole,
    // and would write over what the other wrote after it started.
    if (batch.isEmpty() || m_lookupState != 0 || isHeldByScheduledRun()) {
        Q_EMIT completed();
        return;
    }
    try {
        if (m_host && !m_unattended) {
            m_host->setProgressRange(0, int(batch.size()) + 1);
            m_host->setProgressVisible(true);
        }
        releaseRun();
        if (!m_project || !m_keywords)
            throw platform::AppError(platform::err::ObjectNotSet);
        m_run = new LookupRun(this);
        connect(m_run, &LookupRun::progress, this, &KeywordWindow::onRunProgress);
        connect(m_run, &LookupRun::completed, this, &KeywordWindow::onRunCompleted);
        connect(m_run, &LookupRun::cancelled, this, &KeywordWindow::onRunCancelled);
        connect(m_run, &LookupRun::keywordStarting, this, [this](const QString& text) {
            if (m_keywords)
                m_snapshot.keep(*m_keywords, text);
        });
        m_snapshot.take(*m_keywords, batch.size());
        m_run->setKeywordList(m_keywords);
        m_run->setEngineTable(m_engines);
        m_run->setProject(*m_project);
        m_run->prepare(batch);
        launchRun();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("CreateRanking_Error: ") + platform::describeError(e) +
                        QStringLiteral("\r\n"));
        if (m_lookupMode == LookupMode::All)
            Q_EMIT completed();
    }
}

void KeywordWindow::launchRun()
{
    try {
        if (m_run && m_lookupState == 0) {
            m_lookupState = 1;
            const QPointer<KeywordWindow> alive(this);
            m_run->start();
            if (!alive || !m_loaded)
                return;
            updateUi();
        } else {
            ErrorLog::write(QStringLiteral("connect_Error: m_oRanking is not setted or m_bInsearch is true"));
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("connect_Error: "), e);
    }
}

void KeywordWindow::releaseRun()
{
    if (!m_run)
        return;
    LookupRun* run = m_run;
    m_run = nullptr;
    disconnect(run, nullptr, this, nullptr);
    run->releasePool();
    // The run may be inside one of its own events; it goes once that has returned, also
    // when the window itself goes meanwhile.
    run->setParent(nullptr);
    run->deleteLater();
}

void KeywordWindow::onRunProgress()
{
    // The grid keeps what it showed; the run's end reloads it.
    Q_EMIT lookupProgressed();
    if (m_unattended || !m_host)
        return;
    if (m_host->progressValue() < m_host->progressMaximum()) {
        m_host->setStatusText(
            kDescription,
            QStringLiteral("Please wait while retrieving search results from the internet ..."));
        m_host->setProgressValue(m_host->progressValue() + 1);
    }
}

void KeywordWindow::onRunCompleted()
{
    try {
        // The run stays online until its files are written: no other lookup, reload or stop
        // comes in between, and whoever waits on completed finds the files in place. The
        // results file is written first, then the report that reads them.
        m_snapshot.clear();
        m_endFailures.clear();
        m_finishing = true;
        const int serial = ++m_runSerial;
        QString resultsFile;
        const QFuture<QString> saved =
            m_keywords ? m_keywords->queueResultsSave(&resultsFile) : QFuture<QString>();
        m_endWrites.clear();
        if (saved.isValid())
            m_endWrites.append({resultsFile, saved, {}});
        reloadRows();
        const QPointer<KeywordWindow> alive(this);
        const auto report = [alive, serial] {
            if (alive)
                alive->reportRun(serial);
        };
        if (!saved.isValid()) {
            noteResultsSave(false);
            report();
            return;
        }
        auto* watcher = new QFutureWatcher<QString>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, report, resultsFile] {
            watcher->deleteLater();
            m_endWrites.clear();
            const QString error = watcher->result();
            noteResultsSave(error.isEmpty());
            if (!error.isEmpty())
                m_endFailures.append({resultsFile, error});
            // Every listing of the run is written by now: the one shown may have come since
            // the rows were filled.
            if (m_loaded)
                showRanking();
            // What follows may close or delete the window: not from inside its own watcher.
            QMetaObject::invokeMethod(QCoreApplication::instance(), report, Qt::QueuedConnection);
        });
        watcher->setFuture(saved);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmMain_LookUpComplete: "), e);
        finishRun(m_runSerial);
    }
}

void KeywordWindow::reportRun(int serial)
{
    if (!m_loaded || !m_finishing || serial != m_runSerial)
        return;
    const QPointer<KeywordWindow> alive(this);
    const auto done = [alive, serial](const QList<platform::FileFailure>& failed) {
        if (!alive)
            return;
        alive->m_endFailures += failed;
        alive->finishRun(serial);
    };
    if (m_reports)
        m_reports->createHtmlReportAfterLookup(*this, done);
    else
        done({});
}

void KeywordWindow::finishRun(int serial)
{
    if (!m_loaded || !m_finishing || serial != m_runSerial)
        return;
    const QPointer<KeywordWindow> alive(this);
    try {
        m_finishing = false;
        m_lookupState = 0;
        // Whatever the lookup's end could not write is told in one box.
        platform::SaveFailureScope failures;
        addRunFailures(failures);
        failures.add(m_endFailures);
        m_endFailures.clear();
        // The run wrote the results file; a keyword list file that a save could not write
        // (a keyword added while the disk was full) is written with it.
        saveUnsavedFiles(false);
        const bool filesFailed = m_pendingFailures.finish(failures, false);
        if (!alive || !m_loaded)
            return;
        if (m_lookupMode == LookupMode::All) {
            Q_EMIT completed();
            // The main window may unload (or delete) the window from inside the event.
            if (!alive || !m_loaded)
                return;
        }
        if (!m_unattended) {
            setStatus(kDescription,
                      filesFailed ? QStringLiteral("Look up completed, but some files could not be written")
                                  : QStringLiteral("Look up completed"));
            updateUi();
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmMain_LookUpComplete: "), e);
    }
    if (alive && m_loaded)
        runPendingReset();
}

void KeywordWindow::onRunCancelled()
{
    // The files go to the write queue, so that the stop answers at once on any disk. The run
    // stays online until they, and the run's own, have been written: no other lookup, reload
    // or stop comes in between, and the box of what could not be written comes then.
    StoppedRunWrites writes;
    try {
        keepStoppedRun(m_run ? m_run->finishedKeywords() : QStringList(), &writes);
        reloadRows();
        setStatus(kDescription, QStringLiteral("stop"));
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_m_oRanking_Cancelled error: "), e);
    }
    m_stopWrites = writes;
    m_endWrites = writes.queued();
    awaitStopWrites();
}

QList<platform::QueuedWrite> KeywordWindow::StoppedRunWrites::queued() const
{
    QList<platform::QueuedWrite> out;
    for (const platform::QueuedWrite& write : {results, list}) {
        if (write.result.isValid())
            out.append(write);
    }
    return out;
}

void KeywordWindow::awaitStopWrites()
{
    m_finishing = true;
    const int serial = ++m_runSerial;
    if (m_endWrites.isEmpty() && m_run) {
        m_run->writes()->collect();
        if (!m_run->writes()->isPending()) {
            finishStop(serial);
            return;
        }
    }
    // The queue runs its jobs in order: once a job queued after them has run, every write of
    // the run and of the stop has ended.
    const QPointer<KeywordWindow> alive(this);
    platform::writequeue::whenDrained(this, [alive, serial] {
        // What follows may reload the window or show a box: not from inside the watcher.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, serial] {
                if (alive)
                    alive->finishStop(serial);
            },
            Qt::QueuedConnection);
    });
}

void KeywordWindow::finishStop(int serial)
{
    if (!m_loaded || !m_finishing || serial != m_runSerial)
        return;
    m_finishing = false;
    m_lookupState = 0;
    m_endWrites.clear();
    try {
        // The box comes once this has returned: whatever its event loop does then cannot pull
        // the window or the run away under this handler.
        platform::SaveFailureScope failures;
        const StoppedRunWrites writes = std::exchange(m_stopWrites, {});
        if (writes.results.result.isValid())
            noteResultsSave(tellQueuedWrite(writes.results, failures));
        if (writes.list.result.isValid())
            noteListSave(tellQueuedWrite(writes.list, failures));
        addRunFailures(failures);
        m_pendingFailures.finish(failures, true);
        // The listing shown may have been written since the rows were filled.
        showRanking();
        if (!m_unattended) {
            setStatus(kDescription, QStringLiteral("stop"));
            updateUi();
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_m_oRanking_Cancelled error: "), e);
    }
    runPendingReset();
}

void KeywordWindow::keepStoppedRun(const QStringList& finished, StoppedRunWrites* queued)
{
    // The run worked on m_keywords: no reload replaces the list while a run is online.
    if (m_keywords && !m_snapshot.isEmpty())
        m_snapshot.restoreUnfinished(*m_keywords, finished);
    m_snapshot.clear();
    // Nothing finished: the files stay as they are, byte for byte.
    if (!m_keywords || finished.isEmpty())
        return;
    // A window retargeted meanwhile has given up the project and engine the list belongs to.
    const bool ownList = m_keywords->projectName().compare(m_projectName, Qt::CaseInsensitive) == 0 &&
                         m_keywords->engine().compare(m_engineName, Qt::CaseInsensitive) == 0;
    // A reload of these very files that waits for the run means another run has just written
    // the results: ours hold older values for the keywords we did not finish. A reload for
    // another project or engine leaves our files to us.
    const bool rewrittenMeanwhile = m_resetPending && ownList;
    // A run never changes the keyword list file. A scheduled run's window holds the list as it
    // was when the run started: the visible window may have saved keywords added or deleted
    // since, which a write of ours would undo.
    const bool writeList = !m_unattended;
    if (queued) {
        // The same files in the same order, written while the window goes on.
        if (!rewrittenMeanwhile)
            queued->results.result = m_keywords->queueResultsSave(&queued->results.path);
        if (writeList)
            queued->list.result = m_keywords->queueSave(&queued->list.path);
    } else {
        if (!rewrittenMeanwhile)
            noteResultsSave(m_keywords->saveResults());
        if (writeList)
            noteListSave(m_keywords->save());
    }
    // The engine's page, which the project reports and the report mail take in, shows what
    // the results file holds, as after a completed run; it is queued after the files.
    if (m_reports && ownList && !rewrittenMeanwhile)
        m_reports->createHtmlReportAfterStop(*this);
}

void KeywordWindow::addRunFailures(platform::SaveFailureScope& failures) const
{
    if (!m_run)
        return;
    const std::shared_ptr<ResultWrites> writes = m_run->writes();
    // Taken in also where no box tells them: the error log names every file.
    writes->collect();
    // A scheduled run has nobody to answer a box.
    if (!m_unattended)
        addWriteFailures(failures, *writes);
}

void KeywordWindow::handOverRunWrites(QList<platform::QueuedWrite>& queuedWrites,
                                      platform::SaveFailureScope& failures)
{
    queuedWrites += std::exchange(m_endWrites, {});
    m_stopWrites = {};
    if (!m_run)
        return;
    m_run->writes()->collect();
    if (!m_run->writes()->isPending()) {
        addRunFailures(failures);
        return;
    }
    platform::QueuedWrite run;
    run.tell = [writes = m_run->writes(), unattended = m_unattended](platform::SaveFailureScope& failures) {
        writes->collect();
        if (!unattended)
            addWriteFailures(failures, *writes);
    };
    queuedWrites.append(run);
}

QList<platform::FileFailure> KeywordWindow::takeHeldSaveFailures(int* unlisted, QString* note)
{
    return m_pendingFailures.take(unlisted, note);
}

void KeywordWindow::tellSaveFailures(const QList<platform::FileFailure>& failures, int unlisted,
                                     const QString& note)
{
    m_pendingFailures.add(failures, unlisted, note);
    if (m_lookupState != 0 || m_finishing || m_pendingFailures.isHeld())
        return;
    platform::SaveFailureScope box;
    m_pendingFailures.finish(box, false);
}

void KeywordWindow::runPendingReset()
{
    if (m_resetPending && m_lookupState == 0 && !m_import)
        reloadKeywords();
}

void KeywordWindow::stopLookup()
{
    try {
        // A run whose files are being written has nothing left to stop.
        if (m_lookupState == 1 && m_run && !m_finishing) {
            if (m_host && !m_unattended)
                m_host->setCommandEnabled(Command::StopLookup, false);
            m_run->cancel();
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAuto_Disconnect error :  "), e);
    }
}

void KeywordWindow::onStartTimer()
{
    try {
        m_startTimer->stop();
        // The list may be about to be reloaded for another engine once the import ends, or
        // from what a scheduled run of this engine writes: the lookup waits for that.
        if (m_import || isHeldByScheduledRun()) {
            m_startTimer->start();
            return;
        }
        if (m_lookupState == 0)
            lookupAllKeywords();
        else
            Q_EMIT completed();
    } catch (const std::exception& e) {
        Q_EMIT completed();
        ErrorLog::write(QStringLiteral("frmAutoBid_tmrScheduler timer event error:  "), e);
    }
}
