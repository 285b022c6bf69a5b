// The main window's commands: what each menu item, toolbar button and pop-up menu item does.
#include "foundation/DealerSettings.h"
#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "foundation/ProjectList.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordWindow.h"
#include "lookup/EngineTable.h"
#include "mainwindow/AboutDialog.h"
#include "mainwindow/CommandActions.h"
#include "mainwindow/DomainListEditor.h"
#include "mainwindow/LeftPanel.h"
#include "mainwindow/LookupScheduler.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ModalDialogs.h"
#include "mainwindow/PreferencesDialog.h"
#include "mainwindow/ProjectEditor.h"
#include "mainwindow/ProjectNavigator.h"
#include "platform/AppError.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"
#include "platform/WriteQueue.h"
#include "reports/SendReportDialog.h"
#include "tools/EngineDataUpdateDialog.h"
#include "tools/OptimizerWindow.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QStatusBar>

namespace {

// The key of the status panel that carries the report wait text; engineReport fills and empties
// it, and the optimizer's handler below clears it.
const QString kDescription = QStringLiteral("Description");

// Opens one of the dealer's web addresses; nothing without dealer settings.
void openDealerAddress(QString (DealerSettings::*address)() const)
{
    // The member pointer picks which dealer address opens: support, the dealer's site or the site
    // statistics. A null dealer settings pointer means nothing opens and nothing is said.
    if (const DealerSettings* dealer = startup::dealerSettings.get())
        platform::openWebAddress((dealer->*address)());
}

} // namespace

// Each command is bound once through CommandActions::onTriggered, with the window passed alongside
// its handler. The File commands go through the wrapper below, the Keywords commands through the
// visible-window forwarder, and the rest call a method here directly.
void MainWindow::connectCommands()
{
    CommandActions* c = m_commands;
    // What a File command fails with is logged under one label.
    auto file = [this](std::function<void()> command) {
        // The command is moved into the returned handler. Only platform::AppError is caught and
        // logged here; other exception types are not caught at this level.
        return [command = std::move(command)] {
            try {
                command();
            } catch (const platform::AppError& e) {
                ErrorLog::write(QStringLiteral("frmMain_mnuFileItems_Clcik error: "), e);
            }
        };
    };
    c->onTriggered(Command::NewProject, this, file([this] { newProject(); }));
    // Not wrapped: editProject catches its own AppError and logs it under the same label, because
    // it is also reached from the project box and the engine tree.
    c->onTriggered(Command::EditProject, this, [this] { editProject(); });
    c->onTriggered(Command::DeleteProject, this, file([this] { deleteProject(); }));
    c->onTriggered(Command::UpdateEngineData, this, file([this] { updateEngineData(); }));
    c->onTriggered(Command::Configuration, this, file([this] { showConfiguration(); }));
    // Exit only asks the window to close; the questions and the unload belong to the window's
    // close handling.
    c->onTriggered(Command::Exit, this, file([this] { close(); }));

    // The Keywords commands are the visible keyword window's; nothing without one.
    auto keywords = [this](void (KeywordWindow::*command)()) {
        // The window is looked up when the command fires, not when it is bound. The command
        // therefore reaches whichever keyword window is visible then, and does nothing while there
        // is none.
        return [this, command] {
            if (KeywordWindow* window = keywordWindow())
                (window->*command)();
        };
    };
    c->onTriggered(Command::AddKeywords, this, keywords(&KeywordWindow::addKeywordsCommand));
    c->onTriggered(Command::DeleteKeywords, this, keywords(&KeywordWindow::deleteKeywordsCommand));
    c->onTriggered(Command::CopyKeywords, this, keywords(&KeywordWindow::copyKeywordsCommand));
    c->onTriggered(Command::PasteKeywords, this, keywords(&KeywordWindow::pasteKeywordsCommand));
    c->onTriggered(Command::KeywordBuilder, this, keywords(&KeywordWindow::keywordBuilderCommand));
    c->onTriggered(Command::ExportKeywords, this, keywords(&KeywordWindow::exportKeywordsCommand));

    // Both views go through showKeywords, which acts only when the chosen view's command is not
    // already checked.
    c->onTriggered(Command::ShowAll, this, [this] { showKeywords(true); });
    c->onTriggered(Command::ShowOptimized, this, [this] { showKeywords(false); });

    c->onTriggered(Command::LookUpSelected, this, [this] { lookUpKeywords(&KeywordWindow::lookUpSelected); });
    c->onTriggered(Command::LookUpAll, this, [this] { lookUpKeywords(&KeywordWindow::lookUpAll); });
    // The run over all engines starts only when the project box names a project; otherwise
    // projectChosenForLookUp shows its message and nothing starts.
    c->onTriggered(Command::LookUpAllEngines, this, [this] {
        if (projectChosenForLookUp())
            startAllEngines();
    });
    c->onTriggered(Command::StopLookup, this, [this] { stopLookup(); });

    // The HTML and text reports also write the project's HTML index page; the spreadsheet report
    // passes false and skips it.
    c->onTriggered(Command::HtmlReport, this, [this] { engineReport(&KeywordWindow::openHtmlReport, true); });
    c->onTriggered(Command::TextReport, this,
                   [this] { engineReport(&KeywordWindow::createTextReport, true); });
    c->onTriggered(Command::SpreadsheetReport, this,
                   [this] { engineReport(&KeywordWindow::createSpreadsheetReport, false); });
    c->onTriggered(Command::SendReport, this, [this] { showSendReport(); });
    c->onTriggered(Command::Optimizer, this, [this] { showOptimizer(); });

    c->onTriggered(Command::HelpContents, this, [this] { showHelpContents(); });
    // These three need no window state, so the handlers capture nothing.
    c->onTriggered(Command::Support, this, [] { openDealerAddress(&DealerSettings::supportUrl); });
    c->onTriggered(Command::WebSite, this, [] { openDealerAddress(&DealerSettings::dealerUrl); });
    c->onTriggered(Command::About, this, [this] { openAbout(); });
    c->onTriggered(Command::SiteStats, this, [] { openDealerAddress(&DealerSettings::siteStatsUrl); });

    // The pop-up menu commands act on what the left panel has selected.
    c->onTriggered(Command::ShowPosition, this, [this] { showUrlPosition(); });
    c->onTriggered(Command::GoToCompetitorSite, this, [this] { openSelectedAddress(false); });
    c->onTriggered(Command::GoToEngine, this, [this] { goToEngine(); });
}

