/*
 * Reads and writes the program's preferences as string values under the preference key in
 * HKEY_CURRENT_USER. GetSettings records the version, fills every member from its value with a
 * default, derives the HTTP login and stores today's date when no last update exists; SaveSettings
 * writes all members back. Bad numeric or boolean values are logged and replaced by their
 * defaults, with a message box shown only for the first one until ResetMessageShown clears the
 * flag.
 */
#include "foundation/clsPreference.h"

#include "foundation/RegistryAPI.h"
#include "foundation/modBase64Encode.h"
#include "foundation/modCommon.h"
#include "foundation/modStartUp.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/RegistryStore.h"
#include "platform/RunTime.h"
#include "platform/SecretBox.h"
#include "platform/UiServices.h"
#include "platform/VbError.h"

namespace {
// Set by the first bad value, so several bad values give one message box.
bool g_messageShown = false;

using RegistryAPI::HKEY_CURRENT_USER;
using RegistryAPI::REG_SZ;
} // namespace

QString clsPreference::RevealPassword(const QString& stored)
{
    return platform::SecretBox::reveal(stored);
}

void clsPreference::ResetMessageShown()
{
    g_messageShown = false;
}

QString clsPreference::read(const QString& name, const QString& def)
{
    // def is returned when the value is absent.
    return RegistryAPI::GetRegistryValue(HKEY_CURRENT_USER, modStartUp::PreferenceKeyPath, name, REG_SZ, def);
}

void clsPreference::reportBadValue(const QString& name, const QString& description)
{
    modCommon::WriteErrorLog(QStringLiteral("clsPreference_Getsetting") + description + QStringLiteral(" (") +
                             name + QStringLiteral(")"));
    if (!g_messageShown) {
        g_messageShown = true;
        platform::MsgBox(description, platform::mb::OkOnly, QStringLiteral("GetSetting Preference"));
    }
}

int clsPreference::readInt(const QString& name, const QString& def)
{
    try {
        return vb::CInt(read(name, def));
    } catch (const platform::VbError& e) {
        reportBadValue(name, e.description());
        // The default replaces a value that cannot convert.
        return vb::CInt(def);
    }
}

bool clsPreference::readBool(const QString& name, const QString& def)
{
    try {
        return vb::CBool(read(name, def));
    } catch (const platform::VbError& e) {
        reportBadValue(name, e.description());
        return vb::CBool(def);
    }
}

void clsPreference::GetSettings()
{
    const QString key = modStartUp::PreferenceKeyPath;
    const QString stored = read(QStringLiteral("Version"), QString());
    // No stored version means the program has not run under this user before.
    if (stored.isEmpty())
        modStartUp::FirstRun = true;
    const QString current = modStartUp::VersionText();
    // The key is created and the version written only when it differs, so an unchanged version
    // causes no write.
    if (stored != current) {
        RegistryAPI::CreateRegistryKey(HKEY_CURRENT_USER, key);
        RegistryAPI::SetRegistryValue(HKEY_CURRENT_USER, key, QStringLiteral("Version"), REG_SZ, current);
    }

    m_AccessType = readInt(QStringLiteral("AccessType"), QStringLiteral("1"));
    m_Proxy = read(QStringLiteral("Proxy"), QString());
    m_Port = read(QStringLiteral("Port"), QStringLiteral("8080"));
    m_TimeOut = read(QStringLiteral("TimeOut"), QStringLiteral("30"));
    m_SMTPServer = read(QStringLiteral("SMTPServer"), QString());
    m_SMTPPort = read(QStringLiteral("SMTPPort"), QStringLiteral("25"));
    m_ConfirmConnection = read(QStringLiteral("ConfirmConnection"), QStringLiteral("1"));
    m_MaxListing = read(QStringLiteral("MaxListing"), QStringLiteral("100"));
    m_Authentication = readInt(QStringLiteral("Authentication"), QStringLiteral("0"));
    m_HTTPUserName = read(QStringLiteral("Auth_Username"), QString());
    // The password is stored protected and revealed here; SaveSettings protects it again.
    m_HTTPPassword = RevealPassword(read(QStringLiteral("Auth_Password"), QString()));

    // The login is Base64 of "name:password" as HTTP Basic authentication uses, and stays empty
    // unless both parts are set.
    m_HTTPLogin = (m_HTTPPassword.isEmpty() || m_HTTPUserName.isEmpty())
                      ? QString()
                      : modBase64Encode::Base64Encode(m_HTTPUserName + u':' + m_HTTPPassword);

    m_ReporterName = read(QStringLiteral("ReporterName"), QString());
    m_CompanyName = read(QStringLiteral("CompanyName"), QString());
    m_Email = read(QStringLiteral("Email"), QString());
    m_WebSite = read(QStringLiteral("WebSite"), QString());
    m_LogoURL = read(QStringLiteral("LogoURL"), QString());
    m_LogoPosition = read(QStringLiteral("LogoPosition"), QStringLiteral("Top"));
    m_SchedulerEnable = readBool(QStringLiteral("SchedlerEnable"), QStringLiteral("True"));
    m_UpdateEngineData = readInt(QStringLiteral("UpdateEngineData"), QStringLiteral("0"));
    m_LastUpdate = read(QStringLiteral("LastUpdate"), QString());

    // A first run stores today's short date, so later runs read a date.
    if (m_LastUpdate.isEmpty()) {
        m_LastUpdate = platform::shortDate(platform::Clock::today());
        RegistryAPI::SetRegistryValue(HKEY_CURRENT_USER, key, QStringLiteral("LastUpdate"), REG_SZ,
                                      m_LastUpdate);
    }
}

