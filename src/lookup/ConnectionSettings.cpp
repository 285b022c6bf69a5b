/*
 * Reads the lookup's connection settings from the stored user preferences, then turns them into a
 * request time-out and a proxy setup for an HTTP client. read fills a fresh struct from every
 * stored value; timeOutInterval and applyTo then work only from its fields.
 */
#include "lookup/ConnectionSettings.h"

#include "foundation/ErrorLog.h"
#include "foundation/Preferences.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/NumberRules.h"

namespace {

QString readValue(const QString& name, const QString& def)
{
    return Registry::value(startup::preferenceKeyPath, name, def);
}

// A conversion that throws AppError is logged and answered with the default's value, so one bad
// number does not stop read from filling the other fields.
int readNumber(const QString& name, const QString& def, const QString& errorLabel)
{
    try {
        return NumberRules::toInt16(readValue(name, def));
    } catch (const platform::AppError& e) {
        ErrorLog::write(errorLabel + e.description());
        return NumberRules::toInt16(def);
    }
}

} // namespace

ConnectionSettings ConnectionSettings::read(const QString& errorLabel)
{
    ConnectionSettings s;
    s.accessType = readNumber(QStringLiteral("AccessType"), QStringLiteral("1"), errorLabel);
    s.proxy = readValue(QStringLiteral("Proxy"), QString());
    s.port = readValue(QStringLiteral("Port"), QStringLiteral("8080"));
    s.timeOut = readNumber(QStringLiteral("TimeOut"), QStringLiteral("30"), errorLabel);
    s.userName = readValue(QStringLiteral("Auth_Username"), QString());
    s.password = Preferences::revealPassword(readValue(QStringLiteral("Auth_Password"), QString()));
    return s;
}

int ConnectionSettings::timeOutInterval() const
{
    const int seconds = timeOut > 0 ? timeOut : DefaultTimeOutSeconds;
    // Example: TimeOut 45 gives 45000, 62 gives 62000, 90 gives 60000, and 0 or a negative value
    // falls back to 30000.
    return seconds * 1000 <= 62000 ? seconds * 1000 : 60000;
}

void ConnectionSettings::applyTo(platform::HttpClient& client) const
{
    // The proxy is cleared first, so a proxy set from earlier settings does not stay on a client
    // that now connects directly.
    client.clearProxy();
    if (!usesProxy())
        return;
    client.setProxy(proxy.trimmed() + u':' + port.trimmed());
    if (!password.isEmpty() && !userName.isEmpty()) {
        client.setProxyPassword(password);
        client.setProxyUserName(userName);
    }
}
