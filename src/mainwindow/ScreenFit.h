#pragma once

#include <QMargins>

class QWidget;

namespace ScreenFit {

// The frame (border and title bar) that the window system puts around a top-level window.
// Until the window has been shown and its frame reported, the frame of another shown
// window of the program stands in for it, and without one a usual title bar.
QMargins frameMargins(const QWidget* window);

// Moves, and where needed shrinks, a normal top-level window so that it lies inside the
// available area of its screen with its frame. Does nothing until the window system has
// reported the frame of a framed window.
void fitOnScreen(QWidget* window);

// Fits every top-level window of the program once when it is shown, as soon as the window
// system has reported its frame.
void keepWindowsOnScreen();

} // namespace ScreenFit
