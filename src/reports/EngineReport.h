#pragma once

#include "foundation/KeywordList.h"
#include "foundation/Project.h"

#include <QList>
#include <QString>
#include <optional>

class ReportHost;

// The keyword window's reports of one project on one engine: the HTML fragment rewritten
// after every completed lookup (the keyword summary takes it in whole), the fixed-width
// text report that opens at once, and the Report commands.
class EngineReport
{
public:
    // What the reports show, as the keyword window holds it at the moment of the call.
    struct Source
    {
        QList<KeywordList::KeywordPtr> keywords; // in list order
        Project project;                         // its ExcludeUnRanking option and addresses
        QString projectName;
        QString engineName;
        int gridRowCount = 0; // header row included; below 1 the reports are empty
    };

    EngineReport(Source source, ReportHost& host);

    // The fragment; nullopt (logged) when it could not be built.
    std::optional<QString> htmlReport() const;
    // The fragment as htmlReport builds it, touching nothing but the source, so that it may
    // be built away from the window's thread over a source of its own. Throws on failure.
    QString buildHtml() const;
    // The text report; nullopt (logged) when it could not be built.
    std::optional<QString> textReport() const;
    // Builds and writes the engine's ".html" file. A report that could not be built or
    // written leaves the earlier file whole.
    bool createHtmlReport() const;
    // Builds and writes the engine's ".txt" file and opens it.
    bool createTextReport() const;
    // Opens the project's index page; a "Report" message when there is none.
    void openIndexPage() const;

    // Whether a keyword is listed: it has a current position, or the project lists
    // keywords without one too.
    bool isListed(const Keyword& keyword) const;

private:
    QString buildText() const;

    Source m_source;
    ReportHost& m_host;
};
