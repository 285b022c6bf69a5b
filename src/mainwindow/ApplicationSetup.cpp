#include "mainwindow/ApplicationSetup.h"

#include "mainwindow/AppIcon.h"
#include "mainwindow/ScreenFit.h"

#include <QApplication>

namespace ApplicationSetup {

void configure()
{
    QApplication::setApplicationName(QStringLiteral("zenthal-orvanta"));
    // Desktops match the running program to its installed entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("zenthal-orvanta"));
    QApplication::setWindowIcon(appicon::icon());
    // Dialogs and the about box may close while the main window sits in the tray: only
    // the main window's unload ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ScreenFit::keepWindowsOnScreen();
}

} // namespace ApplicationSetup
