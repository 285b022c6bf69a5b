/*
 * Reads and writes the user's settings as named text values under one registry key path, and reads
 * per-engine switches under another. load reads each value with its default and converts numeric
 * and Boolean ones through NumberRules. A value that fails conversion is logged every time, but
 * its message box is shown only once per process, tracked by a file-wide flag that
 * resetMessageShown clears. load also records the program version, marks a first run and fills in
 * LastUpdate when none is stored. save gathers every value into a list and hands it to
 * Registry::setValues in one call; when any part fails, it logs and shows an access error.
 */
#include "foundation/Preferences.h"

#include "foundation/Base64.h"
#include "foundation/ErrorLog.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/NumberRules.h"
#include "platform/RegistryStore.h"
#include "platform/SecretBox.h"
#include "platform/UiServices.h"

namespace {
// Shared by every Preferences object. Once one failed read has shown its message box, later
// failures are only logged until resetMessageShown clears this.
bool g_messageShown = false;
} // namespace

QString Preferences::revealPassword(const QString& stored)
{
    return platform::SecretBox::reveal(stored);
}

void Preferences::resetMessageShown()
{
    g_messageShown = false;
}

QString Preferences::read(const QString& name, const QString& def)
{
    return Registry::value(startup::preferenceKeyPath, name, def);
}

void Preferences::reportBadValue(const QString& name, const QString& description)
{
    // The log line is written on every failure; only the message box is limited to the first.
    ErrorLog::write(QStringLiteral("clsPreference_Getsetting") + description + QStringLiteral(" (") + name +
                    QStringLiteral(")"));
    if (!g_messageShown) {
        g_messageShown = true;
        platform::showMessage(description, platform::mb::OkOnly, QStringLiteral("GetSetting Preference"));
    }
}

int Preferences::readInt(const QString& name, const QString& def)
{
    try {
        // The catch converts the default as well, so def must be valid text for the type. With def
        // "1", a stored value that toInt16 rejects gives 1.
        return NumberRules::toInt16(read(name, def));
    } catch (const platform::AppError& e) {
        reportBadValue(name, e.description());
        return NumberRules::toInt16(def);
    }
}

bool Preferences::readBool(const QString& name, const QString& def)
{
    try {
        return NumberRules::toBool(read(name, def));
    } catch (const platform::AppError& e) {
        reportBadValue(name, e.description());
        return NumberRules::toBool(def);
    }
}

void Preferences::load()
{
    const QString key = startup::preferenceKeyPath;
    const QString stored = read(QStringLiteral("Version"), QString());
    // An empty Version marks a first run, unless Registry reports the store as set aside.
    if (stored.isEmpty() && !Registry::storeSetAside())
        startup::firstRun = true;
    const QString current = startup::versionText();
    // Version is rewritten only when it differs, so a start with an unchanged version writes
    // nothing here.
    if (stored != current) {
        Registry::createKey(key);
        Registry::setValue(key, QStringLiteral("Version"), current);
    }

    m_accessType = readInt(QStringLiteral("AccessType"), QStringLiteral("1"));
    m_proxy = read(QStringLiteral("Proxy"), QString());
    m_port = read(QStringLiteral("Port"), QStringLiteral("8080"));
    m_timeOut = read(QStringLiteral("TimeOut"), QStringLiteral("30"));
    m_smtpServer = read(QStringLiteral("SMTPServer"), QString());
    m_smtpPort = read(QStringLiteral("SMTPPort"), QStringLiteral("25"));
    m_confirmConnection = read(QStringLiteral("ConfirmConnection"), QStringLiteral("1"));
    m_maxListing = read(QStringLiteral("MaxListing"), QStringLiteral("100"));
    m_authentication = readInt(QStringLiteral("Authentication"), QStringLiteral("0"));
    m_httpUserName = read(QStringLiteral("Auth_Username"), QString());
    m_httpPassword = revealPassword(read(QStringLiteral("Auth_Password"), QString()));

    // The login is "user:password" in Base64, left empty unless both parts are present. It is
    // built only here, so changing the name or password later leaves it stale until the next load.
    m_httpLogin = (m_httpPassword.isEmpty() || m_httpUserName.isEmpty())
                      ? QString()
                      : Base64::encode(m_httpUserName + u':' + m_httpPassword);

    m_reporterName = read(QStringLiteral("ReporterName"), QString());
    m_companyName = read(QStringLiteral("CompanyName"), QString());
    m_email = read(QStringLiteral("Email"), QString());
    m_webSite = read(QStringLiteral("WebSite"), QString());
    m_logoUrl = read(QStringLiteral("LogoURL"), QString());
    m_logoPosition = read(QStringLiteral("LogoPosition"), QStringLiteral("Top"));
    m_schedulerEnabled = readBool(QStringLiteral("SchedlerEnable"), QStringLiteral("True"));
    m_updateEngineData = readInt(QStringLiteral("UpdateEngineData"), QStringLiteral("0"));
    m_lastUpdate = read(QStringLiteral("LastUpdate"), QString());

    // An empty LastUpdate is replaced by today's short date and written back at once, so later
    // loads find a stored value.
    if (m_lastUpdate.isEmpty()) {
        m_lastUpdate = platform::shortDate(platform::Clock::today());
        Registry::setValue(key, QStringLiteral("LastUpdate"), m_lastUpdate);
    }
}

