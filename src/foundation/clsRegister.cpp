/*
 * Fills the dealer's name, e-mail address and web addresses from the "Dealer" section of the
 * settings file. It does this in three steps: it reads every key, then swaps in the full built-in
 * set when the file is incomplete, and then fills each address that is still empty with its own
 * built-in value. Errors are logged and not passed on.
 */
#include "foundation/clsRegister.h"

#include "foundation/modCommon.h"
#include "platform/AppPaths.h"
#include "platform/VbError.h"

QString clsRegister::SettingsFile()
{
    // The file is looked up in the folder that GetWindowsDir returns, with letter case ignored.
    return platform::resolveCaseInsensitive(modCommon::GetWindowsDir(), QStringLiteral("zenthsoft.ini"));
}

void clsRegister::GetSettings()
{
    try {
        const QString file = SettingsFile();
        const auto read = [&](const char* key) {
            return modCommon::ReadIni(file, QStringLiteral("Dealer"), QLatin1String(key));
        };
        m_Dealername = read("Name");
        m_DealerEmail = read("Email");
        m_DealerURL = read("Home");
        m_UpdateURL = read("UpdateURL");
        m_SupportURL = read("SupportURL");
        m_TipsURL = read("TipsPage");
        m_TutorialURL = read("TutorialPage");
        m_SiteStatsURL = read("SiteStatsURL");
        // WebSite is read only to judge whether the file is complete; it is never stored.
        const QString webSite = read("WebSite");

        // A file that does not name its dealer and web site counts as not filled in.
        if (m_Dealername.isEmpty() || webSite.isEmpty()) {
            // The name or web site is missing, so this replaces every value already read, even a
            // filled-in e-mail or address.
            m_Dealername = BuiltInName;
            m_DealerEmail = BuiltInEmail;
            m_DealerURL = BuiltInHome;
            m_UpdateURL = BuiltInUpdate;
            m_SupportURL = BuiltInSupport;
            m_TipsURL = BuiltInTutorial;
            m_TutorialURL = BuiltInTutorial;
            m_SiteStatsURL = BuiltInSiteStats;
        }
        const auto fallback = [](QString& value, const QString& builtIn) {
            if (value.isEmpty())
                value = builtIn;
        };
        // The dealer address falls back to the second page, not to BuiltInHome. So a file with
        // Name and WebSite but no Home gets BuiltInSecondPage, while an incomplete file gets
        // BuiltInHome from the block above.
        fallback(m_DealerURL, BuiltInSecondPage);
        fallback(m_UpdateURL, BuiltInUpdate);
        fallback(m_SupportURL, BuiltInSupport);
        fallback(m_TipsURL, BuiltInTutorial);
        fallback(m_TutorialURL, BuiltInTutorial);
        fallback(m_SiteStatsURL, BuiltInSiteStats);
    } catch (const platform::VbError& e) {
        // Values assigned before the error keep what was read; the rest keep their earlier
        // contents.
        modCommon::WriteErrorLog(QStringLiteral("clsRegester_GetSeting: ") + e.description());
    }
}
