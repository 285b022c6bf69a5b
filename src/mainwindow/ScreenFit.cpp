/*
 * Keeps top-level windows inside their screen's available area. fitOnScreen adds the window's
 * frame to its geometry, lets WindowPlacement move and shrink that outer rectangle, and sets the
 * result back without the frame. keepWindowsOnScreen installs one application-wide filter that
 * fits each window once per showing, as soon as its frame is reported, marking it with a dynamic
 * property that Hide clears. frameMargins guesses a frame where none is reported yet.
 */
#include "mainwindow/ScreenFit.h"

#include "foundation/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ScreenFit {

namespace {

// A usual title bar and border, for a window whose frame no shown window tells yet.
const QMargins kUsualFrame(4, 30, 4, 4);
// Set on a window once it is fitted; cleared on Hide, so its next showing is fitted again.
const char* const kFrameKnownProperty = "zoFittedToKnownFrame";

bool isFramed(const QWidget* window)
{
    return !(window->windowFlags() & Qt::FramelessWindowHint) && window->windowType() != Qt::SplashScreen;
}

bool fits(const QWidget* window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::SplashScreen;
}

QMargins reportedFrame(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    // Empty until the window has a native handle and is visible; callers read empty as a frame not
    // yet known.
    return handle && handle->handle() && window->isVisible() ? handle->frameMargins() : QMargins();
}

class ScreenFitFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Move and Resize count too, because the frame may be reported only after Show; the first
        // such event that finds it known does the fitting.
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize && type != QEvent::Hide)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!fits(window))
            return false;
        if (type == QEvent::Hide) {
            window->setProperty(kFrameKnownProperty, false);
        } else if ((type == QEvent::Show || window->isVisible()) &&
                   !window->property(kFrameKnownProperty).toBool() &&
                   (!isFramed(window) || !reportedFrame(window).isNull())) {
            // Fitted once, as soon as its frame is known; after that the window stays where
            // the user puts it.
            window->setProperty(kFrameKnownProperty, true);
            fitOnScreen(window);
        }
        return false;
    }
};

} // namespace

QMargins frameMargins(const QWidget* window)
{
    if (!isFramed(window))
        return QMargins();
    const QMargins own = reportedFrame(window);
    if (!own.isNull())
        return own;
    // Another framed window's reported frame is taken in its place.
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !fits(other) || !isFramed(other))
            continue;
        const QMargins m = reportedFrame(other);
        if (!m.isNull())
            return m;
    }
    return kUsualFrame;
}

void fitOnScreen(QWidget* window)
{
    // Maximised, full-screen and minimised windows are left as the window system holds them.
    if (!fits(window) ||
        window->windowState().testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    // Only a frame the window system has reported is trusted here; until then the window
    // stays where its opener put it.
    QMargins frame;
    if (isFramed(window)) {
        frame = reportedFrame(window);
        if (frame.isNull())
            return;
    }
    const QRect outer = window->geometry().marginsAdded(frame);
    const QRect fitted = WindowPlacement::frameInside(outer, screen->availableGeometry());
    // setGeometry runs only on a change, so a window already inside gets no extra Move or Resize.
    if (fitted != outer)
        window->setGeometry(fitted.marginsRemoved(frame));
}

void keepWindowsOnScreen()
{
    static ScreenFitFilter* filter = nullptr;
    if (!filter) {
        filter = new ScreenFitFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace ScreenFit
