#pragma once

#include "keywordwindow/KeywordWindowReports.h"
#include "reports/EngineReport.h"

#include <functional>

class KeywordWindowHost;

// The keyword window's engine reports: hands the window's keyword list, project, names
// and grid row count to the reports library, and its status texts to the main window's
// first status panel. The main window installs one for each keyword window it opens.
class EngineReports : public KeywordWindowReports
{
public:
    explicit EngineReports(KeywordWindowHost* host = nullptr) : m_host(host) {}

    // Replaces the spreadsheet report, which otherwise writes the window's
    // grid into a workbook and opens it.
    void setSpreadsheetReport(std::function<void(KeywordWindow&)> report)
    {
        m_spreadsheet = std::move(report);
    }

    void createHtmlReport(KeywordWindow& window) override;
    // Builds and writes the fragment on the write queue, over a copy of the window's
    // keywords taken now; the status texts and any failure follow on the window's thread.
    void createHtmlReportAfterLookup(KeywordWindow& window,
                                     std::function<void(QList<platform::FileFailure>)> done) override;
    // The same without a status text.
    void createHtmlReportAfterStop(KeywordWindow& window) override;
    void openReportIndex(KeywordWindow& window) override;
    void createTextReport(KeywordWindow& window) override;
    void createSpreadsheetReport(KeywordWindow& window) override;

    // What the reports show of the window, as it stands now.
    static EngineReport::Source source(const KeywordWindow& window);

private:
    // The fragment built and written on the write queue; its status texts go to host, if any.
    static void queueHtmlReport(KeywordWindow& window, KeywordWindowHost* host,
                                std::function<void(QList<platform::FileFailure>)> done);

    KeywordWindowHost* m_host;
    std::function<void(KeywordWindow&)> m_spreadsheet;
};
