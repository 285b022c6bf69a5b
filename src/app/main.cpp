#include "foundation/Startup.h"
#include "keywordwindow/KeywordBuilderLauncher.h"
#include "mainwindow/ApplicationSetup.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SplashScreenService.h"
#include "platform/PageMemory.h"
#include "platform/ui/QtServices.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    platform::keepPageMemoryForReuse();
    QApplication app(argc, argv);
    ApplicationSetup::configure();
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
