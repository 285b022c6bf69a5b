#pragma once

#include <QString>

// What an owner of a single-connection page fetcher (frmHTTP) offers to be called back.
// Both members are called from the event loop, never from inside a call of frmHTTP; the
// owner may start its next request from either of them.
class frmHTTPOwner
{
public:
    virtual ~frmHTTPOwner() = default;
    // The fetch ended. sStatusCode is the reply's HTTP status (0 when none arrived);
    // an empty sResult means the fetch failed.
    virtual void ProcessData(int sStatusCode, const QString& sResult) = 0;
    // Written True when a fetch was cancelled by Disconnect.
    virtual void setDisconnected(bool value) = 0;
};
