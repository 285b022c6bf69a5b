#include "keywordwindow/EngineReports.h"

#include "foundation/Project.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "reports/ReportHost.h"

namespace {

// The engine reports write the "Description" panel, also from the window of a scheduled
// run; they move no progress bar.
class StatusPanel : public ReportHost
{
public:
    StatusPanel(KeywordWindowHost* host, bool unattended) : m_host(host), m_unattended(unattended) {}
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

EngineReport::Source EngineReports::source(const KeywordWindow& window)
{
    EngineReport::Source source;
    source.keywords = window.keywords();
    if (const std::shared_ptr<Project> project = window.project())
        source.project = *project;
    source.projectName = window.projectName();
    source.engineName = window.engineName();
    source.gridRowCount = window.grid() ? window.grid()->rows() : 0;
    return source;
}

void EngineReports::createHtmlReport(KeywordWindow& window)
{
    StatusPanel panel(m_host, window.isUnattended());
    EngineReport(source(window), panel).createHtmlReport();
}

void EngineReports::reportMenuItemClicked(KeywordWindow& window, int index)
{
    StatusPanel panel(m_host, window.isUnattended());
    EngineReport report(source(window), panel);
    report.setSpreadsheetReport([this, &window] { excelReport(window); });
    report.reportItemClick(index);
}

void EngineReports::excelReport(KeywordWindow& window)
{
    if (m_spreadsheet)
        m_spreadsheet(window);
}
