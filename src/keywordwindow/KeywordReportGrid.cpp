/*
 * Passes row count and cell texts straight through to the keyword grid, and reports the table
 * model's fixed column count.
 */
#include "keywordwindow/KeywordReportGrid.h"

#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordTableModel.h"

int KeywordReportGrid::rows() const
{
    return m_grid.rows();
}

int KeywordReportGrid::columns() const
{
    return KeywordTableModel::ColumnCount;
}

QString KeywordReportGrid::text(int row, int position) const
{
    return m_grid.text(row, position);
}
