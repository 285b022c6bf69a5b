/*
 * Reads the lookup's network settings from the user's preference values in the registry and
 * applies them to an HTTP client. read fills every field, passing each one's default to the
 * registry read and falling back to the default when a number will not convert; timeOutInterval
 * and applyTo then work only from those fields, so read comes first.
 */
#include "lookup/SocketSetting.h"

#include "foundation/RegistryAPI.h"
#include "foundation/clsPreference.h"
#include "foundation/modCommon.h"
#include "foundation/modStartUp.h"
#include "platform/HttpClient.h"
#include "platform/RunTime.h"
#include "platform/VbError.h"

namespace {

QString readValue(const QString& name, const QString& def)
{
    return RegistryAPI::GetRegistryValue(RegistryAPI::HKEY_CURRENT_USER, modStartUp::PreferenceKeyPath, name,
                                         RegistryAPI::REG_SZ, def);
}

// A value that does not convert to an int is logged under errorLabel and replaced by the default,
// so a TimeOut of "abc" gives 30.
int readNumber(const QString& name, const QString& def, const QString& errorLabel)
{
    try {
        return vb::CInt(readValue(name, def));
    } catch (const platform::VbError& e) {
        modCommon::WriteErrorLog(errorLabel + e.description());
        return vb::CInt(def);
    }
}

} // namespace

SocketSetting SocketSetting::read(const QString& errorLabel)
{
    SocketSetting s;
    s.AccessType = readNumber(QStringLiteral("AccessType"), QStringLiteral("1"), errorLabel);
    s.Proxy = readValue(QStringLiteral("Proxy"), QString());
    s.Port = readValue(QStringLiteral("Port"), QStringLiteral("8080"));
    s.TimeOut = readNumber(QStringLiteral("TimeOut"), QStringLiteral("30"), errorLabel);
    s.UserName = readValue(QStringLiteral("Auth_Username"), QString());
    s.Password = clsPreference::RevealPassword(readValue(QStringLiteral("Auth_Password"), QString()));
    return s;
}

int SocketSetting::timeOutInterval() const
{
    // A zero or negative TimeOut falls back to DefaultTimeOutSeconds. Up to 62 seconds is kept, in
    // milliseconds; anything longer is capped at 60000, so 62 gives 62000 but 63 gives 60000.
    const int seconds = TimeOut > 0 ? TimeOut : DefaultTimeOutSeconds;
    return seconds * 1000 <= 62000 ? seconds * 1000 : 60000;
}

void SocketSetting::applyTo(platform::HttpClient& client) const
{
    // The proxy is cleared first, so a reused client goes direct when the setting no longer uses
    // one; credentials are set only when both user name and password are non-empty.
    client.clearProxy();
    if (!usesProxy())
        return;
    client.setProxy(Proxy.trimmed() + u':' + Port.trimmed());
    if (!Password.isEmpty() && !UserName.isEmpty()) {
        client.setProxyPassword(Password);
        client.setProxyUserName(UserName);
    }
}
