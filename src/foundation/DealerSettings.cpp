/*
 * Loads the dealer's name, e-mail and link addresses from the dealer settings file into the
 * members, with the class's built-in values where the file leaves them out.
 */
#include "foundation/DealerSettings.h"

#include "foundation/ErrorLog.h"
#include "foundation/IniValues.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"

QString DealerSettings::settingsFile()
{
    // The file name is matched without regard to letter case in the config folder.
    return platform::resolveCaseInsensitive(platform::configDir(), QStringLiteral("zenthsoft.ini"));
}

void DealerSettings::load()
{
    try {
        const QString file = settingsFile();
        // Every key is read from the section "Dealer" of the same file.
        const auto read = [&](const char* key) {
            return IniValues::read(file, QStringLiteral("Dealer"), QLatin1String(key));
        };
        m_dealerName = read("Name");
        m_dealerEmail = read("Email");
        m_dealerUrl = read("Home");
        m_updateUrl = read("UpdateURL");
        m_supportUrl = read("SupportURL");
        m_tipsUrl = read("TipsPage");
        m_tutorialUrl = read("TutorialPage");
        m_siteStatsUrl = read("SiteStatsURL");
        m_updateServer = read("UpdateServer");
        m_supportEmail = read("SupportEmail");
        // WebSite only decides whether the file counts as filled in; it is not stored.
        const QString webSite = read("WebSite");

        // A file that does not name its dealer and web site counts as not filled in.
        if (m_dealerName.isEmpty() || webSite.isEmpty()) {
            // This replaces every value read, including the non-empty ones.
            m_dealerName = BuiltInName;
            m_dealerEmail = BuiltInEmail;
            m_dealerUrl = BuiltInHome;
            m_updateUrl = BuiltInUpdate;
            m_supportUrl = BuiltInSupport;
            m_tipsUrl = BuiltInTutorial;
            m_tutorialUrl = BuiltInTutorial;
            m_siteStatsUrl = BuiltInSiteStats;
            m_updateServer = BuiltInUpdateServer;
            m_supportEmail = BuiltInSupportEmail;
        }
        const auto fallback = [](QString& value, const QString& builtIn) {
            if (value.isEmpty())
                value = builtIn;
        };
        // Runs after the step above, so it only changes a filled-in file's empty keys; the
        // dealer's name and e-mail get no fallback here.
        fallback(m_dealerUrl, BuiltInSecondPage);
        fallback(m_updateUrl, BuiltInUpdate);
        fallback(m_supportUrl, BuiltInSupport);
        fallback(m_tipsUrl, BuiltInTutorial);
        fallback(m_tutorialUrl, BuiltInTutorial);
        fallback(m_siteStatsUrl, BuiltInSiteStats);
        fallback(m_updateServer, BuiltInUpdateServer);
        fallback(m_supportEmail, BuiltInSupportEmail);
    } catch (const platform::AppError& e) {
        // Only an AppError is caught; members assigned before it keep their new values, the rest
        // their old ones.
        ErrorLog::write(QStringLiteral("clsRegester_GetSeting: ") + e.description());
    }
}
