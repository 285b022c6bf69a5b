#pragma once

#include "foundation/ReportSignature.h"
#include "reports/MarketMap.h"

#include <QString>
#include <memory>

class EngineTable;
class Project;
class ReportHost;

// The project reports as the main window writes them, from the Report menu and at the end
// of an all-engines or scheduled run, in this order: engine summary, keyword summary,
// ranking details with the detail pages, and the index page. The window keeps one of
// these with its engine table and its report signature and lends it its progress bar and
// status bar through the host.
class ProjectReports
{
public:
    ProjectReports(std::shared_ptr<const EngineTable> engines, ReportHost& host);

    void setEngineTable(std::shared_ptr<const EngineTable> engines) { m_engines = std::move(engines); }
    void setSignature(const ReportSignature& signature) { m_signature = signature; }

    // The engine-to-market map of the engine table as it is now.
    MarketMap marketMap() const;

    void createEngineSummaryReport(const Project& project) const;
    void createKeywordSummaryReport(const Project& project) const;
    void createRankingDetailsReport(const Project& project) const;
    // Whether the index page was written (ReportIndex::create).
    bool createHtmlReportIndex(const QString& projectName) const;

private:
    std::shared_ptr<const EngineTable> m_engines;
    ReportHost& m_host;
    ReportSignature m_signature;
};
