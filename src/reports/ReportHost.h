#pragma once

#include <QString>

// What the reports need of the window that starts them: its progress bar, the first
// panel of its status bar, and whether nobody is watching (a scheduled run), in which
// case a failure is logged but no message box waits for a click.
class ReportHost
{
public:
    virtual ~ReportHost() = default;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressValue(int value) = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual bool isUnattended() const = 0;

    // A host that shows nothing and is attended: for callers without a window.
    static ReportHost& none();
};
