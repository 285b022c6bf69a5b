#pragma once

#include <QString>
#include <functional>

class Project;
class ReportGrid;

// The keyword window's spreadsheet report: the project's addresses, the engine and the
// keyword grid, written from the report template into ReportFiles::spreadsheetFile and
// opened in the desktop's program for spreadsheets.
namespace KeywordSpreadsheet {

struct Source
{
    const Project* project = nullptr; // its tracked addresses, in order
    QString projectName;
    QString engineName;
    const ReportGrid* grid = nullptr;
    // Clears the main window's status text when the report ends (may be empty).
    std::function<void()> clearStatus;
};

// Writes and opens the report; every failure is shown (and a failed write logged), none
// is thrown. A grid without rows does nothing.
void create(const Source& source);

// The template in the installed defaults.
QString templateFile();

} // namespace KeywordSpreadsheet
