/*
 * Parses cell addresses, names columns and keeps one worksheet's cells, merges and widths.
 * CellRange::parse splits an address at ':' and reads each corner through parseCell and
 * columnNumber; columnName does the reverse. The Worksheet setters check the sheet's limits before
 * storing anything. The range changes create a cell entry for every position they touch.
 */
#include "reports/Worksheet.h"

#include <QRegularExpression>

namespace {

// Column letters to a number; 0 when they name no column of the sheet.
int columnNumber(const QString& letters)
{
    qint64 number = 0;
    for (const QChar c : letters) {
        // The letters are read as a base-26 number with A=1 and no zero digit: "XFD" is 24*26*26 +
        // 6*26 + 4 = 16384, the last column, while "XFE" passes the limit and gives 0.
        number = number * 26 + (c.toUpper().unicode() - u'A' + 1);
        if (number > Worksheet::maxColumns)
            return 0;
    }
    return int(number);
}

std::optional<std::pair<int, int>> parseCell(const QString& text)
{
    // An optional '$' may come before the letters and before the digits; up to three letters and a
    // row of one to seven digits are allowed, with no leading zero, so row 0 never matches.
    static const QRegularExpression pattern(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?([1-9][0-9]{0,6})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int column = columnNumber(match.captured(1));
    const qint64 row = match.captured(2).toLongLong();
    // The pattern allows rows up to 9999999, so the sheet's row limit is checked here.
    if (column == 0 || row > Worksheet::maxRows)
        return std::nullopt;
    return std::make_pair(int(row), column);
}

} // namespace

std::optional<CellRange> CellRange::parse(const QString& text)
{
    // A single part makes the first and last cell the same; more than one colon, or an empty side
    // as in "A1:", fails.
    const QStringList parts = text.split(u':');
    if (parts.size() > 2)
        return std::nullopt;
    const auto first = parseCell(parts.first());
    const auto last = parseCell(parts.last());
    if (!first || !last)
        return std::nullopt;
    CellRange range;
    // The corners are put in order, so "H4:C4" and "C4:H4" give the same range.
    range.firstRow = std::min(first->first, last->first);
    range.lastRow = std::max(first->first, last->first);
    range.firstColumn = std::min(first->second, last->second);
    range.lastColumn = std::max(first->second, last->second);
    return range;
}

QString columnName(int column)
{
    if (column < 1 || column > Worksheet::maxColumns)
        return QString();
    QString name;
    // This is bijective base 26. For 28, 27 % 26 gives 'B' and 27 / 26 leaves 1, which gives 'A',
    // so the result is "AB".
    while (column > 0) {
        const int digit = (column - 1) % 26;
        name.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

bool Worksheet::setText(int row, int column, const QString& text)
{
    if (row < 1 || row > maxRows || column < 1 || column > maxColumns || text.size() > maxTextLength)
        return false;
    // operator[] creates the cell when it has no entry yet and keeps any style already set there.
    m_cells[{row, column}].text = text;
    return true;
}

template <typename F> void Worksheet::forEachCell(const CellRange& range, F change)
{
    for (int row = range.firstRow; row <= range.lastRow; ++row) {
        for (int column = range.firstColumn; column <= range.lastColumn; ++column)
            change(m_cells[{row, column}].style);
    }
}

void Worksheet::setFill(const CellRange& range, quint32 color)
{
    forEachCell(range, [color](CellStyle& style) { style.fill = color; });
}

void Worksheet::changeFont(const CellRange& range, const FontChange& change)
{
    forEachCell(range, [&change](CellStyle& style) {
        if (change.name)
            style.fontName = *change.name;
        if (change.size)
            style.size = *change.size;
        if (change.italic)
            style.italic = *change.italic;
        if (change.bold)
            style.bold = *change.bold;
        if (change.color)
            style.fontColor = *change.color;
        // Underline can only be switched on here, never off.
        if (change.underline)
            style.underline = true;
    });
}

void Worksheet::setStyle(int row, int column, const CellStyle& style)
{
    if (row >= 1 && row <= maxRows && column >= 1 && column <= maxColumns)
        m_cells[{row, column}].style = style;
}

void Worksheet::merge(const CellRange& range)
{
    if (range.isSingleCell())
        return;
    // Every existing merge that overlaps the new block is dropped first, so no cell lies in two
    // merged blocks.
    m_merges.removeIf([&range](const CellRange& merged) { return merged.overlaps(range); });
    m_merges.append(range);
}

bool Worksheet::setColumnWidth(int column, double width)
{
    // Widths outside 0 to 255 characters are refused, and the template loader treats that refusal
    // as an error.
    if (column < 1 || column > maxColumns || width < 0 || width > 255)
        return false;
    m_widths[column] = width;
    return true;
}

Cell Worksheet::cell(int row, int column) const
{
    // value() returns a default Cell without adding an entry, unlike operator[].
    return m_cells.value({row, column});
}
