/*
 * Connects a keyword window to the reports library. source() takes a snapshot of the window, and
 * the on-demand reports run synchronously with a StatusPanel on the stack that forwards their
 * texts to the host's "Description" panel. The HTML fragment written after a lookup or a stop is
 * built and saved on the write queue, over a deep copy of the keywords. A QFutureWatcher owned by
 * the window then reports the result on the window's thread, and a queued call delivers any
 * failures to the caller. The spreadsheet report runs the installed replacement if there is one,
 * and otherwise writes the window's grid through KeywordSpreadsheet.
 */
#include "keywordwindow/EngineReports.h"

#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "keywordwindow/KeywordFilterModel.h"
#include "keywordwindow/KeywordReportGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"
#include "platform/WriteQueue.h"
#include "reports/KeywordSpreadsheet.h"
#include "reports/ReportFiles.h"
#include "reports/ReportHost.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <memory>

namespace {

// The engine reports write the "Description" panel, also from the window of a scheduled
// run; they move no progress bar.
class StatusPanel : public ReportHost
{
public:
    // The host may be null, as in the after-stop path, and then status texts are dropped.
    StatusPanel(KeywordWindowHost* host, bool unattended) : m_host(host), m_unattended(unattended) {}
    // The engine reports move no progress bar, so both progress calls are ignored.
    void setProgressMaximum(int) override {}
    void setProgressValue(int) override {}
    void setStatusText(const QString& text) override
    {
        if (m_host)
            m_host->setStatusText(QStringLiteral("Description"), text);
    }
    bool isUnattended() const override { return m_unattended; }

private:
    KeywordWindowHost* m_host;
    bool m_unattended;
};

} // namespace

// Without a project, source.project keeps its default value.
EngineReport::Source EngineReports::source(const KeywordWindow& window)
{
    EngineReport::Source source;
    source.keywords = window.keywords();
    if (const std::shared_ptr<Project> project = window.project())
        source.project = *project;
    source.projectName = window.projectName();
    source.engineName = window.engineName();
    // The row count is the number of shown rows plus one. For example, 12 filtered rows give 13.
    source.gridRowCount = window.shownKeywords()->rowCount() + 1;
    return source;
}

void EngineReports::createHtmlReport(KeywordWindow& window)
{
    StatusPanel panel(m_host, window.isUnattended());
    EngineReport(source(window), panel).createHtmlReport();
}

void EngineReports::createHtmlReportAfterLookup(KeywordWindow& window,
                                                std::function<void(QList<platform::FileFailure>)> done)
{
    queueHtmlReport(window, m_host, std::move(done));
}

void EngineReports::createHtmlReportAfterStop(KeywordWindow& window)
{
    // The callback runs later, and by then the window may be gone. In that case alive is null and
    // the failures are dropped.
    const QPointer<KeywordWindow> alive(&window);
    queueHtmlReport(window, nullptr, [alive](const QList<platform::FileFailure>& failed) {
        if (alive && !failed.isEmpty())
            alive->tellSaveFailures(failed, 0, QString());
    });
}

