#pragma once

#include "reports/ReportHost.h"

class KeywordWindowHost;

// Lends the main window's progress bar and first status panel to the project reports.
// Reports written at the end of a scheduled run are unattended: a failure is logged
// without a message box.
class StatusBarReportHost : public ReportHost
{
public:
    explicit StatusBarReportHost(KeywordWindowHost& window) : m_window(window) {}

    void setUnattended(bool unattended) { m_unattended = unattended; }

    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void setStatusText(const QString& text) override;
    bool isUnattended() const override { return m_unattended; }

private:
    KeywordWindowHost& m_window;
    bool m_unattended = false;
};
