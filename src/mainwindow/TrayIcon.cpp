#include "mainwindow/TrayIcon.h"

#include "foundation/Startup.h"
#include "mainwindow/AppIcon.h"
#include "mainwindow/TrayHost.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {

std::function<bool()>& trayProbe()
{
    static std::function<bool()> probe;
    return probe;
}

} // namespace

TrayIcon::TrayIcon(TrayHost& host, QObject* parent) : QObject(parent), m_host(host)
{
    // A menu without a parent widget: the tray shows it on its own.
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_menu->setTitle(QStringLiteral("PopUp"));
    m_openAction = m_menu->addAction(QStringLiteral("O&pen"));
    m_openAction->setObjectName(QStringLiteral("open"));
    m_aboutAction = m_menu->addAction(QStringLiteral("&About Zenthal Palvero"));
    m_aboutAction->setObjectName(QStringLiteral("about"));
    m_menu->addSeparator();
    m_exitAction = m_menu->addAction(QStringLiteral("&Exit"));
    m_exitAction->setObjectName(QStringLiteral("exit"));
    m_menu->setDefaultAction(m_aboutAction);
    connect(m_openAction, &QAction::triggered, this, &TrayIcon::open);
    connect(m_aboutAction, &QAction::triggered, this, &TrayIcon::about);
    connect(m_exitAction, &QAction::triggered, this, &TrayIcon::exit);
    connect(m_menu, &QMenu::aboutToShow, this, &TrayIcon::updateMenuState);

    m_toolTipText = startup::appTitle;
}

TrayIcon::~TrayIcon()
{
    unload();
    delete m_menu;
}

void TrayIcon::load()
{
    if (m_loaded || m_unloaded)
        return;
    m_icon = new QSystemTrayIcon(appicon::icon(), this);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    setToolTipText(m_toolTipText);
    m_icon->show();
    m_loaded = true;
}

void TrayIcon::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_menu->hide();
    if (m_icon) {
        m_icon->hide();
        delete m_icon;
        m_icon = nullptr;
    }
    m_loaded = false;
}

void TrayIcon::setToolTipText(const QString& text)
{
    m_toolTipText = text;
    if (m_icon)
        m_icon->setToolTip(text.left(TipLength));
}

bool TrayIcon::isShownInTray() const
{
    if (!m_loaded || !m_icon || !m_icon->isVisible())
        return false;
    const auto& probe = trayProbe();
    return probe ? probe() : QSystemTrayIcon::isSystemTrayAvailable();
}

int TrayIcon::codeFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        return LeftDoubleClick;
    case QSystemTrayIcon::Context:
        return RightUp;
    default:
        return Other;
    }
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    onIcon(codeFor(reason));
}

void TrayIcon::onIcon(int code)
{
    if (code == LeftDoubleClick) {
        open();
    } else if (code == RightUp) {
        // Most trays show the context menu themselves; show it where one did not.
        if (!m_menu->isVisible()) {
            updateMenuState();
            m_menu->popup(QCursor::pos());
        }
    }
}

bool TrayIcon::commandsBlocked() const
{
    return m_unloaded || modalOpen();
}

void TrayIcon::open()
{
    if (!commandsBlocked())
        openMainWindow();
}

void TrayIcon::about()
{
    if (!commandsBlocked())
        m_host.showAbout();
}

void TrayIcon::exit()
{
    if (!commandsBlocked())
        m_host.requestExit();
}

void TrayIcon::hideMainWindow()
{
    QWidget* window = m_host.trayWindow();
    if (!window)
        return;
    // Hidden already: a state the window system reported since is not how it stood.
    if (!m_kept)
        m_kept =
            Kept{window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), window->geometry()};
    window->hide();
    // The state is cleared on the widget only: asking the window system to leave the
    // minimised state would map the hidden window again (X11 does), a dead frame on the
    // screen. Open shows the window and restores its state there.
    window->overrideWindowState(m_kept->states);
}

void TrayIcon::openMainWindow()
{
    QWidget* window = m_host.trayWindow();
    if (!window)
        return;
    // Shown and not minimised: nothing to bring back.
    if (window->isVisible() && !window->isMinimized())
        return;
    openWindow(window);
}

void TrayIcon::openWindow(QWidget* window)
{
    // A state change the window system reported to the hidden window (minimised again, or
    // its maximised state dropped) does not decide how it comes back: the kept state does.
    const std::optional<Kept> kept = std::exchange(m_kept, std::nullopt);
    const Qt::WindowStates states =
        kept ? kept->states : window->windowState() & ~(Qt::WindowMinimized | Qt::WindowActive);
    window->setWindowState(states);
    window->show();
    // The window system still holds it minimised when the tray hid it.
    if (QWindow* handle = window->windowHandle(); handle && handle->windowStates() & Qt::WindowMinimized)
        handle->setWindowStates(states);
    if (kept && !(states & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
        window->geometry() != kept->geometry)
        window->setGeometry(kept->geometry);
    window->raise();
    window->activateWindow();
}

void TrayIcon::updateMenuState()
{
    const bool enabled = !modalOpen();
    for (QAction* action : m_menu->actions())
        if (!action->isSeparator())
            action->setEnabled(enabled);
}

bool TrayIcon::modalOpen()
{
    return QApplication::activeModalWidget() != nullptr;
}

void TrayIcon::setSystemTrayProbe(std::function<bool()> probe)
{
    trayProbe() = std::move(probe);
}
