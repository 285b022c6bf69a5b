#pragma once

#include "foundation/KeywordList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <memory>

// The keyword window's keywords as a table: one row per keyword the list held at the last
// reload, its further-match rows included, in list order; one column per field. A row shows
// its keyword's values as they were when the row came (reload or append): a running lookup
// writes into the keywords, and the grid shows its results at the reload that ends it. Only
// the grid's own edits (the Show box, a rename) change a row in between.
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
    // The horizontal alignment of a column's cells; throws AppError 9 for a column the
    // table does not have.
    static Qt::Alignment columnAlignment(int column);
    // The Show column's pictures of a keyword with and without a position.
    void setShowIcons(const QIcon& found, const QIcon& notFound);

    // The rows become the list's keywords as it holds them now (none without a list).
    void reload(const KeywordList* list);
    // Rows for keywords added to the list since, after the others. At either fill a keyword
    // whose row cannot be filled (a null one) is logged and gets no row.
    void appendKeywords(const QList<KeywordList::KeywordPtr>& keywords);
    // Makes room for count rows in all, before many are appended a few at a time.
    void reserveRows(int count) { m_rows.reserve(count); }
    // Removes the rows, given in ascending order; neighbouring rows go as one block.
    void removeRowList(const QList<int>& rows);
    // The row of a renamed keyword takes its new text; its other cells stay as they were.
    void takeNewText(const Keyword* keyword);

    // The list's keyword object a row stands for.
    KeywordList::KeywordPtr keywordAt(int row) const;
    // The row of a keyword object, or -1.
    int rowOf(const Keyword* keyword) const;
    // A cell as the reports and the commands read it: the Show column gives "-1" when
    // ticked and "0" when not.
    QString text(int row, int column) const;
    // Whether a row's Show box is ticked.
    bool isTicked(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // The user ticked or cleared a row's Show box; whoever keeps the keywords takes it over.
    void showBoxToggled(int row);
    // The user typed a new text for a row's keyword; whoever renames it refreshes the row.
    void renameRequested(int row, const QString& text);

private:
    struct Row
    {
        KeywordList::KeywordPtr keyword;
        // Its values as the row shows them.
        Keyword shown;
    };

    // A row's values from its keyword; throws AppError 91 for a null keyword.
    static void fillRow(Row& row, const KeywordList::KeywordPtr& keyword);
    QString value(const Keyword& keyword, int column) const;

    QList<Row> m_rows;
    // rowOf's index, made when first asked after the rows changed.
    mutable QHash<const Keyword*, int> m_rowIndex;
    mutable bool m_indexValid = false;
    QIcon m_foundIcon;
    QIcon m_notFoundIcon;
    // Each column's alignment; an empty value draws as the view's default.
    std::array<QVariant, ColumnCount> m_alignments;
};
