#pragma once

#include "reports/ReportGrid.h"

class KeywordGrid;

// The keyword grid as the reports read it: its rows as shown (the Show filter leaves the
// hidden keywords out of the grid), columns by their position on screen.
class KeywordReportGrid : public ReportGrid
{
public:
    explicit KeywordReportGrid(const KeywordGrid& grid) : m_grid(grid) {}

    int rows() const override;
    int columns() const override;
    QString text(int row, int position) const override;

private:
    const KeywordGrid& m_grid;
};
