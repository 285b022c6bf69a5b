#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QTableView>
#include <functional>
#include <optional>

class KeywordFilterModel;

// The keyword window's grid: a view of the keywords shown, addressed as the window and its
// commands count them: row 0 is the header row, keyword rows count from 1 in the order
// shown; a column's position is where it stands on screen, and the user may drag columns
// to other positions. A check-box cell reads "-1" when ticked and "0" when not. Rows are
// selected whole, several at a time.
class KeywordGrid : public QTableView
{
    Q_OBJECT

public:
    // Asked before a cell edit starts; false refuses it.
    using EditFilter = std::function<bool(int row, int position)>;
    // Asked for the scroll tip of a row while the vertical scroll box is dragged; no text
    // leaves the tip as it was.
    using ScrollTipSource = std::function<std::optional<QString>(int row)>;

    explicit KeywordGrid(KeywordFilterModel* rows, QWidget* parent = nullptr);
    ~KeywordGrid() override;

    // The rows shown: the Show filter over the keyword table.
    KeywordFilterModel* shownRows() const { return m_rows; }
    int columns() const;
    // Rows counted with the header row.
    int rows() const;

    // Row 0 gives the header text.
    QString text(int row, int position) const;
    QIcon icon(int row, int position) const;
    // Throws AppError 9 for a position the grid does not have.
    Qt::Alignment columnAlignment(int position) const;
    // Moves a column as a drag of its header does (columnMoved follows).
    void moveColumn(int from, int to);
    // The model column shown at a grid position, and the position of a model column.
    int logicalAt(int position) const;
    int positionOf(int logical) const;
    // The model index of a keyword row's cell.
    QModelIndex cellIndex(int row, int position) const;

    // Selected rows in ascending order; the first of them; -1 when none.
    QList<int> selectedRowNumbers() const;
    int firstSelectedRow() const;
    // At least one row is selected; costs no more than the selection's ranges, however many
    // rows they hold.
    bool hasSelectedRows() const;
    void selectRow(int row);
    void selectRows(const QList<int>& rows);
    void clearRowSelection();

    // A rule that fails refuses the edit; its error is logged.
    void setEditFilter(EditFilter filter) { m_editFilter = std::move(filter); }
    // A source that fails leaves the tip as it was; its error is logged.
    void setScrollTipSource(ScrollTipSource source) { m_scrollTipSource = std::move(source); }

    // The tip shown over the grid and its header (plain text).
    QString toolTipText() const { return m_toolTip; }
    void setToolTipText(const QString& text);
    // The tip shown beside the vertical scroll box while it is dragged (plain text).
    QString scrollTipText() const { return m_scrollTip; }
    void setScrollTipText(const QString& text);

    // Grid row of a point in the viewport: 1 and up for keyword rows, -1 for none.
    int rowAtPoint(const QPoint& viewportPoint) const;

Q_SIGNALS:
    void rowSelectionChanged();
    void columnMoved();
    // The mouse moved over a row (0 = header row, -1 = below the rows) and column position.
    void mouseMovedOver(int row, int position);
    void rightButtonReleased(const QPoint& globalPosition);
    void deleteKeyPressed();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onSliderMoved(int value);

    KeywordFilterModel* m_rows;
    EditFilter m_editFilter;
    ScrollTipSource m_scrollTipSource;
    QString m_toolTip;
    QString m_scrollTip;
};
