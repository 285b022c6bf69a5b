#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QTableView>
#include <functional>

class KeywordGridModel;

// The keyword window's grid: one header row (row 0) and keyword rows from row 1, addressed
// by grid position. A column's position is where it stands on screen; the user may drag
// columns to other positions. One column may be a check-box column, whose cell text reads
// "-1" when ticked and "0" when not. Rows are selected whole, several at a time.
class KeywordGrid : public QTableView
{
    Q_OBJECT

public:
    // Asked before a cell edit starts (also before a check box is toggled); false refuses it.
    using EditFilter = std::function<bool(int row, int position)>;

    explicit KeywordGrid(int columns, QWidget* parent = nullptr);
    ~KeywordGrid() override;

    int columns() const;
    // Rows counted with the header row.
    int rows() const;
    // Cuts the grid down to its header row.
    void clearRows();
    // Appends a keyword row; returns its row number.
    int addRow();
    void removeRow(int row);
    // Removes count rows from row on as one block: one view update, however many rows.
    void removeRows(int row, int count);
    // Many rows added between these two calls cost one view update.
    void beginFill();
    void endFill();
    // Room for this many keyword rows in all, so that filling does not move the cells.
    void reserveRows(int count);

    // Row 0 gives the header text.
    QString text(int row, int position) const;
    void setText(int row, int position, const QString& text);
    void setHeaderText(int position, const QString& text);
    void setIcon(int row, int position, const QIcon& icon);
    QIcon icon(int row, int position) const;
    void setCheckColumn(int position);
    bool isChecked(int row, int position) const;
    void setChecked(int row, int position, bool checked);
    void setColumnAlignment(int position, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int position) const;
    void setColumnWidthAt(int position, int width);
    int columnWidthAt(int position) const;
    // Moves a column as a drag of its header does (columnMoved follows).
    void moveColumn(int from, int to);

    // Selected rows in ascending order; the first of them; -1 when none.
    QList<int> selectedRowNumbers() const;
    int firstSelectedRow() const;
    bool isRowSelected(int row) const;
    void selectRow(int row);
    void selectRows(const QList<int>& rows);
    void clearRowSelection();

    void setEditFilter(EditFilter filter) { m_editFilter = std::move(filter); }

    // The tip shown over the grid and its header (plain text).
    QString toolTipText() const { return m_toolTip; }
    void setToolTipText(const QString& text);
    // The tip shown beside the vertical scroll box while it is dragged (plain text).
    QString scrollTipText() const { return m_scrollTip; }
    void setScrollTipText(const QString& text);

    // Grid row of a point in the viewport: 1 and up for keyword rows, -1 for none.
    int rowAtPoint(const QPoint& viewportPoint) const;

Q_SIGNALS:
    // A user edit has ended in a cell (text typed or box toggled).
    void cellEdited(int row, int position);
    void rowSelectionChanged();
    void columnMoved();
    // The mouse moved over a row (0 = header row, -1 = below the rows) and column position.
    void mouseMovedOver(int row, int position);
    void rightButtonReleased(const QPoint& globalPosition);
    void deleteKeyPressed();
    // The vertical scroll box is dragged; row is the grid row that would come to the top.
    void scrollTipRequested(int row);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // The model column shown at a grid position.
    int logicalAt(int position) const;

private:
    int positionOf(int logical) const;
    void onSliderMoved(int value);
    bool allowEdit(int modelRow, int logical) const;

    friend class KeywordGridModel;
    KeywordGridModel* m_model;
    EditFilter m_editFilter;
    QString m_toolTip;
    QString m_scrollTip;
};
