#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the program's windows and dialogs open.
namespace WindowPlacement {

// Top-left corner that centres a window of the given inner size on a screen of the given
// size, slightly above the middle.
QPoint centered(const QSize& inner, const QSize& screen);

// A window's outer rectangle (frame and title bar included) moved, and where it is larger
// shrunk, so that it lies wholly inside the available area: no title bar above the screen,
// no status bar below it.
QRect frameInside(const QRect& frame, const QRect& available);

// The outer rectangle of a window whose client area has the given size and whose frame
// adds the given margins: centred on the available area as `centered` places windows,
// then kept inside it.
QRect centeredFrame(const QSize& client, const QMargins& frame, const QRect& available);

} // namespace WindowPlacement
