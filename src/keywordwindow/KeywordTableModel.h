#pragma once

#include "foundation/KeywordList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <array>
#include <memory>

// The keyword window's keywords as a table: one row per keyword the list held at the last
// reload, its further-match rows included, in list order; one column per field. Rows show
// the keyword objects themselves, so a value the list changes shows once the row is
// refreshed. The row set follows the list only at reload, append and removal: a lookup's
// new rows wait for the reload at its end.
class KeywordTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Logical columns, in their default order.
    enum Column {
        ShowColumn,
        KeywordColumn,
        CountsColumn,
        PositionsColumn,
        PageColumn,
        LastPositionColumn,
        ChangeColumn,
        UrlColumn,
        StatusColumn,
        ColumnCount
    };

    explicit KeywordTableModel(QObject* parent = nullptr);

    static const std::array<QString, ColumnCount>& headerTexts();
    // The horizontal alignment of a column's cells.
    static Qt::Alignment columnAlignment(int column);
    // The Show column's pictures of a keyword with and without a position.
    void setShowIcons(const QIcon& found, const QIcon& notFound);

    // The rows become the list's keywords as it holds them now (none without a list).
    void reload(const KeywordList* list);
    // Rows for keywords added to the list since, after the others.
    void appendKeywords(const QList<KeywordList::KeywordPtr>& keywords);
    // Removes the rows, given in ascending order; neighbouring rows go as one block.
    void removeRowList(const QList<int>& rows);
    // The values of rows first..last may have changed.
    void refreshRows(int first, int last);
    void refreshKeyword(const Keyword* keyword);

    KeywordList::KeywordPtr keywordAt(int row) const;
    // The row of a keyword object, or -1.
    int rowOf(const Keyword* keyword) const;
    // A cell as the reports and the commands read it: the Show column gives "-1" when
    // ticked and "0" when not.
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // The user ticked or cleared a row's Show box; the keyword already carries it.
    void showBoxToggled(int row);
    // The user typed a new text for a row's keyword; whoever renames it refreshes the row.
    void renameRequested(int row, const QString& text);

private:
    QString value(const Keyword& keyword, int column) const;

    QList<KeywordList::KeywordPtr> m_rows;
    // rowOf's index, made when first asked after the rows changed.
    mutable QHash<const Keyword*, int> m_rowIndex;
    mutable bool m_indexValid = false;
    QIcon m_foundIcon;
    QIcon m_notFoundIcon;
};
