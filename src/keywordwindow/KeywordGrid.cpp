/*
 * Wraps QTableView so the keyword window can address cells by grid row (0 = header, keywords from
 * 1) and on-screen column position. Each public accessor converts those numbers to model rows and
 * logical columns through the filter model and the horizontal header. Mouse moves, right-button
 * releases and the Delete key are caught by event filters and handlers and re-sent as signals. The
 * optional edit filter and scroll tip source are called with grid numbers, and any exception they
 * throw is logged and absorbed.
 */
#include "keywordwindow/KeywordGrid.h"

#include "foundation/ErrorLog.h"
#include "keywordwindow/KeywordFilterModel.h"
#include "keywordwindow/KeywordTableModel.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

namespace {

// Tips are shown as plain text: a keyword or title such as "<b>x</b>" must read as typed.
QString plainTip(const QString& text)
{
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    // Escaping makes markup show as typed, and the pre style keeps its spaces and line breaks;
    // text that cannot be rich text is returned unchanged.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

KeywordGrid::KeywordGrid(KeywordFilterModel* rows, QWidget* parent) : QTableView(parent), m_rows(rows)
{
    setModel(rows);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels, so every keyword row has the same fixed height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setIconSize(QSize(16, 16));
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    horizontalHeader()->setMouseTracking(true);
    horizontalHeader()->viewport()->setMouseTracking(true);
    // Both viewports route their events through eventFilter, which turns mouse moves and right
    // releases into signals.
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
    return model()->columnCount();
}

int KeywordGrid::rows() const
{
    // One more than the model's rows, because row 0 is the header row.
    return model()->rowCount() + 1;
}

int KeywordGrid::logicalAt(int position) const
{
    return horizontalHeader()->logicalIndex(position);
}

int KeywordGrid::positionOf(int logical) const
{
    return horizontalHeader()->visualIndex(logical);
}

QModelIndex KeywordGrid::cellIndex(int row, int position) const
{
    const int c = logicalAt(position);
    // Row 0 and rows past the end give an invalid index, so icon() yields a null icon for them.
    if (c < 0 || row < 1 || row >= rows())
        return {};
    return model()->index(row - 1, c);
}

QString KeywordGrid::text(int row, int position) const
{
    const int column = logicalAt(position);
    if (column < 0 || row < 0 || row >= rows())
        return {};
    // Header text comes from the model's static list, indexed by the logical column at that
    // position.
    if (row == 0)
        return KeywordTableModel::headerTexts()[size_t(column)];
    const KeywordFilterModel& shown = *shownRows();
    // Grid row 2 is shown row 1, which tableRow maps back to the table row the text is read from.
    return shown.table()->text(shown.tableRow(row - 1), column);
}

QIcon KeywordGrid::icon(int row, int position) const
{
    return cellIndex(row, position).data(Qt::DecorationRole).value<QIcon>();
}

Qt::Alignment KeywordGrid::columnAlignment(int position) const
{
    return KeywordTableModel::columnAlignment(logicalAt(position));
}

void KeywordGrid::moveColumn(int from, int to)
{
    horizontalHeader()->moveSection(from, to);
}

QList<int> KeywordGrid::selectedRowNumbers() const
{
    QList<int> out;
    // Only rows selected across every column count; each model row becomes a grid number by adding
    // 1.
    for (const QModelIndex& i : selectionModel()->selectedRows())
        out.append(i.row() + 1);
    // The selection lists rows in range order, not row order, so they are sorted before the first
    // is taken.
    std::sort(out.begin(), out.end());
    return out;
}

int KeywordGrid::firstSelectedRow() const
{
    const QList<int> selected = selectedRowNumbers();
    return selected.isEmpty() ? -1 : selected.first();
}

bool KeywordGrid::hasSelectedRows() const
{
    if (!selectionModel()->hasSelection())
        return false;
    // Rows are selected whole: a range across every column holds selected rows.
    const int last = columns() - 1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        // A whole-width range proves a selected row without walking the rows it covers.
        if (range.left() == 0 && range.right() == last)
            return true;
    }
    // Rows made whole by ranges of their parts.
    return !selectionModel()->selectedRows().isEmpty();
}

void KeywordGrid::selectRow(int row)
{
    selectRows({row});
}

void KeywordGrid::selectRows(const QList<int>& rowNumbers)
{
    QItemSelection selection;
    for (int row : rowNumbers) {
        // Numbers outside the keyword rows are skipped; ClearAndSelect below still drops the old
        // selection, so an empty list clears it.
        if (row >= 1 && row < rows())
            selection.select(model()->index(row - 1, 0), model()->index(row - 1, columns() - 1));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rowNumbers.isEmpty() && rowNumbers.first() >= 1 && rowNumbers.first() < rows()) {
        // The current index moves without touching the selection, and the first listed row is
        // scrolled into view.
        selectionModel()->setCurrentIndex(model()->index(rowNumbers.first() - 1, 0),
                                          QItemSelectionModel::NoUpdate);
        scrollTo(model()->index(rowNumbers.first() - 1, 0));
    }
}

void KeywordGrid::clearRowSelection()
{
    selectionModel()->clearSelection();
}

void KeywordGrid::setToolTipText(const QString& text)
{
    // The raw text is kept for toolTipText, while the escaped form goes to all four widgets so the
    // tip shows over the grid and its header alike.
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
    // The text is stored even while hidden or empty, but only shown when there is something to
    // show.
    if (isVisible() && !text.isEmpty()) {
        QScrollBar* bar = verticalScrollBar();
        // The tip sits just left of the scroll bar, at half its height.
        QToolTip::showText(bar->mapToGlobal(QPoint(-10, bar->height() / 2)), plainTip(text), bar);
    }
}

int KeywordGrid::rowAtPoint(const QPoint& viewportPoint) const
{
    const int r = rowAt(viewportPoint.y());
    // rowAt gives -1 below the last row; other rows shift by 1 into grid numbering.
    return r < 0 ? -1 : r + 1;
}

bool KeywordGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (index.isValid() && trigger != QAbstractItemView::CurrentChanged && trigger != NoEditTriggers &&
        m_editFilter) {
        try {
            // The filter gets the grid row and the on-screen position of the cell's logical
            // column.
            if (!m_editFilter(index.row() + 1, positionOf(index.column())))
                return false;
        } catch (const std::exception& e) {
            // A throwing filter is logged and treated as a refusal, so the edit never starts.
            ErrorLog::write(QStringLiteral("frmAutoBid_grdBidsManage_BeforeEdit error: "), e);
            return false;
        }
    }
    return QTableView::edit(index, trigger, event);
}

