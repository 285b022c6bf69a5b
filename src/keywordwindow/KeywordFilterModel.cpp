/*
 * Filters the keyword table by the Show rule: every row while m_showAll is set, else only rows the
 * table reports as ticked.
 */
#include "keywordwindow/KeywordFilterModel.h"

#include "keywordwindow/KeywordTableModel.h"

KeywordFilterModel::KeywordFilterModel(KeywordTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_table(source)
{
    // Rows keep the list's order and are judged only when they come.
    setDynamicSortFilter(false);
    setSourceModel(source);
}

int KeywordFilterModel::tableRow(int row) const
{
    // Out-of-range rows give -1 before index() is built, so callers can pass any grid-derived
    // number.
    if (row < 0 || row >= rowCount())
        return -1;
    return mapToSource(index(row, 0)).row();
}

bool KeywordFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (m_showAll)
        return true;
    return m_table->isTicked(sourceRow);
}
