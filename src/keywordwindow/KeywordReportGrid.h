#pragma once

#include "reports/ReportGrid.h"

class KeywordGrid;

// The keywords the window shows as the reports read them: the Show filter's rows in their
// order, the columns at their positions on screen; the texts come from the keyword table.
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
