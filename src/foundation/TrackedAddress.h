#pragma once

#include <QString>

// One tracked address of a project.
class TrackedAddress
{
public:
    QString url() const { return m_url; }
    void setUrl(const QString& v) { m_url = v; }
    // The address belongs to a competitor rather than to the user.
    bool isCompetitor() const { return m_competitor; }
    void setCompetitor(bool v) { m_competitor = v; }

private:
    QString m_url;
    bool m_competitor = false;
};
