/*
 * Hands each report request to a new report object, giving it the current signature and the host.
 * The engine summary and ranking details also get a market map, rebuilt from the current engine
 * table on every call.
 */
#include "reports/ProjectReports.h"

#include "lookup/EngineTable.h"
#include "reports/EngineSummaryReport.h"
#include "reports/KeywordSummaryReport.h"
#include "reports/RankingDetailsReport.h"
#include "reports/ReportHost.h"
#include "reports/ReportIndex.h"

ProjectReports::ProjectReports(std::shared_ptr<const EngineTable> engines, ReportHost& host)
    : m_engines(std::move(engines)), m_host(host)
{
}

MarketMap ProjectReports::marketMap() const
{
    // The pointer can be null after setEngineTable with an empty pointer; fromEngineTable then
    // returns an empty map.
    return MarketMap::fromEngineTable(m_engines.get());
}

void ProjectReports::createEngineSummaryReport(const Project& project) const
{
    EngineSummaryReport(m_signature, marketMap(), m_host).create(project);
}

void ProjectReports::createKeywordSummaryReport(const Project& project) const
{
    KeywordSummaryReport(m_signature, m_host).create(project);
}

void ProjectReports::createRankingDetailsReport(const Project& project) const
{
    RankingDetailsReport(m_signature, marketMap(), m_host).create(project);
}

bool ProjectReports::createHtmlReportIndex(const QString& projectName) const
{
    return ReportIndex(m_signature, m_host).create(projectName);
}