// --- File ----------------------------------------------------------------------------------

void MainWindow::newProject(std::function<void()> then)
{
    // While the visible keyword window is online no editor opens. `then` still runs, so a caller
    // chained on it goes on as if the editor had closed.
    if (m_keywordArea->isOnline()) {
        if (then)
            then();
        return;
    }
    auto project = std::make_shared<Project>();
    // The editor does not block: the project and `then` are kept in the callback, which runs when
    // the editor closes.
    openProjectEditor(project, true, [this, project, then = std::move(then)](bool cancelled) {
        try {
            if (!cancelled) {
                QComboBox* box = m_leftPanel->projectBox();
                // The new name is appended, so its row is count() - 1; selecting that row makes
                // the navigator display the new project.
                box->addItem(project->name());
                m_navigator->selectProject(box->count() - 1);
            }
            showAutoRunState();
        } catch (const platform::AppError& e) {
            ErrorLog::write(QStringLiteral("frmMain_AddAccount error: "), e);
        }
        // The list is saved in every case: after a cancel, after an addition, and after a logged
        // failure.
        if (m_app)
            m_app->save();
        if (then)
            then();
    });
}

void MainWindow::editProject()
{
    try {
        // Nothing is edited while online, with an empty box text, or with no displayed project.
        if (m_keywordArea->isOnline() || projectBoxText().isEmpty() || !m_project)
            return;
        openProjectEditor(
            m_project, false,
            [this, project = m_project, index = m_leftPanel->projectBox()->currentIndex()](bool cancelled) {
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
                    ErrorLog::write(QStringLiteral("frmMain_EditAccount error: "), e);
                }
                if (m_app)
                    m_app->save();
            });
    } catch (const platform::AppError& e) {
        // As the other File commands: it runs from the project box and the engine tree too.
        ErrorLog::write(QStringLiteral("frmMain_mnuFileItems_Clcik error: "), e);
    }
}

