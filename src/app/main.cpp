#include "foundation/Startup.h"
#include "keywordwindow/KeywordBuilderLauncher.h"
#include "mainwindow/AppIcon.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SplashScreenService.h"
#include "platform/PageMemory.h"
#include "platform/ui/QtServices.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    platform::keepPageMemoryForReuse();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zenthal-orvanta"));
    QApplication::setApplicationDisplayName(startup::appTitle);
    // Desktops match the running program to its installed entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("zenthal-orvanta"));
    QApplication::setWindowIcon(appicon::icon());
    // Dialogs and the about box may close while the main window sits in the tray: only
    // the main window's unload ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::ui::installQtServices();
    KeywordBuilderHook::install(std::make_shared<KeywordBuilderLauncher>());
    platform::ui::setSplash(std::make_shared<SplashScreenService>());

    MainWindow window;
    QObject::connect(&window, &MainWindow::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);
    const int status = startup::run(window);
    if (status != 0)
        return status;
    return app.exec();
}
