#pragma once

#include <QPoint>
#include <QSize>

// Where the program's windows and dialogs open.
namespace WindowPlacement {

// Top-left corner that centres a window of the given inner size on a screen of the given
// size, slightly above the middle.
QPoint centered(const QSize& inner, const QSize& screen);

} // namespace WindowPlacement