void EngineReports::queueHtmlReport(KeywordWindow& window, KeywordWindowHost* host,
                                    std::function<void(QList<platform::FileFailure>)> done)
{
    // The job owns its copy: the window's keywords may change, or go, while it runs.
    EngineReport::Source copy = source(window);
    // The copy's list still points at the window's Keyword objects. Each one is replaced by a
    // fresh copy, so the queued job reads nothing the window goes on editing.
    for (KeywordList::KeywordPtr& keyword : copy.keywords)
        keyword = std::make_shared<Keyword>(*keyword);
    const QString path = ReportFiles::engineFragmentFile(copy.projectName, copy.engineName);
    const QString projectName = copy.projectName;
    const bool unattended = window.isUnattended();
    StatusPanel panel(host, unattended);
    panel.setStatusText(QStringLiteral("Please wait while generating HTML report ...."));

    struct Outcome
    {
        bool built = false;
        QString buildError;
        bool folder = false;
    };
    // The job on the write queue fills this struct, and the finished handler reads it only after
    // the future has finished.
    auto outcome = std::make_shared<Outcome>();
    QFuture<QString> written =
        platform::writequeue::run([copy = std::move(copy), path, projectName, outcome] {
            QString html;
            try {
                // ReportHost::none() keeps the worker thread from touching any status panel.
                html = EngineReport(copy, ReportHost::none()).buildHtml();
                outcome->built = true;
            } catch (const platform::AppError& e) {
                outcome->buildError = e.description();
                return QString();
            } catch (const std::exception&) {
                outcome->buildError = platform::errorDescription(7);
                return QString();
            }
            // The fragment is written only when a path exists and the project folder could be
            // made. Otherwise the job returns an empty string, and the finished handler tells this
            // case apart through outcome->folder.
            outcome->folder = !path.isEmpty() && !ReportFiles::makeProjectFolder(projectName).isEmpty();
            if (!outcome->folder)
                return QString();
            QString error;
            if (!platform::writeFileAtomically(path, {platform::encodeText(html), "\r\n"}, &error))
                return error.isEmpty() ? QStringLiteral("Save failed") : error;
            return QString();
        });
    // The watcher is a child of the window, and the window is the connection's context. If the
    // window is deleted first, the handler never runs and done is never called.
    auto* watcher = new QFutureWatcher<QString>(&window);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, &window,
        [watcher, outcome, host, unattended, path, done = std::move(done)] {
            // deleteLater is used because this code runs inside the watcher's own signal.
            watcher->deleteLater();
            const QString writeError = watcher->result();
            StatusPanel panel(host, unattended);
            QList<platform::FileFailure> failed;
            // There are three cases: the build failed (logged only), the folder or the write
            // failed (logged, with a write error also passed on when the run is attended), or
            // success (the status text is cleared).
            if (!outcome->built) {
                panel.setStatusText(QStringLiteral("Error occur while create ranking report"));
                ErrorLog::write(QStringLiteral("frmAutoBid_HTMLReport error:  ") + outcome->buildError);
            } else if (!outcome->folder || !writeError.isEmpty()) {
                if (!writeError.isEmpty() && !unattended)
                    failed.append({path, writeError});
                panel.setStatusText(QStringLiteral("Error occur while create ranking report"));
                ErrorLog::write(
                    QStringLiteral("CreateReport_Error: ") +
                    platform::fileErrorText(path, platform::errorDescription(platform::err::PathFileAccess)));
            } else {
                panel.setStatusText(QString());
            }
            // Whoever waits on the report may close or delete the window: not from
            // inside the window's own watcher.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done, failed] { done(failed); }, Qt::QueuedConnection);
        });
    // The connection is made before the future is set, so the finished signal cannot be missed
    // even if the job has already finished.
    watcher->setFuture(written);
}

void EngineReports::openReportIndex(KeywordWindow& window)
{
    StatusPanel panel(m_host, window.isUnattended());
    EngineReport(source(window), panel).openIndexPage();
}

void EngineReports::createTextReport(KeywordWindow& window)
{
    StatusPanel panel(m_host, window.isUnattended());
    EngineReport(source(window), panel).createTextReport();
}

void EngineReports::createSpreadsheetReport(KeywordWindow& window)
{
    // An installed replacement takes over the spreadsheet report completely.
    if (m_spreadsheet) {
        m_spreadsheet(window);
        return;
    }
    // A window without a grid produces no spreadsheet.
    if (!window.grid())
        return;
    const KeywordReportGrid grid(*window.grid());
    const std::shared_ptr<Project> project = window.project();
    // project.get() is null when the window has no project. The callback clears the "Description"
    // panel, if a host is set.
    KeywordSpreadsheet::create({project.get(), window.projectName(), window.engineName(), &grid, [this] {
                                    if (m_host)
                                        m_host->setStatusText(QStringLiteral("Description"), QString());
                                }});
}
