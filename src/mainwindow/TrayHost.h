#pragma once

class QWidget;

// What the tray icon needs of the main window; the main window implements it.
class TrayHost
{
public:
    virtual ~TrayHost() = default;
    // The window that the tray's Open command brings back.
    virtual QWidget* trayWindow() = 0;
    // Opens the about box.
    virtual void showAbout() = 0;
    // Closes the main window the way its close box does: it asks its questions first and
    // may stay open.
    virtual void requestExit() = 0;
};
