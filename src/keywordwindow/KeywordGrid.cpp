#include "keywordwindow/KeywordGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <vector>

namespace {

// Tips are shown as plain text: a keyword or title such as "<b>x</b>" must read as typed.
QString plainTip(const QString& text)
{
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

// The cells of the grid by model row and logical column; the grid maps positions to
// logical columns through its header.
class KeywordGridModel : public QAbstractTableModel
{
public:
    struct Cell
    {
        QString text;
        bool checked = false;
        QIcon icon;
    };

    KeywordGridModel(KeywordGrid* grid, int columns)
        : QAbstractTableModel(grid), m_grid(grid), m_headers(columns), m_alignment(columns, Qt::AlignLeft)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rowCount; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Cell& cell = this->cell(index.row(), index.column());
        const bool check = index.column() == m_checkColumn;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return check ? QVariant() : QVariant(cell.text);
        case Qt::CheckStateRole:
            return check ? QVariant(cell.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
        case Qt::DecorationRole:
            return cell.icon.isNull() ? QVariant() : QVariant(cell.icon);
        case Qt::TextAlignmentRole:
            return QVariant(m_alignment[size_t(index.column())] | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid())
            return false;
        const bool check = index.column() == m_checkColumn;
        Cell& cell = this->cell(index.row(), index.column());
        if (check && role == Qt::CheckStateRole) {
            if (!m_grid->allowEdit(index.row(), index.column()))
                return false;
            cell.checked = value.toInt() == Qt::Checked;
        } else if (!check && role == Qt::EditRole) {
            cell.text = value.toString();
        } else {
            return false;
        }
        Q_EMIT dataChanged(index, index);
        Q_EMIT m_grid->cellEdited(index.row() + 1, m_grid->positionOf(index.column()));
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.column() == m_checkColumn)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < int(m_headers.size()))
            return m_headers[size_t(section)];
        return {};
    }

    Cell& cell(int row, int column) { return m_cells[size_t(row) * m_headers.size() + size_t(column)]; }
    const Cell& cell(int row, int column) const
    {
        return m_cells[size_t(row) * m_headers.size() + size_t(column)];
    }

    void changed(int row, int column)
    {
        if (!m_filling) {
            const QModelIndex i = index(row, column);
            Q_EMIT dataChanged(i, i);
        }
    }

    void clearRows()
    {
        beginResetModel();
        m_cells.clear();
        m_rowCount = 0;
        endResetModel();
    }

    int addRow()
    {
        // One flat block of cells: a row costs no allocation of its own.
        const int row = m_rowCount;
        if (!m_filling)
            beginInsertRows({}, row, row);
        m_cells.resize(m_cells.size() + m_headers.size());
        ++m_rowCount;
        if (!m_filling)
            endInsertRows();
        return row;
    }

    void removeRowBlock(int row, int count)
    {
        beginRemoveRows({}, row, row + count - 1);
        const auto first = m_cells.begin() + qsizetype(size_t(row) * m_headers.size());
        m_cells.erase(first, first + qsizetype(size_t(count) * m_headers.size()));
        m_rowCount -= count;
        endRemoveRows();
    }

    void reserve(int rows) { m_cells.reserve(size_t(rows) * m_headers.size()); }

    void beginFill()
    {
        if (!m_filling)
            beginResetModel();
        m_filling = true;
    }
    void endFill()
    {
        if (m_filling) {
            m_filling = false;
            endResetModel();
        }
    }

    void setHeader(int column, const QString& text)
    {
        m_headers[size_t(column)] = text;
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    }
    QString header(int column) const { return m_headers[size_t(column)]; }
    void setAlignment(int column, Qt::Alignment a)
    {
        m_alignment[size_t(column)] = a;
        if (m_rowCount > 0)
            Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
    }
    Qt::Alignment alignment(int column) const { return m_alignment[size_t(column)]; }
    void setCheckColumn(int column) { m_checkColumn = column; }

private:
    KeywordGrid* m_grid;
    std::vector<QString> m_headers;
    std::vector<Qt::Alignment> m_alignment;
    std::vector<Cell> m_cells; // row by row
    int m_rowCount = 0;
    int m_checkColumn = -1;
    bool m_filling = false;
};

