#pragma once

#include "foundation/ReportSignature.h"

class Project;
class ReportHost;

// The keyword summary ("keywordsummary.html"): engine after engine, the engine report
// fragment that the keyword window wrote after its last lookup, taken in whole.
class KeywordSummaryReport
{
public:
    KeywordSummaryReport(const ReportSignature& signature, ReportHost& host);

    // Writes the page; false (logged) when it could not be built or written, the earlier
    // file then stays whole.
    bool create(const Project& project) const;

private:
    ReportSignature m_signature;
    ReportHost& m_host;
};
