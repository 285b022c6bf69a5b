#pragma once

#include "keywordwindow/KeywordTableModel.h"

#include <QString>
#include <array>

class KeywordGrid;

// Where the keyword grid's columns stand and how wide they are. The stored order
// ("ColumOrder") lists the grid position of each logical column: "0,1,2,...".
namespace KeywordColumns {

using Order = std::array<int, KeywordTableModel::ColumnCount>;

Order defaultOrder();
// Only a permutation of 0..8 in the first nine elements is taken; anything else would put
// two columns on one position. Throws AppError 9 (too few), 13 (not a number) or 380.
Order parseOrder(const QString& value);
// The positions of the grid's logical columns, as stored.
QString orderText(const KeywordGrid& grid);
// Moves every column to its position in order.
void arrange(KeywordGrid& grid, const Order& order);
// Shares of the grid's width, never below a column's header text (nor Status and Counts
// below a date), with what those raises add given back by the wider columns.
void fitWidths(KeywordGrid& grid);
// The tip of a column's header; empty for a column without one.
QString headerTip(int column);

} // namespace KeywordColumns
