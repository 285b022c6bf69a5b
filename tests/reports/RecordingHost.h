/*
 * Stands in for the window's report host in tests: it records each progress and status call in
 * order, keeps the latest progress values, and flags any value set above the current maximum.
 * Tests set unattended directly.
 */
#pragma once

#include "reports/ReportHost.h"

#include <QStringList>

// A report host that records what the reports do with the window's bars.
class RecordingHost : public ReportHost
{
public:
    void setProgressMaximum(int maximum) override
    {
        calls.append(QStringLiteral("max %1").arg(maximum));
        progressMaximum = maximum;
    }
    void setProgressValue(int value) override
    {
        calls.append(QStringLiteral("value %1").arg(value));
        // Compared against the maximum set most recently, so a value above it latches overshoot
        // even if a later maximum is larger.
        if (value > progressMaximum)
            overshoot = true;
        progressValue = value;
    }
    void setStatusText(const QString& text) override { statusTexts.append(text); }
    bool isUnattended() const override { return unattended; }

    QStringList calls;
    QStringList statusTexts;
    int progressMaximum = 0;
    int progressValue = 0;
    bool overshoot = false;
    bool unattended = false;
};
