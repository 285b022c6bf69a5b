/*
 * Older-style entry points to the same settings store as Registry, with root and type parameters
 * in their signatures. The root is used only in log text and the type is ignored. Unlike Registry,
 * these calls never check for or announce a store that was set aside.
 */
#include "foundation/RegistryAPI.h"

#include "foundation/modCommon.h"
#include "platform/RegistryStore.h"
#include "platform/VbError.h"

namespace RegistryAPI {

bool CreateRegistryKey(long hKey, const QString& sKeyName)
{
    bool ok = true;
    // ok turns false only when creation failed, so an existing key returns true with nothing
    // logged.
    const bool existed = platform::RegistryStore::createKey(sKeyName, &ok);
    if (!ok) {
        modCommon::WriteErrorLog(QStringLiteral("RegistryAPI_CreateRegistryKey:  ") +
                                 platform::errorDescription(platform::err::PathFileAccess) +
                                 QStringLiteral("\r\n") +
                                 QStringLiteral("log1 %1 %2\r\n").arg(hKey).arg(sKeyName) +
                                 QStringLiteral("\r\n") + QStringLiteral("CreateRegistryKey End"));
    }
    return existed;
}

QString GetRegistryValue(long, const QString& sKeyName, const QString& sValueName, int,
                         const QString& vDefault)
{
    const auto value = platform::RegistryStore::value(sKeyName, sValueName);
    // Empty text counts as missing, so vDefault wins over an empty stored value; the root
    // parameter is not used.
    if (!value || value->isEmpty())
        return vDefault;
    return *value;
}

bool SetRegistryValue(long hKey, const QString& sKeyName, const QString& sValueName, int,
                      const QString& vValue)
{
    // A missing key counts as success, as in Registry::setValues.
    if (!platform::RegistryStore::keyExists(sKeyName))
        return true;
    if (platform::RegistryStore::setValue(sKeyName, sValueName, vValue))
        return true;
    // The value's text is never logged: it may be a secret.
    modCommon::WriteErrorLog(QStringLiteral("RegistryAPI_SetRegistryValue:  ") +
                             platform::errorDescription(platform::err::PathFileAccess) +
                             QStringLiteral("\r\n") + QStringLiteral("KeyName= ") + sKeyName +
                             QStringLiteral("  ValueName=  ") + sValueName + QStringLiteral("\r\n") +
                             QStringLiteral("log1 %1 %2\r\n").arg(hKey).arg(sKeyName) +
                             QStringLiteral("end fo procedure"));
    return false;
}

} // namespace RegistryAPI