bool Preferences::save()
{
    const QString key = startup::preferenceKeyPath;
    // Collects progress markers that reach the error log only when the save fails.
    QString trace = QStringLiteral("Begin\r\n");
    Registry::createKey(key);
    trace += QStringLiteral("after CreateRegistryKey\r\n");
    // A key that could not be created would silently swallow every write below.
    bool ok = platform::RegistryStore::keyExists(key);
    // Gathered and written at once: a crash mid-save must not leave, say, a new proxy
    // host with the old port.
    QList<QPair<QString, QString>> values;
    auto put = [&](const char* name, const QString& value) { values.append({QLatin1String(name), value}); };
    put("Location", platform::dataRoot());
    put("AccessType", QString::number(m_accessType));
    put("Proxy", m_proxy);
    put("Port", m_port);
    put("TimeOut", m_timeOut);
    trace += QStringLiteral("Log1\r\n");
    put("ConfirmConnection", m_confirmConnection);
    put("SMTPServer", m_smtpServer);
    put("SMTPPort", m_smtpPort);
    put("Auth_Username", m_httpUserName);
    // A password that cannot be protected is never stored in clear: the stored one stays.
    const QString protectedPassword = platform::SecretBox::protect(m_httpPassword);
    // An empty password is stored as whatever protect returns for it. A non-empty one whose
    // protection came back empty is left out of values, so setValues does not touch the old entry
    // and the save reports failure.
    if (m_httpPassword.isEmpty() || !protectedPassword.isEmpty())
        put("Auth_Password", protectedPassword);
    else
        ok = false;
    put("Authentication", QString::number(m_authentication));
    trace += QStringLiteral("Log2\r\n");
    put("MaxListing", m_maxListing);
    put("ReporterName", m_reporterName);
    put("CompanyName", m_companyName);
    put("Email", m_email);
    trace += QStringLiteral("Log3\r\n");
    put("WebSite", m_webSite);
    put("LogoURL", m_logoUrl);
    put("LogoPosition", m_logoPosition);
    put("SchedlerEnable", NumberRules::boolText(m_schedulerEnabled));
    put("UpdateEngineData", QString::number(m_updateEngineData));
    put("LastUpdate", m_lastUpdate);
    // setValues comes first so the values are written even when ok is already false; swapping the
    // operands would skip the write.
    ok = Registry::setValues(key, values) && ok;
    if (ok)
        return true;
    const QString description = platform::errorDescription(platform::err::PathFileAccess);
    ErrorLog::write(QStringLiteral("clsPreference_SaveSettings: ") + description + QStringLiteral("\r\n") +
                    trace + QStringLiteral("\r\nSaveSettings End"));
    platform::showMessage(description, platform::mb::OkOnly, QStringLiteral("SaveSetting Preference"));
    return false;
}

bool Preferences::isEngineSelected(const QString& engineName)
{
    // An engine with no stored switch counts as on through the "1" default. Text that toBool
    // rejects also counts as on, and is only logged, with no message box.
    const QString text = Registry::value(startup::engineKeyPath, engineName, QStringLiteral("1"));
    try {
        return NumberRules::toBool(text);
    } catch (const platform::AppError& e) {
        ErrorLog::write(QStringLiteral("modCommon_IsEngineSelected error:  ") + e.description() +
                        QStringLiteral(" (") + engineName + QStringLiteral(")"));
        return true;
    }
}