void MainWindow::deleteProject()
{
    try {
        QComboBox* box = m_leftPanel->projectBox();
        // Nothing is deleted while online, with an empty box, or with no current row.
        if (m_keywordArea->isOnline() || box->count() == 0 || box->currentIndex() < 0)
            return;
        // The project named when the question is asked is the one deleted, whatever runs
        // while the question waits.
        const QString name = box->currentText();
        if (platform::showMessage(QStringLiteral("Are you sure you want to delete selected Account?"),
                                  platform::mb::YesNo | platform::mb::Question,
                                  QStringLiteral("Delete Keyword")) != platform::mb::AnswerYes)
            return;
        // A separate Project carrying only the name removes the file. The displayed m_project is
        // not touched here; it is cleared or replaced below.
        Project doomed;
        doomed.setName(name);
        doomed.removeFile();
        // Its scheduled run ends here: the run's end would write the file again, and with
        // the last project its hidden window would go without the run knowing.
        if (m_scheduler->isRunning(name))
            m_scheduler->stop(QStringLiteral("the project was deleted"));
        // The row is found again by exact, case-sensitive name. If the name is no longer in the
        // box, no row is removed.
        const int index = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            box->removeItem(index);
        // With the last project gone, the keyword windows are unloaded, the left panel is emptied
        // and nothing stays displayed. Otherwise the first project is selected.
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
        ErrorLog::write(QStringLiteral("frmMain_DeleteAccount error: "), e);
    }
}

void MainWindow::updateEngineData()
{
    showEngineDataUpdate([this] {
        // Reloaded in place: every holder of the table sees the new engines.
        if (m_engineTable)
            m_engineTable->load();
    });
}

void MainWindow::showConfiguration()
{
    // Once the preferences close, the report signature is rebuilt from the settings and the
    // scheduler setting is applied with fromConfiguration set.
    openPreferences([this] {
        setReporter();
        applySchedulerSetting(true);
    });
}

// --- Show and LookUp -----------------------------------------------------------------------

void MainWindow::showKeywords(bool all)
{
    if (!m_keywordArea->hasWindow())
        return;
    const Command show = all ? Command::ShowAll : Command::ShowOptimized;
    // Choosing the view that is already checked returns at once. For example, Show All picked
    // while Show All is checked leaves the window unrefilled.
    if (m_commands->action(show)->isChecked())
        return;
    m_commands->checkShowCommand(show);
    if (KeywordWindow* window = keywordWindow())
        window->setShowAll(all);
}

bool MainWindow::projectChosenForLookUp()
{
    // The test is the project box's text, not m_project.
    if (!projectBoxText().isEmpty())
        return true;
    platform::showMessage(
        QStringLiteral("Please create a new Account by clicking the 'Project' button on the "
                       "toolbar before you can doing ranking look up."),
        platform::mb::Information, startup::appTitle);
    return false;
}

void MainWindow::lookUpKeywords(void (KeywordWindow::*lookUp)())
{
    if (!projectChosenForLookUp() || !m_keywordArea->hasWindow())
        return;
    // The lookup counts as new, and the project reports stop being fresh, so the next report
    // command rebuilds them.
    startup::newLookupFlag = true;
    m_reportsFreshFor.reset();
    if (KeywordWindow* window = keywordWindow())
        (window->*lookUp)();
}

void MainWindow::stopLookup()
{
    if (!projectChosenForLookUp())
        return;
    // The all-engines run is ended before the window's lookup is stopped. stopAllEngines sets
    // m_stopAll, so the Completed that the stopped window sends clears the flag instead of walking
    // on to the next engine.
    stopAllEngines();
    if (KeywordWindow* window = keywordWindow())
        window->stopLookup();
}

// --- Report --------------------------------------------------------------------------------

