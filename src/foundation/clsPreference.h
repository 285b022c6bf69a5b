#pragma once

#include <QString>
#include <QVariant>

// The user settings record. Each user makes one, calls GetSettings, reads what it needs.
class clsPreference
{
public:
    // Fills every property from the settings store. A stored value that does not convert
    // takes its default and is logged; the values after it are still read.
    void GetSettings();
    // Writes every stored property; the password is written protected. Returns whether
    // every value was written.
    bool SaveSettings();

    QString Proxy() const { return m_Proxy; }
    void setProxy(const QString& v) { m_Proxy = v; }
    QString TimeOut() const { return m_TimeOut; }
    void setTimeOut(const QString& v) { m_TimeOut = v; }
    QString ConfirmConnection() const { return m_ConfirmConnection; }
    void setConfirmConnection(const QString& v) { m_ConfirmConnection = v; }
    QString Port() const { return m_Port; }
    void setPort(const QString& v) { m_Port = v; }
    QString HTTPUserName() const { return m_HTTPUserName; }
    void setHTTPUserName(const QString& v) { m_HTTPUserName = v; }
    QString HTTPPassword() const { return m_HTTPPassword; }
    void setHTTPPassword(const QString& v) { m_HTTPPassword = v; }
    QString HTTPLogin() const { return m_HTTPLogin; }
    void setHTTPLogin(const QString& v) { m_HTTPLogin = v; }
    QString SMTPServer() const { return m_SMTPServer; }
    void setSMTPServer(const QString& v) { m_SMTPServer = v; }
    QString SMTPPort() const { return m_SMTPPort; }
    void setSMTPPort(const QString& v) { m_SMTPPort = v; }
    QString ReporterName() const { return m_ReporterName; }
    void setReporterName(const QString& v) { m_ReporterName = v; }
    QString CompanyName() const { return m_CompanyName; }
    void setCompanyName(const QString& v) { m_CompanyName = v; }
    QString Email() const { return m_Email; }
    void setEmail(const QString& v) { m_Email = v; }
    QString LogoURL() const { return m_LogoURL; }
    void setLogoURL(const QString& v) { m_LogoURL = v; }
    QString WebSite() const { return m_WebSite; }
    void setWebSite(const QString& v) { m_WebSite = v; }
    QString LogoPosition() const { return m_LogoPosition; }
    void setLogoPosition(const QString& v) { m_LogoPosition = v; }
    int AccessType() const { return m_AccessType; }
    void setAccessType(int v) { m_AccessType = v; }
    int Authentication() const { return m_Authentication; }
    void setAuthentication(int v) { m_Authentication = v; }
    bool SchedulerEnable() const { return m_SchedulerEnable; }
    void setSchedulerEnable(bool v) { m_SchedulerEnable = v; }
    int UpdateEngineData() const { return m_UpdateEngineData; }
    void setUpdateEngineData(int v) { m_UpdateEngineData = v; }
    QString LastUpdate() const { return m_LastUpdate; }
    void setLastUpdate(const QString& v) { m_LastUpdate = v; }
    QString MaxListing() const { return m_MaxListing; }
    void setMaxListing(const QString& v) { m_MaxListing = v; }

    // The proxy password from its stored text: decrypted when protected, else clear text.
    static QString RevealPassword(const QString& stored);
    // Lets the next failing read show its message box again (tests).
    static void ResetMessageShown();

private:
    QString read(const QString& name, const QString& def);
    int readInt(const QString& name, const QString& def);
    bool readBool(const QString& name, const QString& def);
    void reportBadValue(const QString& name, const QString& description);

    QString m_Proxy;
    QString m_TimeOut;
    QString m_ConfirmConnection;
    QString m_Port;
    QString m_HTTPUserName;
    QString m_HTTPPassword;
    QString m_HTTPLogin;
    QString m_SMTPServer;
    QString m_SMTPPort;
    QString m_ReporterName;
    QString m_CompanyName;
    QString m_Email;
    QString m_LogoURL;
    QString m_WebSite;
    QString m_LogoPosition;
    int m_AccessType = 0;
    int m_Authentication = 0;
    bool m_SchedulerEnable = false;
    int m_UpdateEngineData = 0;
    QString m_LastUpdate;
    QString m_MaxListing;
};
