/*
 * Plain holder of the text fields a report signature shows. Each setter stores its text unchanged
 * and each getter returns it, with no checks and no defaults beyond empty strings.
 */
#pragma once

#include <QString>

// The report signature: who made a report and how the report shows it.
class ReportSignature
{
public:
    QString name() const { return m_name; }
    void setName(const QString& v) { m_name = v; }
    QString email() const { return m_email; }
    void setEmail(const QString& v) { m_email = v; }
    QString url() const { return m_url; }
    void setUrl(const QString& v) { m_url = v; }
    QString company() const { return m_company; }
    void setCompany(const QString& v) { m_company = v; }
    QString logoUrl() const { return m_logoUrl; }
    void setLogoUrl(const QString& v) { m_logoUrl = v; }
    // Holds "Top" and/or "Bottom".
    QString logoPosition() const { return m_logoPosition; }
    void setLogoPosition(const QString& v) { m_logoPosition = v; }
    QString tutorialPage() const { return m_tutorialPage; }
    void setTutorialPage(const QString& v) { m_tutorialPage = v; }

private:
    QString m_name;
    QString m_email;
    QString m_url;
    QString m_company;
    QString m_logoUrl;
    // Nothing here limits it to those words; any text given to setLogoPosition is kept.
    QString m_logoPosition;
    QString m_tutorialPage;
};