void MainWindow::engineReport(void (KeywordWindow::*report)(), bool withIndexPage)
{
    if (!m_keywordArea->hasWindow())
        return;
    setStatusText(kDescription, QStringLiteral("Please wait while generating reports ..."));
    setProgressVisible(true);
    // The reports are built on this thread: the wait text is painted before they start.
    statusBar()->repaint();
    platform::setBusyCursor(true);
    platform::SaveFailureScope failures; // one box for the reports of this command
    // The project reports read the files a lookup's end or a stop has queued: the engine pages.
    platform::writequeue::waitForDone();
    // Right after an all-engines run has written these three reports for the displayed project,
    // reportsFresh() is true and they are not built again. Any single lookup clears it.
    if (!reportsFresh() && m_project) {
        m_projectReports.createEngineSummaryReport(*m_project);
        m_projectReports.createKeywordSummaryReport(*m_project);
        m_projectReports.createRankingDetailsReport(*m_project);
    }
    bool indexWritten = true;
    // Without withIndexPage, or with no project, indexWritten stays true and no index page is
    // written.
    if (withIndexPage && m_project)
        indexWritten = m_projectReports.createHtmlReportIndex(m_project->name());
    // An index page that could not be written is told in the box: nothing more is said of it.
    const bool indexTold = !indexWritten && failures.hasFailures();
    failures.finish();
    KeywordWindow* window = keywordWindow();
    // If the index page failed and the box already said so, the HTML command does not open the
    // page. Text and spreadsheet reports still run.
    if (window && !(indexTold && report == &KeywordWindow::openHtmlReport))
        (window->*report)();
    setStatusText(kDescription, QString());
    // The bar goes with the reports, unless a lookup still shows in it.
    if (!m_keywordArea->isOnline() && !scheduledWindowOnline()) {
        setProgressValue(progressMinimum());
        setProgressVisible(false);
    }
    // The hourglass stays until the next mouse move over the window.
}

// --- Help ----------------------------------------------------------------------------------

void MainWindow::showHelpContents()
{
    // isFile is false both for a missing path and for a directory; either way the message names
    // m_helpFile.
    if (!QFileInfo(m_helpFile).isFile()) {
        platform::showMessage(
            QStringLiteral("Cannot find the '") + m_helpFile +
                QStringLiteral("' Help file. Please check to see that the file exists on your "
                               "disk. If it doesn't, you need to reinstall it."),
            platform::mb::Information, QStringLiteral("Help Contents"));
    } else {
        platform::openLocalFile(m_helpFile);
    }
}

// --- dialogs -------------------------------------------------------------------------------

void MainWindow::openProjectEditor(std::shared_ptr<Project> project, bool isNew,
                                   std::function<void(bool cancelled)> done)
{
    // Only a new project is given the box's current names; an edit passes an empty list.
    QStringList names;
    if (isNew) {
        for (int i = 0; i < m_leftPanel->projectBox()->count(); ++i)
            names.append(m_leftPanel->projectBox()->itemText(i));
    }
    auto* editor = new ProjectEditor(std::move(project), m_engineTable, names, this);
    // The cancelled state is read before the editor is scheduled for deletion, and the result code
    // is ignored.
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

void MainWindow::showSendReport()
{
    // The reports of the displayed project; nothing without one.
    if (!m_project)
        return;
    // The dialog is given the displayed project; there is no reply to wait for, so closing only
    // deletes it.
    auto* dialog = new SendReportDialog(*m_project, this);
    ModalDialogs::open(dialog, [dialog](int) { dialog->deleteLater(); });
}

void MainWindow::showOptimizer()
{
    // The one optimizer window, shown without waiting; when it ends unseen it clears the
    // first panel here.
    OptimizerWindow* optimizer = OptimizerWindow::showWindow(this);
    // showWindow can return a window that is already open. Dropping the earlier connection first
    // keeps repeated Optimizer commands from stacking handlers, so the panel is cleared once per
    // signal.
    disconnect(optimizer, &OptimizerWindow::mainStatusCleared, this, nullptr);
    connect(optimizer, &OptimizerWindow::mainStatusCleared, this,
            [this] { setStatusText(kDescription, QString()); });
}