bool KeywordGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Events on the header viewport report row 0; those on the grid viewport report the row under
    // the point.
    const bool header = watched == horizontalHeader()->viewport();
    if (event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        const int position = horizontalHeader()->visualIndexAt(p.x());
        Q_EMIT mouseMovedOver(header ? 0 : rowAtPoint(p), position);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only the right button is reported, with a global position; the event still goes on to
        // the base class.
        if (e->button() == Qt::RightButton)
            Q_EMIT rightButtonReleased(e->globalPosition().toPoint());
    }
    return QTableView::eventFilter(watched, event);
}

void KeywordGrid::keyPressEvent(QKeyEvent* event)
{
    // While a cell is being edited, Delete is left to the editor; otherwise it is consumed and
    // only signalled.
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        event->accept();
        Q_EMIT deleteKeyPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void KeywordGrid::onSliderMoved(int value)
{
    if (!m_scrollTipSource)
        return;
    // The row that would come to the top.
    try {
        // With per-item scrolling the slider value is the model row that would be at the top, so
        // adding 1 makes it a grid row; no text leaves the tip as it was.
        if (const std::optional<QString> tip = m_scrollTipSource(value + 1))
            setScrollTipText(*tip);
    } catch (const std::exception& e) {
        // A throwing source is logged and the tip keeps its last text.
        ErrorLog::write(QStringLiteral("frmAutoBid_grdBidsManage_BeforeScrollTip error: "), e);
    }
}
