#pragma once

#include <QString>

// A grid of texts as a window shows it, for the reports that copy it: row 0 is the header
// row, rows 1 and up the rows shown, in their order on screen; columns are addressed by
// the position where they stand on screen.
class ReportGrid
{
public:
    virtual ~ReportGrid() = default;
    // Rows counted with the header row; 0 for a grid without even a header row.
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    virtual QString text(int row, int position) const = 0;
};
