#include "mainwindow/AddressMark.h"

#include <QPainter>

namespace AddressMark {

QPixmap pixmap(bool competitor, qreal diameter)
{
    // The colours the result list and the main window use.
    const QColor fill = competitor ? QColor(0, 128, 0) : QColor(255, 0, 0);
    constexpr int Size = 16;
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(fill.darker(140));
    painter.setBrush(fill);
    const qreal margin = (Size - diameter) / 2;
    painter.drawEllipse(QRectF(margin, margin, diameter, diameter));
    return pixmap;
}

} // namespace AddressMark
