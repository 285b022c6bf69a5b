#include "keywordwindow/KeywordReportGrid.h"

#include "keywordwindow/KeywordFilterModel.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordTableModel.h"

int KeywordReportGrid::rows() const
{
    return m_grid.shownRows()->rowCount() + 1;
}

int KeywordReportGrid::columns() const
{
    return KeywordTableModel::ColumnCount;
}

QString KeywordReportGrid::text(int row, int position) const
{
    const int column = m_grid.logicalAt(position);
    if (column < 0 || row < 0 || row >= rows())
        return {};
    if (row == 0)
        return KeywordTableModel::headerTexts()[size_t(column)];
    const KeywordFilterModel& shown = *m_grid.shownRows();
    return shown.table()->text(shown.tableRow(row - 1), column);
}
