#include "foundation/Registry.h"

#include "foundation/ErrorLog.h"
#include "platform/AppError.h"
#include "platform/RegistryStore.h"

#include <QStringList>

namespace Registry {

namespace {
// The log lines name the store's root as the settings always have (HKEY_CURRENT_USER).
constexpr qint64 kCurrentUserRoot = 0x80000001LL;
} // namespace

bool createKey(const QString& keyPath)
{
    bool ok = true;
    const bool existed = platform::RegistryStore::createKey(keyPath, &ok);
    if (!ok) {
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
    if (!stored || stored->isEmpty())
        return defaultValue;
    return *stored;
}

bool setValue(const QString& keyPath, const QString& name, const QString& text)
{
    return setValues(keyPath, {{name, text}});
}

bool setValues(const QString& keyPath, const QList<QPair<QString, QString>>& values)
{
    if (!platform::RegistryStore::keyExists(keyPath))
        return true;
    if (platform::RegistryStore::setValues(keyPath, values))
        return true;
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
