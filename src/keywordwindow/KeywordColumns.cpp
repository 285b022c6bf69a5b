#include "keywordwindow/KeywordColumns.h"

#include "keywordwindow/KeywordGrid.h"
#include "platform/AppError.h"
#include "platform/DateFormat.h"

#include <QDate>
#include <QHeaderView>
#include <QStringList>
#include <cmath>

namespace KeywordColumns {

namespace {

constexpr int kColumns = KeywordTableModel::ColumnCount;
using Widths = std::array<int, kColumns>;

// Grid column shares of the grid's width, in thirtieths.
constexpr std::array<double, kColumns> kWidthShares{1.5, 6, 2, 2, 2, 2, 2, 10, 2};
// The layout's measures were given in twips; 15 twips make one pixel.
constexpr int kGridWidthMargin = 250 / 15;

// Rounds halves to the even neighbour, as the layout's widths were computed.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

void giveBackWidth(Widths& width, const Widths& least, int excess)
{
    // Each column gives in proportion to what it has above its least; the pixels that
    // rounding leaves go one at a time from the columns with the most room.
    int room = 0;
    for (int c = 0; c < kColumns; ++c)
        room += width[size_t(c)] - least[size_t(c)];
    excess = std::min(excess, room);
    if (excess <= 0)
        return;
    int taken = 0;
    for (int c = 0; c < kColumns; ++c) {
        const int cut = int(qint64(width[size_t(c)] - least[size_t(c)]) * excess / room);
        width[size_t(c)] -= cut;
        taken += cut;
    }
    while (taken < excess) {
        int widest = 0;
        for (int c = 1; c < kColumns; ++c) {
            if (width[size_t(c)] - least[size_t(c)] > width[size_t(widest)] - least[size_t(widest)])
                widest = c;
        }
        --width[size_t(widest)];
        ++taken;
    }
}

} // namespace

Order defaultOrder()
{
    Order order{};
    for (int i = 0; i < kColumns; ++i)
        order[size_t(i)] = i;
    return order;
}

Order parseOrder(const QString& value)
{
    Order order{};
    const QStringList parts = value.split(u',');
    if (parts.size() < kColumns)
        throw platform::AppError(platform::err::SubscriptOutOfRange);
    std::array<bool, kColumns> used{};
    for (int i = 0; i < kColumns; ++i) {
        bool ok = false;
        const int p = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            throw platform::AppError(platform::err::TypeMismatch);
        if (p < 0 || p >= kColumns || used[size_t(p)])
            throw platform::AppError(platform::err::InvalidPropertyValue);
        used[size_t(p)] = true;
        order[size_t(i)] = p;
    }
    return order;
}

QString orderText(const KeywordGrid& grid)
{
    QStringList parts;
    for (int c = 0; c < kColumns; ++c)
        parts.append(QString::number(grid.positionOf(c)));
    return parts.join(u',');
}

void arrange(KeywordGrid& grid, const Order& order)
{
    // Every column first back at its own place, then to the stored positions from the left.
    QHeaderView* header = grid.horizontalHeader();
    for (int c = 0; c < kColumns; ++c)
        header->moveSection(header->visualIndex(c), c);
    for (int target = 0; target < kColumns; ++target) {
        for (int c = 0; c < kColumns; ++c) {
            if (order[size_t(c)] == target)
                header->moveSection(header->visualIndex(c), target);
        }
    }
}

void fitWidths(KeywordGrid& grid)
{
    const int w = grid.width() - kGridWidthMargin;
    if (w <= 0)
        return;
    // A share never squeezes a column below its header text (nor Status and Counts below
    // a date's width). What those raises add is given back by the columns the shares made
    // wider than that (URL and Keyword above all), so the columns fit what the grid shows;
    // only a grid narrower than the headers scrolls.
    QHeaderView* header = grid.horizontalHeader();
    // The widest date the locale writes (two-digit day and month, longest month name).
    const int dateWidth =
        grid.fontMetrics().horizontalAdvance(platform::shortDate(QDate(2000, 12, 28)) + QStringLiteral("00"));
    Widths least{};
    Widths width{};
    int total = 0;
    for (int c = 0; c < kColumns; ++c) {
        least[size_t(c)] = header->sectionSizeHint(c);
        if (c == KeywordTableModel::StatusColumn || c == KeywordTableModel::CountsColumn)
            least[size_t(c)] = std::max(least[size_t(c)], dateWidth + 16);
        const int share = roundEven(w * kWidthShares[size_t(c)] / 30.0);
        width[size_t(c)] = std::max(share, least[size_t(c)]);
        total += width[size_t(c)];
    }
    giveBackWidth(width, least, total - grid.viewport()->width());
    for (int c = 0; c < kColumns; ++c)
        header->resizeSection(c, width[size_t(c)]);
}

QString headerTip(int column)
{
    static const std::array<QString, kColumns> tips{
        QStringLiteral("Check this box for the keywords you want to optimize"),
        QStringLiteral("Search term"),
        QString(),
        QStringLiteral("Current position"),
        QString(),
        QStringLiteral("Last Position"),
        QStringLiteral("Change"),
        QStringLiteral("URL of your web site"),
        QString()};
    return column >= 0 && column < kColumns ? tips[size_t(column)] : QString();
}

} // namespace KeywordColumns
