#pragma once

#include <QSortFilterProxyModel>

class KeywordTableModel;

// The Show filter over the keyword table: all rows, or only the keywords ticked in the Show
// column. A row is judged when the rows are reloaded or added, not when its box changes, so
// a keyword cleared while only ticked ones show stays in view until the next reload.
class KeywordFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit KeywordFilterModel(KeywordTableModel* source, QObject* parent = nullptr);

    bool showsAll() const { return m_showAll; }
    // Takes effect at the table's next reload.
    void setShowAll(bool showAll) { m_showAll = showAll; }

    KeywordTableModel* table() const { return m_table; }
    // The table row of a row shown, or -1.
    int tableRow(int row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    KeywordTableModel* m_table;
    bool m_showAll = false;
};
