#pragma once

#include <QIcon>
#include <QPixmap>

// The program's icon (the one installed for the desktop), built into the program so that
// the windows, the tray and the splash show it wherever the program runs from.
namespace appicon {

QIcon icon();
// The icon drawn at size x size pixels (from the nearest of its two pictures).
QPixmap pixmap(int size);

} // namespace appicon
