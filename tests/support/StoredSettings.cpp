/*
 * Stores user settings for tests through Registry under startup's preference key, and stores the
 * proxy password in protected form.
 */
#include "support/StoredSettings.h"

#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "platform/SecretBox.h"

namespace testsupport {

void setPreference(const QString& name, const QString& value)
{
    // The key is created before the value is set, so the first setting also works.
    Registry::createKey(startup::preferenceKeyPath);
    Registry::setValue(startup::preferenceKeyPath, name, value);
}

void setProxyPassword(const QString& password)
{
    setPreference(QStringLiteral("Auth_Password"), platform::SecretBox::protect(password));
}

} // namespace testsupport
