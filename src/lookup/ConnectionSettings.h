#pragma once

#include <QString>

namespace platform {
class HttpClient;
}

// The connection settings both page fetchers read from the user settings before they
// request: access type, proxy, its credentials and the time-out.
struct ConnectionSettings
{
    static constexpr int DefaultTimeOutSeconds = 30;

    int accessType = 1; // 1 direct, 2 through the proxy
    QString proxy;
    QString port = QStringLiteral("8080");
    int timeOut = DefaultTimeOutSeconds; // seconds
    QString userName;
    QString password; // decrypted, in memory only

    // Reads every value afresh. A stored number that does not convert keeps its default;
    // the log receives errorLabel followed by the error's description, and the other
    // values are still read.
    static ConnectionSettings read(const QString& errorLabel);

    // The request time-out in milliseconds: timeOut seconds up to 62, 60 s above that; a
    // time-out of 0 or less means the default 30 s, so that no request waits for ever.
    int timeOutInterval() const;

    bool usesProxy() const { return accessType == 2 && !proxy.trimmed().isEmpty(); }
    // Sets the client's proxy (with user name and password when both are set), or
    // clears it when the settings ask for a direct connection. Throws AppError 380 for a
    // proxy port that is not a port number.
    void applyTo(platform::HttpClient& client) const;
};
