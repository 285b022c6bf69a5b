#pragma once

class KeywordWindow;

// The engine reports of a keyword window (HTML fragment, the Report menu, the
// spreadsheet). Implemented above the window; a window without one writes no report.
class KeywordWindowReports
{
public:
    virtual ~KeywordWindowReports() = default;
    // Rewrites the engine's HTML fragment; called after each completed lookup.
    virtual void createHtmlReport(KeywordWindow& window) = 0;
    virtual void reportMenuItemClicked(KeywordWindow& window, int index) = 0;
    virtual void excelReport(KeywordWindow& window) = 0;
};
