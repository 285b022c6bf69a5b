#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;
class TrayHost;

// The program's icon in the desktop's tray, with its menu: Open brings the main window
// back, About shows the about box (the menu's default item), Exit closes the main window,
// which asks first. While a modal dialog or message box is open the tray's commands do
// nothing: acting under it would pull the window away from the dialog's caller.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    // Mouse notification codes, as the icon's handler receives them.
    enum Code {
        Move = 0,
        LeftDown = 1,
        LeftUp = 2,
        LeftDoubleClick = 3,
        RightDown = 4,
        RightUp = 5,
        RightDoubleClick = 6,
        Other = -1
    };
    static constexpr int TipLength = 63;

    explicit TrayIcon(TrayHost& host, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Places the icon, with the application title as its tip.
    void load();
    // Removes the icon; later calls do nothing.
    void unload();
    bool isLoaded() const { return m_loaded; }

    QString toolTipText() const { return m_toolTipText; }
    // The tip keeps the text; the icon shows its first 63 characters.
    void setToolTipText(const QString& text);

    // True only while the icon is really in a tray: the desktop offers one and the icon is
    // shown. Only then may the main window hide itself there.
    bool isShownInTray() const;

    // The code a Qt activation stands for: a double click and a single click (all that
    // some trays send) are a left double click, the context request a right release.
    static int codeFor(QSystemTrayIcon::ActivationReason reason);
    // Answers one notification: a left double click opens the window, a right release
    // shows the menu; every other code is ignored.
    void onIcon(int code);
    // The menu's commands: they do nothing once the icon has gone or while a modal
    // dialog is open.
    void open();
    void about();
    void exit();
    // Hides the minimised main window in the tray and keeps how it stood before it was
    // minimised (maximised or not, its place and size): the window system may report a
    // state to the hidden window late, and Open brings it back as it stood all the same.
    void hideMainWindow();
    // The main window is hidden in the tray (whatever state the window system reported to
    // it since).
    bool holdsMainWindow() const { return m_kept.has_value(); }

    QMenu* menu() const { return m_menu; }
    QAction* openAction() const { return m_openAction; }
    QAction* aboutAction() const { return m_aboutAction; }
    QAction* exitAction() const { return m_exitAction; }
    QSystemTrayIcon* systemTrayIcon() const { return m_icon; }

    // Whether the desktop offers a tray; tests replace it. An empty function restores
    // QSystemTrayIcon::isSystemTrayAvailable.
    static void setSystemTrayProbe(std::function<bool()> probe);

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void updateMenuState();
    void openMainWindow();
    // Brings the window back not minimised, as it stood when the tray took it (or, for a
    // window the tray did not hide, as its state says), in front and active.
    void openWindow(QWidget* window);
    bool commandsBlocked() const;
    static bool modalOpen();

    TrayHost& m_host;
    QMenu* m_menu; // owned: a menu without a parent widget
    QAction* m_openAction;
    QAction* m_aboutAction;
    QAction* m_exitAction;
    QSystemTrayIcon* m_icon = nullptr;
    QString m_toolTipText;
    // How the main window stood when hideMainWindow took it; none while it is not in the tray.
    struct Kept
    {
        Qt::WindowStates states; // maximised or full screen, or neither
        QRect geometry;          // where a window in neither state stood
    };
    std::optional<Kept> m_kept;
    bool m_loaded = false;
    bool m_unloaded = false;
};
