/*
 * Holds the report signature as seven separate text values, each with a getter that returns a copy
 * and a setter that replaces it. Nothing here reads settings, checks a value or links one value to
 * another, so LogoPosition, for instance, keeps whatever text it is given.
 */
#pragma once

#include <QString>

// The report signature: who made a report and how the report shows it.
class clsReporter
{
public:
    QString Name() const { return m_Name; }
    void setName(const QString& v) { m_Name = v; }
    QString Email() const { return m_Email; }
    void setEmail(const QString& v) { m_Email = v; }
    QString URL() const { return m_URL; }
    void setURL(const QString& v) { m_URL = v; }
    QString Company() const { return m_Company; }
    void setCompany(const QString& v) { m_Company = v; }
    QString LogoURL() const { return m_LogoURL; }
    void setLogoURL(const QString& v) { m_LogoURL = v; }
    // Holds "Top" and/or "Bottom".
    QString LogoPosition() const { return m_LogoPosition; }
    void setLogoPosition(const QString& v) { m_LogoPosition = v; }
    QString TutorialPage() const { return m_TutorialPage; }
    void setTutorialPage(const QString& v) { m_TutorialPage = v; }

private:
    QString m_Name;
    QString m_Email;
    QString m_URL;
    QString m_Company;
    QString m_LogoURL;
    QString m_LogoPosition;
    QString m_TutorialPage;
};
