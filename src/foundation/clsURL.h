#pragma once

#include <QString>

// One tracked address of a project.
class clsURL
{
public:
    QString URL() const { return m_URL; }
    void setURL(const QString& v) { m_URL = v; }
    // The address belongs to a competitor rather than to the user.
    bool IsCompetitor() const { return m_IsCompetitor; }
    void setIsCompetitor(bool v) { m_IsCompetitor = v; }

private:
    QString m_URL;
    bool m_IsCompetitor = false;
};
