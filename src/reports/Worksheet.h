#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>
#include <optional>

// A block of cells, 1-based and inclusive, as "C4:H4" or "A1" names it.
struct CellRange
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool overlaps(const CellRange& other) const
    {
        return firstRow <= other.lastRow && other.firstRow <= lastRow && firstColumn <= other.lastColumn &&
               other.firstColumn <= lastColumn;
    }
    bool isSingleCell() const { return firstRow == lastRow && firstColumn == lastColumn; }

    // "A1", "C4:H4", "$B$2:$D$9" (letters in any case); nullopt for anything else or a
    // cell beyond the sheet's limits.
    static std::optional<CellRange> parse(const QString& text);
};

// How a cell looks. A default-constructed style is the sheet's plain cell.
struct CellStyle
{
    std::optional<quint32> fill; // 0xRRGGBB
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double size = 0;  // 0: the sheet's default size
    QString fontName; // "": the sheet's default font
    std::optional<quint32> fontColor;

    bool operator==(const CellStyle&) const = default;
};

struct Cell
{
    QString text;
    CellStyle style;
};

// One worksheet kept in memory: every cell's text and look, the merged ranges and the
// column widths. Cells are written to a file in one go at the end, so changes may come in
// any order.
class Worksheet
{
public:
    // The sheet's limits (those of the file format).
    static constexpr int maxRows = 1048576;
    static constexpr int maxColumns = 16384;
    static constexpr int maxTextLength = 32767;

    explicit Worksheet(QString name = {}) : m_name(std::move(name)) {}

    QString name() const { return m_name; }

    // False (and nothing changes) when the cell lies outside the sheet or the text is
    // longer than a cell holds.
    bool setText(int row, int column, const QString& text);
    void setFill(const CellRange& range, quint32 color);
    // Changes only what is given; underline is switched on when it is given at all.
    struct FontChange
    {
        std::optional<QString> name;
        std::optional<double> size;
        std::optional<bool> italic;
        std::optional<bool> bold;
        std::optional<quint32> color;
        bool underline = false;
    };
    void changeFont(const CellRange& range, const FontChange& change);
    void setStyle(int row, int column, const CellStyle& style);
    // Merges a block of more than one cell; merged blocks that it overlaps are undone
    // first, since a cell belongs to one merged block at most. A single cell stays as it is.
    void merge(const CellRange& range);
    // Width in characters of a column; false outside the sheet.
    bool setColumnWidth(int column, double width);

    // The cell at (row, column); a plain empty cell when nothing was set there.
    Cell cell(int row, int column) const;
    // The cells that hold text or a look of their own, in row then column order.
    const QMap<std::pair<int, int>, Cell>& cells() const { return m_cells; }
    const QList<CellRange>& merges() const { return m_merges; }
    const QMap<int, double>& columnWidths() const { return m_widths; }

private:
    template <typename F> void forEachCell(const CellRange& range, F change);

    QString m_name;
    QMap<std::pair<int, int>, Cell> m_cells;
    QList<CellRange> m_merges;
    QMap<int, double> m_widths;
};

// "A" for 1 up to "XFD" for the sheet's last column; "" outside the sheet.
QString columnName(int column);
