/*
 * Stores user settings for tests through RegistryAPI, under the current user's preference key path
 * as a string value.
 */
#include "support/Preferences.h"

#include "foundation/RegistryAPI.h"
#include "foundation/modStartUp.h"
#include "platform/SecretBox.h"

namespace testsupport {

void setPreference(const QString& name, const QString& value)
{
    // The key is created before the value is set, so the first setting also works.
    RegistryAPI::CreateRegistryKey(RegistryAPI::HKEY_CURRENT_USER, modStartUp::PreferenceKeyPath);
    RegistryAPI::SetRegistryValue(RegistryAPI::HKEY_CURRENT_USER, modStartUp::PreferenceKeyPath, name,
                                  RegistryAPI::REG_SZ, value);
}

void setProxyPassword(const QString& password)
{
    // The password is stored only in protected form, under "Auth_Password".
    setPreference(QStringLiteral("Auth_Password"), platform::SecretBox::protect(password));
}

} // namespace testsupport
