#pragma once

#include "reports/Worksheet.h"

#include <QList>
#include <QString>
#include <optional>

// A spreadsheet built in memory from the report template and written as one .xlsx file at
// the end. Sheets are named by the caller, cells by 1-based row and column numbers,
// blocks by address text ("C4:H4"). Cell texts are kept as text, never taken as formulas.
//
// The setters end silently when the sheet or the address does not exist (the report goes
// on with its next cell), except changeFont, which shows the error in a box.
class SpreadsheetReport
{
public:
    using FontChange = Worksheet::FontChange;

    // Starts the sheets from the template and makes reportFile the file that
    // writeAndOpen replaces. Shows the wait pointer. Throws platform::AppError when the
    // template cannot be read.
    void open(const QString& templateFile, const QString& reportFile);

    void setText(const QString& sheet, int row, int column, const QString& text);
    void merge(const QString& sheet, const QString& range);
    void setFill(const QString& sheet, const QString& range, int red, int green, int blue);
    void changeFont(const QString& sheet, const QString& range, const FontChange& change);

    // Writes the workbook over the report file in one step and opens it in the desktop's
    // program for spreadsheets. Returns whether a program took it. Throws
    // platform::AppError when the file cannot be written (the previous file stays whole).
    bool writeAndOpen();
    // The workbook is in the user's hands: restores the default pointer.
    void setVisible(bool visible);

    bool hasSheet(const QString& name) const { return find(name) != nullptr; }

    // "A" to "Z" for 1 to 26, "AA" to "AZ" for 27 to 52, "BA" to "BZ" for 53 to 78. Any
    // other number shows "Unable to Return Column Letter" and gives "".
    static QString columnLetter(int column);

private:
    const Worksheet* find(const QString& name) const;
    Worksheet* find(const QString& name);

    QList<Worksheet> m_sheets;
    QString m_reportFile;
};
