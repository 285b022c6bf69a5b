#pragma once

#include <QString>

// The dealer and link settings: the name, e-mail address and web addresses that the about
// window, the reports, the Help menu, the toolbar and the page optimizer show or open.
// They come from "zenthsoft.ini" in the config folder, with built-in values where
// that file is missing or incomplete.
class DealerSettings
{
public:
    QString dealerName() const { return m_dealerName; }
    void setDealerName(const QString& v) { m_dealerName = v; }
    QString dealerEmail() const { return m_dealerEmail; }
    void setDealerEmail(const QString& v) { m_dealerEmail = v; }
    QString dealerUrl() const { return m_dealerUrl; }
    void setDealerUrl(const QString& v) { m_dealerUrl = v; }
    QString updateUrl() const { return m_updateUrl; }
    QString supportUrl() const { return m_supportUrl; }
    QString tipsUrl() const { return m_tipsUrl; }
    QString siteStatsUrl() const { return m_siteStatsUrl; }
    QString tutorialUrl() const { return m_tutorialUrl; }
    // Scheme and host of the server the engine-data download comes from ("UpdateServer").
    QString updateServer() const { return m_updateServer; }
    // Where users report a failed engine-data update ("SupportEmail").
    QString supportEmail() const { return m_supportEmail; }

    // Reads the dealer settings file. When its "Name" or "WebSite" is empty (or there is
    // no file) every value is the built-in one; then each address still empty gets its
    // built-in fallback.
    void load();

    static QString settingsFile();

    // Built-in values: placeholders for the dealer to replace in the settings file.
    static inline const QString BuiltInName = QStringLiteral("Your dealer (set Name in zenthsoft.ini)");
    static inline const QString BuiltInEmail = QStringLiteral("dealer@example.com");
    static inline const QString BuiltInHome = QStringLiteral("https://www.example.com/dealer/");
    static inline const QString BuiltInSecondPage =
        QStringLiteral("https://www.example.com/dealer/start.html");
    static inline const QString BuiltInUpdate = QStringLiteral("https://www.example.com/dealer/update.html");
    static inline const QString BuiltInSupport =
        QStringLiteral("https://www.example.com/dealer/support.html");
    static inline const QString BuiltInTutorial = QStringLiteral("https://www.example.com/dealer/tutorial/");
    static inline const QString BuiltInSiteStats =
        QStringLiteral("https://www.example.com/dealer/site-stats/");
    static inline const QString BuiltInUpdateServer = QStringLiteral("https://www.example.com");
    static inline const QString BuiltInSupportEmail = QStringLiteral("support@example.com");

private:
    QString m_dealerName;
    QString m_dealerEmail;
    QString m_dealerUrl;
    QString m_updateUrl;
    QString m_supportUrl;
    QString m_tipsUrl;
    QString m_siteStatsUrl;
    QString m_tutorialUrl;
    QString m_updateServer;
    QString m_supportEmail;
};