KeywordGrid::KeywordGrid(int columns, QWidget* parent)
    : QTableView(parent), m_model(new KeywordGridModel(this, columns))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setIconSize(QSize(16, 16));
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    horizontalHeader()->setMouseTracking(true);
    horizontalHeader()->viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);
    horizontalHeader()->viewport()->installEventFilter(this);

    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { Q_EMIT columnMoved(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Q_EMIT rowSelectionChanged(); });
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, &KeywordGrid::onSliderMoved);
}

KeywordGrid::~KeywordGrid() = default;

int KeywordGrid::columns() const
{
    return m_model->columnCount();
}

int KeywordGrid::rows() const
{
    return m_model->rowCount() + 1;
}

void KeywordGrid::clearRows()
{
    m_model->clearRows();
}

int KeywordGrid::addRow()
{
    return m_model->addRow() + 1;
}

void KeywordGrid::removeRow(int row)
{
    removeRows(row, 1);
}

void KeywordGrid::removeRows(int row, int count)
{
    if (row < 1 || count < 1 || row >= rows())
        return;
    m_model->removeRowBlock(row - 1, std::min(count, rows() - row));
}

void KeywordGrid::beginFill()
{
    m_model->beginFill();
}

void KeywordGrid::reserveRows(int count)
{
    m_model->reserve(count);
}

void KeywordGrid::endFill()
{
    m_model->endFill();
}

int KeywordGrid::logicalAt(int position) const
{
    return horizontalHeader()->logicalIndex(position);
}

int KeywordGrid::positionOf(int logical) const
{
    return horizontalHeader()->visualIndex(logical);
}

QString KeywordGrid::text(int row, int position) const
{
    const int c = logicalAt(position);
    if (c < 0 || row < 0 || row >= rows())
        return {};
    if (row == 0)
        return m_model->header(c);
    const KeywordGridModel::Cell& cell = m_model->cell(row - 1, c);
    if (m_model->flags(m_model->index(row - 1, c)) & Qt::ItemIsUserCheckable)
        return cell.checked ? QStringLiteral("-1") : QStringLiteral("0");
    return cell.text;
}

void KeywordGrid::setText(int row, int position, const QString& text)
{
    const int c = logicalAt(position);
    if (c < 0 || row < 0 || row >= rows())
        return;
    if (row == 0) {
        m_model->setHeader(c, text);
        return;
    }
    m_model->cell(row - 1, c).text = text;
    m_model->changed(row - 1, c);
}

void KeywordGrid::setHeaderText(int position, const QString& text)
{
    setText(0, position, text);
}

void KeywordGrid::setIcon(int row, int position, const QIcon& icon)
{
    const int c = logicalAt(position);
    if (c < 0 || row < 1 || row >= rows())
        return;
    m_model->cell(row - 1, c).icon = icon;
    m_model->changed(row - 1, c);
}

QIcon KeywordGrid::icon(int row, int position) const
{
    const int c = logicalAt(position);
    if (c < 0 || row < 1 || row >= rows())
        return {};
    return m_model->cell(row - 1, c).icon;
}

void KeywordGrid::setCheckColumn(int position)
{
    m_model->setCheckColumn(logicalAt(position));
}

bool KeywordGrid::isChecked(int row, int position) const
{
    const int c = logicalAt(position);
    if (c < 0 || row < 1 || row >= rows())
        return false;
    return m_model->cell(row - 1, c).checked;
}

void KeywordGrid::setChecked(int row, int position, bool checked)
{
    const int c = logicalAt(position);
    if (c < 0 || row < 1 || row >= rows())
        return;
    m_model->cell(row - 1, c).checked = checked;
    m_model->changed(row - 1, c);
}

