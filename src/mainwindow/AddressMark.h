#pragma once

#include <QPixmap>

// The round mark a tracked address carries in the lists: red for the user's own address,
// green for a competitor's. A 16x16 picture with the dot, diameter pixels across, in its middle.
namespace AddressMark {

QPixmap pixmap(bool competitor, qreal diameter);

} // namespace AddressMark
