#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A real HTTP proxy for tests: Debian's tinyproxy in the foreground on a free port of
// 127.0.0.1, with basic authentication when a user name is given. Stopped when deleted
// (and when the test process dies).
class TinyProxy
{
public:
    static constexpr const char* Program = "/usr/bin/tinyproxy";

    // Starts the proxy and waits (a few seconds at most) until it accepts connections.
    explicit TinyProxy(const QString& user = QString(), const QString& password = QString());
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    static bool available();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    // The proxy's log so far (it logs every request it forwards at level Info).
    QString log() const;
    // Why it did not start, for a skip message.
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace testsupport
