/*
 * Wraps the settings store for the rest of the program. Each call goes to platform::RegistryStore
 * and then runs reportSetAside, so a notice about an unreadable store is shown and remembered
 * before the caller uses the result. Failures go to the error log instead of being thrown.
 * storeSetAside lets later code tell a set-aside store from a first run.
 */
#include "foundation/Registry.h"

#include "foundation/ErrorLog.h"
#include "foundation/Startup.h"
#include "platform/AppError.h"
#include "platform/RegistryStore.h"
#include "platform/UiServices.h"

#include <QStringList>

namespace Registry {

namespace {
// The log lines name the store's root as the settings always have (HKEY_CURRENT_USER).
constexpr qint64 kCurrentUserRoot = 0x80000001LL;

// Set when a set-aside notice is seen; nothing here clears it during the run.
bool g_storeSetAside = false;

// Tells the user, once, that the settings store could not be read and where it went.
void reportSetAside()
{
    const std::optional<QString> aside = platform::RegistryStore::takeSetAsideNotice();
    if (!aside)
        return;
    g_storeSetAside = true;
    QString message;
    // An empty path in the notice means the file could not be renamed and stayed in place.
    if (aside->isEmpty()) {
        ErrorLog::write(QStringLiteral("RegistryAPI_OpenStore: the settings file ") +
                        platform::RegistryStore::storePath() +
                        QStringLiteral(" could not be read and is left as it is; settings are not saved"));
        message =
            QStringLiteral("Your settings could not be read from %1. The program goes on with its default "
                           "settings and leaves that file as it is.")
                .arg(platform::RegistryStore::storePath());
    } else {
        ErrorLog::write(
            QStringLiteral("RegistryAPI_OpenStore: the settings file could not be read; renamed to ") +
            *aside);
        message =
            QStringLiteral("Your settings could not be read. The file was renamed to %1, and the program "
                           "goes on with its default settings.")
                .arg(*aside);
    }
    platform::showMessage(message, platform::mb::Exclamation | platform::mb::OkOnly, startup::appTitle);
}

} // namespace

bool storeSetAside()
{
    return g_storeSetAside;
}

bool createKey(const QString& keyPath)
{
    bool ok = true;
    const bool existed = platform::RegistryStore::createKey(keyPath, &ok);
    // Reported after the store call, since that call is what may find the store unreadable.
    reportSetAside();
    if (!ok) {
        // The root constant appears in the log as a decimal number, through arg.
        ErrorLog::write(QStringLiteral("RegistryAPI_CreateRegistryKey:  ") +
                        platform::errorDescription(platform::err::PathFileAccess) + QStringLiteral("\r\n") +
                        QStringLiteral("log1 %1 %2\r\n").arg(kCurrentUserRoot).arg(keyPath) +
                        QStringLiteral("\r\n") + QStringLiteral("CreateRegistryKey End"));
    }
    return existed;
}

QString value(const QString& keyPath, const QString& name, const QString& defaultValue)
{
    const auto stored = platform::RegistryStore::value(keyPath, name);
    reportSetAside();
    // An empty stored value counts as missing, so it never overrides a non-empty default.
    if (!stored || stored->isEmpty())
        return defaultValue;
    return *stored;
}

bool setValue(const QString& keyPath, const QString& name, const QString& text)
{
    // Sent as a single pair to setValues, so one write gets the same key check and logging.
    return setValues(keyPath, {{name, text}});
}

bool setValues(const QString& keyPath, const QList<QPair<QString, QString>>& values)
{
    const bool exists = platform::RegistryStore::keyExists(keyPath);
    reportSetAside();
    // Writing to a missing key counts as success, so callers that never created the key see no
    // error.
    if (!exists)
        return true;
    if (platform::RegistryStore::setValues(keyPath, values))
        return true;
    // Only the value names are gathered for the log; for values "a" and "b" it shows "a, b".
    QStringList names;
    for (const auto& value : values)
        names.append(value.first);
    const QString name = names.join(QStringLiteral(", "));
    // The value's text is never logged: it may be a secret.
    ErrorLog::write(QStringLiteral("RegistryAPI_SetRegistryValue:  ") +
                    platform::errorDescription(platform::err::PathFileAccess) + QStringLiteral("\r\n") +
                    QStringLiteral("KeyName= ") + keyPath + QStringLiteral("  ValueName=  ") + name +
                    QStringLiteral("\r\n") +
                    QStringLiteral("log1 %1 %2\r\n").arg(kCurrentUserRoot).arg(keyPath) +
                    QStringLiteral("end fo procedure"));
    return false;
}

} // namespace Registry
