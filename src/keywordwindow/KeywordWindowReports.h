#pragma once

#include "platform/SaveFailures.h"

#include <functional>

class KeywordWindow;

// The engine reports of a keyword window (HTML fragment, the Report commands, the
// spreadsheet). Implemented above the window; a window without one writes no report.
class KeywordWindowReports
{
public:
    virtual ~KeywordWindowReports() = default;
    // Rewrites the engine's HTML fragment; called after each completed lookup.
    virtual void createHtmlReport(KeywordWindow& window) = 0;
    // The same at the end of a lookup; done runs once the fragment is written, with the file
    // that could not be, for the lookup's one box. Here that is at once; an implementation
    // that writes it later runs done only while the window exists.
    virtual void createHtmlReportAfterLookup(KeywordWindow& window,
                                             std::function<void(QList<platform::FileFailure>)> done)
    {
        createHtmlReport(window);
        done({});
    }
    // The same after a stopped lookup that has saved what it finished: the window's status
    // stays as the stop set it, and a page that could not be written is told in the window's
    // next box.
    virtual void createHtmlReportAfterStop(KeywordWindow& window) { createHtmlReport(window); }
    // The Report commands: the project's index page, the text report, the spreadsheet.
    virtual void openReportIndex(KeywordWindow& window) = 0;
    virtual void createTextReport(KeywordWindow& window) = 0;
    virtual void createSpreadsheetReport(KeywordWindow& window) = 0;
};
