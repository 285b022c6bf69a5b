#pragma once

#include <QString>

// The user settings record. Each user makes one, calls load, reads what it needs.
class Preferences
{
public:
    // Fills every property from the settings store. A stored value that does not convert
    // takes its default and is logged; the values after it are still read.
    void load();
    // Writes every stored property; the password is written protected. A password that
    // cannot be protected is not written (the stored one stays). Returns whether every
    // value was written; a failure is logged and shown.
    bool save();

    QString proxy() const { return m_proxy; }
    void setProxy(const QString& v) { m_proxy = v; }
    QString timeOut() const { return m_timeOut; }
    void setTimeOut(const QString& v) { m_timeOut = v; }
    QString confirmConnection() const { return m_confirmConnection; }
    void setConfirmConnection(const QString& v) { m_confirmConnection = v; }
    QString port() const { return m_port; }
    void setPort(const QString& v) { m_port = v; }
    QString httpUserName() const { return m_httpUserName; }
    void setHttpUserName(const QString& v) { m_httpUserName = v; }
    QString httpPassword() const { return m_httpPassword; }
    void setHttpPassword(const QString& v) { m_httpPassword = v; }
    QString httpLogin() const { return m_httpLogin; }
    QString smtpServer() const { return m_smtpServer; }
    void setSmtpServer(const QString& v) { m_smtpServer = v; }
    QString smtpPort() const { return m_smtpPort; }
    void setSmtpPort(const QString& v) { m_smtpPort = v; }
    QString reporterName() const { return m_reporterName; }
    void setReporterName(const QString& v) { m_reporterName = v; }
    QString companyName() const { return m_companyName; }
    void setCompanyName(const QString& v) { m_companyName = v; }
    QString email() const { return m_email; }
    void setEmail(const QString& v) { m_email = v; }
    QString logoUrl() const { return m_logoUrl; }
    void setLogoUrl(const QString& v) { m_logoUrl = v; }
    QString webSite() const { return m_webSite; }
    void setWebSite(const QString& v) { m_webSite = v; }
    QString logoPosition() const { return m_logoPosition; }
    void setLogoPosition(const QString& v) { m_logoPosition = v; }
    int accessType() const { return m_accessType; }
    void setAccessType(int v) { m_accessType = v; }
    bool schedulerEnabled() const { return m_schedulerEnabled; }
    void setSchedulerEnabled(bool v) { m_schedulerEnabled = v; }
    int updateEngineData() const { return m_updateEngineData; }
    void setUpdateEngineData(int v) { m_updateEngineData = v; }
    QString lastUpdate() const { return m_lastUpdate; }
    void setLastUpdate(const QString& v) { m_lastUpdate = v; }
    QString maxListing() const { return m_maxListing; }
    void setMaxListing(const QString& v) { m_maxListing = v; }

    // The proxy password from its stored text: decrypted when protected, else clear text.
    static QString revealPassword(const QString& stored);
    // An engine's on/off switch in the settings; a text that is no Boolean counts as on
    // (logged).
    static bool isEngineSelected(const QString& engineName);
    // Lets the next failing read show its message box again (tests).
    static void resetMessageShown();

private:
    QString read(const QString& name, const QString& def);
    int readInt(const QString& name, const QString& def);
    bool readBool(const QString& name, const QString& def);
    void reportBadValue(const QString& name, const QString& description);

    QString m_proxy;
    QString m_timeOut;
    QString m_confirmConnection;
    QString m_port;
    QString m_httpUserName;
    QString m_httpPassword;
    QString m_httpLogin;
    QString m_smtpServer;
    QString m_smtpPort;
    QString m_reporterName;
    QString m_companyName;
    QString m_email;
    QString m_logoUrl;
    QString m_webSite;
    QString m_logoPosition;
    int m_accessType = 0;
    int m_authentication = 0;
    bool m_schedulerEnabled = false;
    int m_updateEngineData = 0;
    QString m_lastUpdate;
    QString m_maxListing;
};