bool clsPreference::SaveSettings()
{
    const QString key = modStartUp::PreferenceKeyPath;
    // Progress markers go into the log only when a write fails, showing how far saving got.
    QString trace = QStringLiteral("Begin\r\n");
    RegistryAPI::CreateRegistryKey(HKEY_CURRENT_USER, key);
    trace += QStringLiteral("after CreateRegistryKey\r\n");
    // A key that could not be created would silently swallow every write below.
    bool ok = platform::RegistryStore::keyExists(key);
    auto put = [&](const char* name, const QString& value) {
        // The write comes before "&& ok", so every value is still attempted after one fails.
        ok = RegistryAPI::SetRegistryValue(HKEY_CURRENT_USER, key, QLatin1String(name), REG_SZ, value) && ok;
    };
    put("Location", platform::dataRoot());
    put("AccessType", QString::number(m_AccessType));
    put("Proxy", m_Proxy);
    put("Port", m_Port);
    put("TimeOut", m_TimeOut);
    trace += QStringLiteral("Log1\r\n");
    put("ConfirmConnection", m_ConfirmConnection);
    put("SMTPServer", m_SMTPServer);
    put("SMTPPort", m_SMTPPort);
    put("Auth_Username", m_HTTPUserName);
    put("Auth_Password", platform::SecretBox::protect(m_HTTPPassword));
    put("Authentication", QString::number(m_Authentication));
    trace += QStringLiteral("Log2\r\n");
    put("MaxListing", m_MaxListing);
    put("ReporterName", m_ReporterName);
    put("CompanyName", m_CompanyName);
    put("Email", m_Email);
    trace += QStringLiteral("Log3\r\n");
    put("WebSite", m_WebSite);
    put("LogoURL", m_LogoURL);
    put("LogoPosition", m_LogoPosition);
    put("SchedlerEnable", vb::BoolText(m_SchedulerEnable));
    put("UpdateEngineData", QString::number(m_UpdateEngineData));
    put("LastUpdate", m_LastUpdate);
    // On success nothing is logged or shown.
    if (ok)
        return true;
    const QString description = platform::errorDescription(platform::err::PathFileAccess);
    modCommon::WriteErrorLog(QStringLiteral("clsPreference_SaveSettings: ") + description +
                             QStringLiteral("\r\n") + trace + QStringLiteral("\r\nSaveSettings End"));
    platform::MsgBox(description, platform::mb::OkOnly, QStringLiteral("SaveSetting Preference"));
    return false;
}
