#include "foundation/modStartUp.h"

#include "foundation/modCommon.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/UiServices.h"
#include "platform/VbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace modStartUp {

QString PreferenceKeyPath;
QString EngineKeyPath;
QString EngineDataFile;
bool FirstRun = false;
bool NewLookupFlag = false;

Version AppVersion()
{
    return {ZO_VERSION_MAJOR, ZO_VERSION_MINOR, ZO_VERSION_PATCH};
}

QString VersionText()
{
    const Version v = AppVersion();
    return QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision);
}

void InitGlobals()
{
    PreferenceKeyPath = RegistryBase + QStringLiteral("\\Preference");
    EngineKeyPath = RegistryBase + QStringLiteral("\\Engine");
    EngineDataFile = modCommon::GetWindowsDir() + EngineDataFileName;
}

void TrimErrorLog()
{
    const QString path = platform::resolveCaseInsensitive(platform::dataRoot(), QStringLiteral("Error.log"));
    const QFileInfo info(path);
    if (info.exists() && info.size() > 32000) {
        modCommon::CloseErrorLog();
        QFile::remove(path);
    }
}

QString RunHeader()
{
    return RunHeader(AppVersion(), platform::Clock::now());
}

QString RunHeader(const Version& v, const QDateTime& now)
{
    const QString revision = QStringLiteral("%1").arg(v.revision, 2, 10, QLatin1Char('0'));
    return QStringLiteral("\r\n%1 - Version: %2.%3.%4\r\n Time: %5\r\n%6")
        .arg(AppTitle)
        .arg(v.major)
        .arg(v.minor)
        .arg(revision, platform::generalDate(now), QString(36, u'-'));
}

bool InstallEngineDataFile()
{
    if (QFileInfo::exists(EngineDataFile))
        return true;
    const QString source = QDir(platform::installedDataDir()).filePath(EngineDataFileName);
    QFile in(source);
    QString error;
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString() + QStringLiteral(" (") + source + QStringLiteral(")");
    } else if (platform::writeFileAtomically(EngineDataFile, in.readAll(), &error)) {
        return true;
    }
    modCommon::WriteErrorLog(QStringLiteral("modStartUp_InstallEngineDataFile error:  ") + error);
    return false;
}

int Main()
{
    try {
        InitGlobals();
        // Without its folder the program could keep no project or result.
        if (!QFileInfo(platform::dataRoot()).isDir())
            throw platform::VbError(platform::err::PathNotFound);
        TrimErrorLog();
        modCommon::WriteErrorLog(RunHeader());
        InstallEngineDataFile();

        platform::ui::splash().show();
        QCoreApplication::processEvents();
        platform::SetBusyCursor(true);
        return 0;
    } catch (const platform::VbError& e) {
        modCommon::WriteErrorLog(QStringLiteral("modStartUp_Main error:  ") + e.description());
    } catch (const std::exception&) {
        modCommon::WriteErrorLog(QStringLiteral("modStartUp_Main error:  ") +
                                 platform::errorDescription(platform::err::InvalidCall));
    }
    platform::ui::splash().close();
    platform::SetBusyCursor(false);
    platform::MsgBox(QStringLiteral("The program could not start. See Error.log in ") + platform::dataRoot() +
                         QStringLiteral(" for details."),
                     platform::mb::Critical, AppTitle);
    return 1;
}

} // namespace modStartUp