void KeywordGrid::setColumnAlignment(int position, Qt::Alignment alignment)
{
    m_model->setAlignment(logicalAt(position), alignment);
}

Qt::Alignment KeywordGrid::columnAlignment(int position) const
{
    return m_model->alignment(logicalAt(position));
}

void KeywordGrid::setColumnWidthAt(int position, int width)
{
    horizontalHeader()->resizeSection(logicalAt(position), width);
}

int KeywordGrid::columnWidthAt(int position) const
{
    return horizontalHeader()->sectionSize(logicalAt(position));
}

void KeywordGrid::moveColumn(int from, int to)
{
    horizontalHeader()->moveSection(from, to);
}

QList<int> KeywordGrid::selectedRowNumbers() const
{
    QList<int> out;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        out.append(i.row() + 1);
    std::sort(out.begin(), out.end());
    return out;
}

int KeywordGrid::firstSelectedRow() const
{
    const QList<int> selected = selectedRowNumbers();
    return selected.isEmpty() ? -1 : selected.first();
}

bool KeywordGrid::isRowSelected(int row) const
{
    return row >= 1 && row < rows() && selectionModel()->isRowSelected(row - 1, {});
}

void KeywordGrid::selectRow(int row)
{
    selectRows({row});
}

void KeywordGrid::selectRows(const QList<int>& rowNumbers)
{
    QItemSelection selection;
    for (int row : rowNumbers) {
        if (row >= 1 && row < rows())
            selection.select(m_model->index(row - 1, 0), m_model->index(row - 1, columns() - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rowNumbers.isEmpty() && rowNumbers.first() >= 1 && rowNumbers.first() < rows()) {
        selectionModel()->setCurrentIndex(m_model->index(rowNumbers.first() - 1, 0),
                                          QItemSelectionModel::NoUpdate);
        scrollTo(m_model->index(rowNumbers.first() - 1, 0));
    }
}

void KeywordGrid::clearRowSelection()
{
    selectionModel()->clearSelection();
}

void KeywordGrid::setToolTipText(const QString& text)
{
    m_toolTip = text;
    const QString tip = plainTip(text);
    setToolTip(tip);
    viewport()->setToolTip(tip);
    horizontalHeader()->setToolTip(tip);
    horizontalHeader()->viewport()->setToolTip(tip);
}

void KeywordGrid::setScrollTipText(const QString& text)
{
    m_scrollTip = text;
    if (isVisible() && !text.isEmpty()) {
        QScrollBar* bar = verticalScrollBar();
        QToolTip::showText(bar->mapToGlobal(QPoint(-10, bar->height() / 2)), plainTip(text), bar);
    }
}

int KeywordGrid::rowAtPoint(const QPoint& viewportPoint) const
{
    const int r = rowAt(viewportPoint.y());
    return r < 0 ? -1 : r + 1;
}

bool KeywordGrid::allowEdit(int modelRow, int logical) const
{
    return !m_editFilter || m_editFilter(modelRow + 1, positionOf(logical));
}

bool KeywordGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (index.isValid() && trigger != QAbstractItemView::CurrentChanged && trigger != NoEditTriggers &&
        !allowEdit(index.row(), index.column()))
        return false;
    return QTableView::edit(index, trigger, event);
}

bool KeywordGrid::eventFilter(QObject* watched, QEvent* event)
{
    const bool header = watched == horizontalHeader()->viewport();
    if (event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        const int position = horizontalHeader()->visualIndexAt(p.x());
        Q_EMIT mouseMovedOver(header ? 0 : rowAtPoint(p), position);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton)
            Q_EMIT rightButtonReleased(e->globalPosition().toPoint());
    }
    return QTableView::eventFilter(watched, event);
}

void KeywordGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        event->accept();
        Q_EMIT deleteKeyPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void KeywordGrid::onSliderMoved(int value)
{
    Q_EMIT scrollTipRequested(value + 1);
}
