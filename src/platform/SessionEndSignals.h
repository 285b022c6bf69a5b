#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// SIGTERM and SIGHUP, which a desktop session sends at log-out and shut-down, delivered as
// a Qt signal on the window's thread: the handler only writes a byte to a socket pair, whose
// other end a socket notifier reads. A second of them before the program has ended ends it
// at once, as the signal's default action would.
class SessionEndSignals : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers and returns the one object that reports them. Process-wide: for
    // start-up, on the window's thread, once the application object exists.
    static SessionEndSignals* install();

Q_SIGNALS:
    // The first signal has arrived.
    void received();

private:
    explicit SessionEndSignals(int readEnd);
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace platform
