#pragma once

#include "foundation/ReportSignature.h"
#include "reports/MarketMap.h"

#include <QStringList>

class Project;
class ReportHost;

// The ranking details: per engine of the project a detail page ("<engine>Details.html")
// holding every keyword's result-list fragment of the last lookup on that engine, and
// "rankingdetail.html" with a table of links to the detail pages, one column per run of
// engines of one market.
class RankingDetailsReport
{
public:
    RankingDetailsReport(const ReportSignature& signature, const MarketMap& markets, ReportHost& host);

    // The keywords are the project's own keyword list file's, whichever project is shown.
    // False (logged) when a page could not be built or written; pages written before stay,
    // and a page not written keeps its earlier file whole.
    bool create(const Project& project) const;
    // The same with a given keyword list, in order.
    bool create(const Project& project, const QStringList& keywords) const;

    // The project's keywords as its keyword list file holds them.
    static QStringList projectKeywords(const QString& projectName);

private:
    ReportSignature m_signature;
    MarketMap m_markets;
    ReportHost& m_host;
};
