/*
 * Computes where windows open. centered gives the top-left corner for a size on a screen.
 * frameInside moves and shrinks a rectangle into an available area. centeredFrame grows a client
 * size by its frame margins, caps it at the area, then applies the other two.
 */
#include "foundation/WindowPlacement.h"

#include "platform/NumberRules.h"

#include <algorithm>

namespace WindowPlacement {

QPoint centered(const QSize& inner, const QSize& screen)
{
    // Screen height 1000 and inner height 500 give (900 - 500) / 2 = 200. The result is centred in
    // the top 90% of the screen.
    const long top = long(NumberRules::roundHalfEven(screen.height() * 0.9 - inner.height())) / 2;
    const long left = long(NumberRules::roundHalfEven(double(screen.width() - inner.width()))) / 2;
    return QPoint(int(left), int(top));
}

QRect frameInside(const QRect& frame, const QRect& available)
{
    if (available.isEmpty())
        return frame;
    const int width = std::min(frame.width(), available.width());
    const int height = std::min(frame.height(), available.height());
    // width is at most the available width, so the upper clamp bound is never below the lower one,
    // as std::clamp requires.
    const int left = std::clamp(frame.x(), available.left(), available.left() + available.width() - width);
    const int top = std::clamp(frame.y(), available.top(), available.top() + available.height() - height);
    return QRect(left, top, width, height);
}

QRect centeredFrame(const QSize& client, const QMargins& frame, const QRect& available)
{
    const QSize outer = client.grownBy(frame);
    if (available.isEmpty())
        return QRect(QPoint(0, 0), outer);
    const QSize fitted = outer.boundedTo(available.size());
    return frameInside(QRect(available.topLeft() + centered(fitted, available.size()), fitted), available);
}

} // namespace WindowPlacement
