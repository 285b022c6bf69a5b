#pragma once

#include <QString>

// The dealer and link settings: the name, e-mail address and web addresses that the about
// window, the reports, the Help menu, the toolbar and the page optimizer show or open.
// They come from "zenthsoft.ini" in the Windows directory, with built-in values where
// that file is missing or incomplete.
class clsRegister
{
public:
    QString Dealername() const { return m_Dealername; }
    void setDealername(const QString& v) { m_Dealername = v; }
    QString DealerEmail() const { return m_DealerEmail; }
    void setDealerEmail(const QString& v) { m_DealerEmail = v; }
    QString DealerURL() const { return m_DealerURL; }
    void setDealerURL(const QString& v) { m_DealerURL = v; }
    QString UpdateURL() const { return m_UpdateURL; }
    void setUpdateURL(const QString& v) { m_UpdateURL = v; }
    QString SupportURL() const { return m_SupportURL; }
    void setSupportURL(const QString& v) { m_SupportURL = v; }
    QString TipsURL() const { return m_TipsURL; }
    void setTipsURL(const QString& v) { m_TipsURL = v; }
    QString SiteStatsURL() const { return m_SiteStatsURL; }
    void setSiteStatsURL(const QString& v) { m_SiteStatsURL = v; }
    QString TutorialURL() const { return m_TutorialURL; }

    // Reads the dealer settings file. When its "Name" or "WebSite" is empty (or there is
    // no file) every value is the built-in one; then each address still empty gets its
    // built-in fallback.
    void GetSettings();

    static QString SettingsFile();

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

private:
    QString m_Dealername;
    QString m_DealerEmail;
    QString m_DealerURL;
    QString m_UpdateURL;
    QString m_SupportURL;
    QString m_TipsURL;
    QString m_SiteStatsURL;
    QString m_TutorialURL;
};
