#pragma once

#include <QRect>
#include <QString>
#include <optional>

// The main window's stored position ("MainFormPos"): Left, Top, Width and Height in twips,
// joined by ",".
namespace SavedWindowPosition {

// Twips per pixel at a logical resolution (1440 twips make an inch).
double twipsPerPixel(double logicalDpi);

// "120,90,960,720": each value the plain text of a single-precision number.
QString format(const QRect& pixels, double twipsPerPixel);

// The stored text as a rectangle in pixels; a Left or Top below 0 becomes 0. nullopt when
// the text does not split into exactly four parts (the window stays where it is). Throws
// platform::AppError 13 for a part that is not a number.
std::optional<QRect> parse(const QString& text, double twipsPerPixel);

// The rectangle moved (and, when larger, shrunk) so that it lies wholly inside available:
// a screen that has gone, or a smaller one, never strands the window out of reach.
QRect keepInside(const QRect& rect, const QRect& available);

} // namespace SavedWindowPosition
