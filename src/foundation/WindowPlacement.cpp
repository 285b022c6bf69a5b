#include "foundation/WindowPlacement.h"

#include "platform/NumberRules.h"

namespace WindowPlacement {

QPoint centered(const QSize& inner, const QSize& screen)
{
    const long top = long(NumberRules::roundHalfEven(screen.height() * 0.9 - inner.height())) / 2;
    const long left = long(NumberRules::roundHalfEven(double(screen.width() - inner.width()))) / 2;
    return QPoint(int(left), int(top));
}

} // namespace WindowPlacement
