/*
 * Keeps one Row per keyword: a shared pointer to the list's keyword and a copy of its values taken
 * at reload or append. data() and text() read that copy, so later writes into the keywords do not
 * show until the next fill. Grid edits change only the copy and are passed on by signal. A hash
 * from keyword object to row number serves rowOf; it is rebuilt lazily after a reload or removal
 * and extended in place by appends.
 */
#include "keywordwindow/KeywordTableModel.h"

#include "foundation/ErrorLog.h"
#include "platform/AppError.h"

namespace {

// Both fill paths log a keyword that cannot be filled under this label.
const QString kFillLabel = QStringLiteral("frmAutoBid_AddNewRow error: ");

} // namespace

KeywordTableModel::KeywordTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Each column's alignment is settled once, not at every paint of a cell: a failure is
    // logged once and leaves that column at the view's default.
    for (int column = 0; column < ColumnCount; ++column) {
        try {
            // Vertical centring is added to every column; a column whose alignment throws keeps an
            // empty QVariant.
            m_alignments[size_t(column)] = QVariant(columnAlignment(column) | Qt::AlignVCenter);
        } catch (const std::exception& e) {
            ErrorLog::write(QStringLiteral("frmAutoBid_FormatColum error   "), e);
        }
    }
}

const std::array<QString, KeywordTableModel::ColumnCount>& KeywordTableModel::headerTexts()
{
    static const std::array<QString, ColumnCount> texts{
        QStringLiteral("Show"),      QStringLiteral("Keyword"), QStringLiteral("Counts"),
        QStringLiteral("Positions"), QStringLiteral("Page"),    QStringLiteral("Last Position"),
        QStringLiteral("Change"),    QStringLiteral("URL"),     QStringLiteral("Status")};
    return texts;
}

Qt::Alignment KeywordTableModel::columnAlignment(int column)
{
    if (column < 0 || column >= ColumnCount)
        throw platform::AppError(platform::err::SubscriptOutOfRange);
    // Show, Keyword and URL sit left; the six other columns are centred.
    const bool left = column == ShowColumn || column == KeywordColumn || column == UrlColumn;
    return left ? Qt::AlignLeft : Qt::AlignHCenter;
}

void KeywordTableModel::setShowIcons(const QIcon& found, const QIcon& notFound)
{
    m_foundIcon = found;
    m_notFoundIcon = notFound;
}

void KeywordTableModel::fillRow(Row& row, const KeywordList::KeywordPtr& keyword)
{
    if (!keyword)
        throw platform::AppError(platform::err::ObjectNotSet);
    row.keyword = keyword;
    // The keyword's values are copied into the row, so the row keeps them while the list's object
    // changes.
    row.shown = *keyword;
}

void KeywordTableModel::reload(const KeywordList* list)
{
    beginResetModel();
    const QList<KeywordList::KeywordPtr> keywords =
        list ? list->keywords() : QList<KeywordList::KeywordPtr>();
    // Assigned over the rows there were: a refill of the same keywords (the Show switches)
    // then mostly shares the texts they hold already, without new memory.
    m_rows.resize(keywords.size());
    // Counts only rows that took a keyword, so a failed keyword's slot is reused by the next one.
    qsizetype filled = 0;
    for (const KeywordList::KeywordPtr& keyword : keywords) {
        // A row that cannot be filled is left out; the others still come.
        try {
            fillRow(m_rows[filled], keyword);
            ++filled;
        } catch (const std::exception& e) {
            ErrorLog::write(kFillLabel, e);
        }
    }
    // Drops the slots that failed keywords left: five keywords with one null give five slots, then
    // four rows.
    m_rows.resize(filled);
    // Row numbers may all have changed, so rowOf rebuilds its hash when next asked.
    m_indexValid = false;
    endResetModel();
}

void KeywordTableModel::appendKeywords(const QList<KeywordList::KeywordPtr>& keywords)
{
    QList<Row> rows;
    rows.reserve(keywords.size());
    for (const KeywordList::KeywordPtr& keyword : keywords) {
        try {
            Row row;
            fillRow(row, keyword);
            rows.append(std::move(row));
        } catch (const std::exception& e) {
            ErrorLog::write(kFillLabel, e);
        }
    }
    // With nothing to insert, beginInsertRows is never called with a last row before its first.
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    // Appended rows follow all others, so existing entries stay right and only the new ones are
    // added; a stale index is left for rowOf to rebuild.
    if (m_indexValid) {
        for (int row = first; row < int(m_rows.size()); ++row)
            m_rowIndex.insert(m_rows.at(row).keyword.get(), row);
    }
    endInsertRows();
}

