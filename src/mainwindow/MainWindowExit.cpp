// The main window's end: Exit's questions, the session's end, and the unload, which stops
// every lookup and ends the program once what they finished is written.
#include "foundation/ErrorLog.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "mainwindow/AllEnginesRun.h"
#include "mainwindow/KeywordWindowArea.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/LookupScheduler.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SavedWindowPosition.h"
#include "mainwindow/TrayIcon.h"
#include "platform/AppError.h"
#include "platform/NumberRules.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"
#include "platform/WriteQueue.h"

#include <QCloseEvent>

void MainWindow::requestExit()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // While the program waits for its files, it stays; once they are written it goes.
    if (m_unloaded) {
        event->setAccepted(m_unloadFinished);
        return;
    }
    event->ignore();
    // A box's event loop may have let the session's end in meanwhile.
    if (!exitConfirmed() || m_unloaded)
        return;
    Q_EMIT closing();
    // The keyword lists a failed save left unsaved: written again, or the user lets them go.
    m_keywordArea->saveBeforeClosing();
    if (m_unloaded)
        return;
    unload();
}

bool MainWindow::exitConfirmed()
{
    if (platform::showMessage(QStringLiteral("Are you sure you want to exit?"),
                              platform::mb::YesNo | platform::mb::Question,
                              QStringLiteral("Exit Vellicor")) != platform::mb::AnswerYes)
        return false;
    // The scheduled run is stopped by the unload.
    return !scheduledWindowOnline() ||
           platform::showMessage(
               QStringLiteral("Auto bidding is currently running, do you want to cancel the "
                              "AutoBid and close the program?"),
               platform::mb::YesNo | platform::mb::Information, startup::appTitle) == platform::mb::AnswerYes;
}

void MainWindow::endSession()
{
    // Nobody is left to answer: the boxes open now close with their default answer, none
    // opens from here on, and what one would have told (a file not written) goes to the log.
    platform::ui::endInteraction([](const QString& line) { ErrorLog::write(line); });
    if (!m_unloaded) {
        Q_EMIT closing();
        unload();
    }
}

void MainWindow::unload()
{
    m_unloaded = true;
    m_trayTimer.stop();
    const bool lookupStopped = m_keywordArea->isOnline();
    QList<platform::QueuedWrite> queuedWrites;
    try {
        // Fetching stops first; what the lookups finished goes to the write queue, so that
        // the window paints while a slow disk takes it.
        m_scheduler->shutDown(&queuedWrites);
        unloadKeywordWindows(&queuedWrites);
        // A window in the tray stands where it stood before, also when the window system
        // reported it minimised again once it was hidden.
        if (!isMinimized() || (m_tray && m_tray->holdsMainWindow())) {
            Registry::createKey(startup::preferenceKeyPath);
            const QRect rect(pos(), size());
            Registry::setValue(startup::preferenceKeyPath, QStringLiteral("MainFormPos"),
                               SavedWindowPosition::format(rect, twipsPerPixel()));
            Registry::setValue(startup::preferenceKeyPath, QStringLiteral("URLBoxStatus"),
                               NumberRules::boolText(m_leftPanel->isCollapsed()));
        }
        unloadTrayWindow();
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("frmMain_unLoad_error: "), e);
    }
    // Nothing queued is left to wait for: what failed is told now.
    if (platform::writequeue::isIdle()) {
        finishUnload(queuedWrites);
        return;
    }
    // Nothing is left to click while the files are written; the window shows the keyword
    // window gone and its lookup stopped.
    keywordWindowClosed();
    if (lookupStopped)
        setStatusText(QStringLiteral("Description"), QStringLiteral("stop"));
    setEnabled(false);
    // The queue runs its jobs in order: once this one has run, every earlier write has ended.
    platform::writequeue::whenDrained(this, [this, queuedWrites] { finishUnload(queuedWrites); });
}

void MainWindow::finishUnload(const QList<platform::QueuedWrite>& queuedWrites)
{
    {
        platform::SaveFailureScope failures;
        platform::tellEndedWrites(queuedWrites, failures);
    }
    m_unloadFinished = true;
    hide();
    Q_EMIT unloaded();
}

void MainWindow::unloadKeywordWindows(QList<platform::QueuedWrite>* queuedWrites)
{
    m_allEnginesRun->end();
    m_scheduler->unloadScheduledWindow();
    m_keywordArea->unload(queuedWrites);
}
