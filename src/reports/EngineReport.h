#pragma once

#include "foundation/KeywordList.h"
#include "foundation/Project.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class ReportHost;

// The keyword window's reports of one project on one engine: the HTML fragment rewritten
// after every completed lookup (the keyword summary takes it in whole), the fixed-width
// text report that opens at once, and the Report menu's items 1 to 3.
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

    // Report item 3: the spreadsheet report, when one is installed.
    void setSpreadsheetReport(std::function<void()> report) { m_spreadsheetReport = std::move(report); }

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
    // 1: opens the project's index page (a "Report" message when there is none); 2: the
    // text report; 3: the spreadsheet report; any other index: nothing.
    void reportItemClick(int index) const;

    // Whether a keyword is listed: it has a current position, or the project lists
    // keywords without one too.
    bool isListed(const Keyword& keyword) const;

private:
    QString buildText() const;

    Source m_source;
    ReportHost& m_host;
    std::function<void()> m_spreadsheetReport;
};
