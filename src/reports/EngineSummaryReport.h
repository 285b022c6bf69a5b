#pragma once

#include "foundation/ReportSignature.h"
#include "reports/MarketMap.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Project;
class ReportHost;

// One table of the engine summary: a run of consecutive project engines of one market.
// rows[0] is the header ("EnginesKeyword", then the engine names); every later row is a
// keyword followed by its position on each engine of the run ("" when that engine's
// results do not list it). A group without engines has no rows.
struct EngineSummaryGroup
{
    QString market;
    QList<QStringList> rows;
};
using EngineSummaryData = QList<EngineSummaryGroup>;

// The engine summary ("Engine -> Keyword Summary Report", enginesummary.html): per market
// a table with one column per project engine and one row per keyword, each cell the
// keyword's current position as the engine's last lookup stored it. Built from the
// stored results files only.
class EngineSummaryReport
{
public:
    EngineSummaryReport(const ReportSignature& signature, const MarketMap& markets, ReportHost& host);

    // Collects and, when there is a group, writes the page.
    void create(const Project& project) const;
    // The tables; nullopt (logged) when the project has no engine list at all.
    //
    // Row order: a keyword met for the first time in a table is appended; every later
    // line for a keyword already there moves its row up to directly below the header.
    std::optional<EngineSummaryData> collect(const Project& project) const;
    // Writes enginesummary.html; false (logged) when it could not be written, the earlier
    // file then stays whole.
    bool write(const Project& project, const EngineSummaryData& data) const;
    QString page(const Project& project, const EngineSummaryData& data) const;

    // How many of engines map to market (letter case ignored).
    static int enginesCount(const MarketMap& markets, const QStringList& engines, const QString& market);
    // An engine name without its bracketed market suffix: "Bing (US)" gives "Bing ";
    // "(AU)" and "(uk)" stay, as does a name whose ")" comes before its "(".
    static QString trimBracketString(const QString& engine);

private:
    ReportSignature m_signature;
    MarketMap m_markets;
    ReportHost& m_host;
};
