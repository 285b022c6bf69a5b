#include "foundation/Startup.h"
#include "mainwindow/AppIcon.h"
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
    platform::ui::installQtServices();

    const int status = startup::run();
    if (status != 0)
        return status;
    // The program runs as long as one of its windows is open.
    if (QApplication::topLevelWidgets().isEmpty())
        return 0;
    return app.exec();
}