void KeywordTableModel::removeRowList(const QList<int>& rows)
{
    // From the bottom up, so that the row numbers above stay valid.
    qsizetype end = rows.size();
    while (end > 0) {
        qsizetype begin = end - 1;
        // Walks back over consecutive numbers to find the block's start: for rows 2,3,4,7,8 the
        // first block is 7 and 8 (first 7, count 2), then 2 to 4 (first 2, count 3).
        while (begin > 0 && rows.at(begin - 1) == rows.at(begin) - 1)
            --begin;
        const int first = rows.at(begin);
        const int count = int(end - begin);
        // A block that falls outside the rows is skipped without a signal.
        if (first >= 0 && first + count <= int(m_rows.size())) {
            beginRemoveRows({}, first, first + count - 1);
            m_rows.remove(first, count);
            m_indexValid = false;
            endRemoveRows();
        }
        end = begin;
    }
}

void KeywordTableModel::takeNewText(const Keyword* keyword)
{
    const int row = rowOf(keyword);
    if (row < 0)
        return;
    // Only the copy's text changes; the other values stay as filled, and a keyword not in the
    // table is ignored.
    m_rows[row].shown.setText(keyword->text());
    const QModelIndex cell = index(row, KeywordColumn);
    Q_EMIT dataChanged(cell, cell);
}

KeywordList::KeywordPtr KeywordTableModel::keywordAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows.at(row).keyword : nullptr;
}

int KeywordTableModel::rowOf(const Keyword* keyword) const
{
    // Builds the keyword-to-row hash from all rows in one pass, then serves lookups until rows are
    // reset or removed.
    if (!m_indexValid) {
        m_rowIndex.clear();
        m_rowIndex.reserve(m_rows.size());
        for (int row = 0; row < int(m_rows.size()); ++row)
            m_rowIndex.insert(m_rows.at(row).keyword.get(), row);
        m_indexValid = true;
    }
    return m_rowIndex.value(keyword, -1);
}

QString KeywordTableModel::value(const Keyword& keyword, int column) const
{
    switch (column) {
    case ShowColumn:
        return keyword.isOptimized() ? QStringLiteral("-1") : QStringLiteral("0");
    case KeywordColumn:
        return keyword.text();
    case CountsColumn:
        return keyword.resultCount();
    case PositionsColumn:
        return keyword.position();
    case PageColumn:
        return keyword.page();
    case LastPositionColumn:
        return keyword.lastPosition();
    case ChangeColumn:
        return keyword.change();
    case UrlColumn:
        return keyword.url();
    case StatusColumn:
        return keyword.status();
    default:
        return {};
    }
}

QString KeywordTableModel::text(int row, int column) const
{
    // Reads the row's copy, not the live keyword; a row out of range gives an empty text.
    return row >= 0 && row < int(m_rows.size()) ? value(m_rows.at(row).shown, column) : QString();
}

bool KeywordTableModel::isTicked(int row) const
{
    return row >= 0 && row < int(m_rows.size()) && m_rows.at(row).shown.isOptimized();
}

int KeywordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int KeywordTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant KeywordTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Keyword& keyword = m_rows.at(index.row()).shown;
    const bool show = index.column() == ShowColumn;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The Show cell carries no text, only its check state and icon.
        return show ? QVariant() : QVariant(value(keyword, index.column()));
    case Qt::CheckStateRole:
        return show ? QVariant(keyword.isOptimized() ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DecorationRole:
        if (!show)
            return {};
        // A keyword with an empty position gets the not-found icon.
        return keyword.position().isEmpty() ? m_notFoundIcon : m_foundIcon;
    case Qt::TextAlignmentRole:
        return m_alignments[size_t(index.column())];
    default:
        return {};
    }
}

bool KeywordTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return false;
    const bool show = index.column() == ShowColumn;
    if (show && role == Qt::CheckStateRole) {
        // Only the row's copy is ticked here; showBoxToggled lets the receiver set the keyword
        // itself.
        m_rows[index.row()].shown.setOptimized(value.toInt() == Qt::Checked);
        Q_EMIT dataChanged(index, index);
        Q_EMIT showBoxToggled(index.row());
        return true;
    }
    if (index.column() == KeywordColumn && role == Qt::EditRole) {
        // The row is not changed here: the receiver decides whether to rename and then calls
        // takeNewText. True is returned either way.
        Q_EMIT renameRequested(index.row(), value.toString());
        return true;
    }
    return false;
}

Qt::ItemFlags KeywordTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every text cell takes an editor; the grid's edit rule says which may open.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Show cells are checkable and never editable; all other cells take an editor.
    if (index.column() == ShowColumn)
        f |= Qt::ItemIsUserCheckable;
    else
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant KeywordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and unknown sections get no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return headerTexts()[size_t(section)];
    return {};
}
