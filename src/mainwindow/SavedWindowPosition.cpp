/*
 * Converts the main window's rectangle between pixels and the stored twips text, and keeps a
 * restored rectangle on screen through WindowPlacement.
 */
#include "mainwindow/SavedWindowPosition.h"

#include "foundation/WindowPlacement.h"
#include "platform/NumberRules.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace SavedWindowPosition {

double twipsPerPixel(double logicalDpi)
{
    // At 96 dpi this gives 15 twips per pixel; a zero or negative resolution falls back to that
    // same 15.
    return logicalDpi > 0 ? 1440.0 / logicalDpi : 15.0;
}

namespace {

QString singleText(double twips)
{
    // Rounded through float first, so 1000.0/3 is written as 333.3333.
    return QString::number(double(float(twips)), 'g', 7);
}

int toPixels(double twips, double perPixel)
{
    return int(std::lround(twips / perPixel));
}

} // namespace

QString format(const QRect& pixels, double perPixel)
{
    return QStringList{singleText(pixels.x() * perPixel), singleText(pixels.y() * perPixel),
                       singleText(pixels.width() * perPixel), singleText(pixels.height() * perPixel)}
        .join(u',');
}

std::optional<QRect> parse(const QString& text, double perPixel)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = NumberRules::toDouble(parts[i]);
    const double left = std::max(values[0], 0.0);
    const double top = std::max(values[1], 0.0);
    // A negative or absurd size cannot make a window: clamp before converting.
    const double width = std::clamp(values[2], 0.0, 1.0e7);
    const double height = std::clamp(values[3], 0.0, 1.0e7);
    // Left and Top are capped like the sizes, so the division stays far inside int: 1.0e7 twips at
    // 15 per pixel is 666667 pixels.
    return QRect(toPixels(std::min(left, 1.0e7), perPixel), toPixels(std::min(top, 1.0e7), perPixel),
                 toPixels(width, perPixel), toPixels(height, perPixel));
}

QRect keepInside(const QRect& rect, const QRect& available)
{
    return WindowPlacement::frameInside(rect, available);
}

} // namespace SavedWindowPosition
