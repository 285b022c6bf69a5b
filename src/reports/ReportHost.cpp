/*
 * Supplies ReportHost::none(): one shared SilentHost that ignores progress and status and counts
 * as attended, so save failures still show their message.
 */
#include "reports/ReportHost.h"

namespace {

class SilentHost : public ReportHost
{
public:
    void setProgressMaximum(int) override {}
    void setProgressValue(int) override {}
    void setStatusText(const QString&) override {}
    bool isUnattended() const override { return false; }
};

} // namespace

ReportHost& ReportHost::none()
{
    static SilentHost host;
    return host;
}
