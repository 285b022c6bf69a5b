/*
 * A fixed-size splash window that paints a picture rendered once into a pixmap in the constructor,
 * and closes itself on a single-shot timer. load centres and shows it; unload, the timer and any
 * outside close all pass through closeEvent, which marks it unloaded and stops the timer, after
 * which WA_DeleteOnClose deletes it.
 */
#include "mainwindow/SplashScreen.h"

#include "foundation/Startup.h"
#include "mainwindow/AppIcon.h"
#include "platform/UiServices.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
constexpr QSize kSize(520, 280);
}

SplashScreen::SplashScreen(int selfCloseMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
{
    // Closing deletes the widget later, so no plain pointer to it may outlive close; the service
    // holds it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(startup::appTitle);
    setFixedSize(kSize);
    m_artwork = artwork(kSize);

    // A child: the timer goes with the window, whoever closes it.
    m_selfClose = new QTimer(this);
    m_selfClose->setSingleShot(true);
    m_selfClose->setInterval(selfCloseMs);
    connect(m_selfClose, &QTimer::timeout, this, &SplashScreen::onSelfCloseTimer);
    m_selfClose->start();
}

void SplashScreen::load()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        // Centred on the primary screen's available area; with no primary screen it keeps its
        // default position.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
}

void SplashScreen::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_selfClose->stop();
    close();
}

void SplashScreen::onSelfCloseTimer()
{
    // The busy pointer is reset only when the splash ends by its own timer; an unload from outside
    // leaves it as it is.
    platform::setBusyCursor(false);
    unload();
}

void SplashScreen::closeEvent(QCloseEvent* event)
{
    // A close from outside, such as the window system's, comes here without unload, so both of its
    // steps are done here too.
    m_unloaded = true;
    m_selfClose->stop();
    QWidget::closeEvent(event);
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_artwork);
}

QPixmap SplashScreen::artwork(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient back(0, 0, size.width(), size.height());
    back.setColorAt(0, QColor(0x3a, 0x8f, 0xd6));
    back.setColorAt(1, QColor(0x12, 0x36, 0x66));
    p.fillRect(QRect(QPoint(), size), back);

    // A faint rising line of positions across the background.
    QPen trail(QColor(255, 255, 255, 40), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(trail);
    // Four points give three segments; at 520 by 280 they run from (20,250) through (182,210) and
    // (286,220) to (500,98).
    const QPointF points[] = {{20, size.height() - 30.0},
                              {size.width() * 0.35, size.height() - 70.0},
                              {size.width() * 0.55, size.height() - 60.0},
                              {size.width() - 20.0, size.height() * 0.35}};
    p.drawPolyline(points, 4);

    const int iconSize = 112;
    const int margin = 32;
    // Vertically centred and lifted 10 pixels: at a height of 280 the icon starts at 74.
    p.drawPixmap(margin, (size.height() - iconSize) / 2 - 10, appicon::pixmap(iconSize));

    const int textLeft = margin + iconSize + 24;
    const QRect textArea(textLeft, 0, size.width() - textLeft - margin, size.height());
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    // At a height of 280 the box spans 82 to 157, so bottom-aligned wrapping text grows upward and
    // the tagline starts at 165.
    const QRect titleRect(textArea.left(), size.height() / 2 - 58, textArea.width(), 76);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, startup::appTitle);

    QFont line = p.font();
    line.setPixelSize(14);
    line.setBold(false);
    p.setFont(line);
    p.setPen(QColor(255, 255, 255, 220));
    p.drawText(QRect(textArea.left(), titleRect.bottom() + 8, textArea.width(), 40),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Search engine position tracking"));
    p.drawText(QRect(textArea.left(), size.height() - 44, textArea.width(), 20), Qt::AlignLeft,
               QStringLiteral("Version ") + startup::versionText());

    p.setPen(QColor(255, 255, 255, 90));
    p.setBrush(Qt::NoBrush);
    // Half-pixel offsets put the one-pixel border on whole pixels at the edges.
    p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
    return pixmap;
}
