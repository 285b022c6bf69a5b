#include "foundation/DataFolderStart.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordBuilderLauncher.h"
#include "keywordwindow/KeywordWindow.h"
#include "mainwindow/ApplicationSetup.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SplashScreenService.h"
#include "platform/PageMemory.h"
#include "platform/SessionEndSignals.h"
#include "platform/SingleInstance.h"
#include "platform/ui/QtServices.h"
#include "reports/KeywordSpreadsheet.h"
#include "reports/ReportIndex.h"

#include <QApplication>
#include <QSessionManager>

#include <cstdio>

namespace {

// For the test suite's check of an installed copy: where this copy finds the data files it
// reads, one "what<TAB>path" line each.
void printDataFiles(const MainWindow& window)
{
    const std::pair<const char*, QString> files[] = {
        {"engines", startup::installedEngineDataFile()},
        {"help", window.helpFile()},
        {"menutemplate", ReportIndex::templateFile()},
        {"spreadsheettemplate", KeywordSpreadsheet::templateFile()},
        {"icon-found", KeywordWindow::iconFile(QStringLiteral("keyword-found.png"))},
        {"icon-not-found", KeywordWindow::iconFile(QStringLiteral("keyword-not-found.png"))},
    };
    for (const auto& [what, path] : files)
        std::printf("%s\t%s\n", what, path.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[])
{
    platform::keepPageMemoryForReuse();
    QApplication app(argc, argv);
    ApplicationSetup::configure();
    platform::ui::installQtServices();
    KeywordBuilderHook::install(std::make_shared<KeywordBuilderLauncher>());
    platform::ui::setSplash(std::make_shared<SplashScreenService>());

    // One copy per program folder: a later start brings this one forward and ends.
    int endStatus = 0;
    const std::unique_ptr<platform::SingleInstance> claim = startup::claimDataFolder(endStatus);
    if (!claim)
        return endStatus;

    MainWindow window;
    QObject::connect(claim.get(), &platform::SingleInstance::activationRequested, &window,
                     &MainWindow::bringForward);
    // From Exit on, a later start waits for this copy's end rather than bringing it forward.
    QObject::connect(&window, &MainWindow::closing, claim.get(), &platform::SingleInstance::setClosing);
    QObject::connect(&window, &MainWindow::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);
    const int status = startup::run(window);
    if (status != 0)
        return status;
    if (qEnvironmentVariableIsSet("ZO_PRINT_DATA_FILES")) {
        printDataFiles(window);
        return 0;
    }
    // The session's end (log-out, shut-down) closes the program as Exit does, without
    // asking; until the window has loaded, a termination signal ends the program at once.
    if (platform::SessionEndSignals* signals = platform::SessionEndSignals::install())
        QObject::connect(signals, &platform::SessionEndSignals::received, &window, &MainWindow::endSession);
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.endSession(); });
#endif
    return app.exec();
}
