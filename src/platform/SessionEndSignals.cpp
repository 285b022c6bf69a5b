#include "platform/SessionEndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

int g_writeEnd = -1;
// Set by the first signal; only the handler touches it, and both signals are blocked while
// it runs, so that one handler never interrupts the other.
volatile sig_atomic_t g_received = 0;

// Async-signal-safe calls only.
void onSignal(int number)
{
    const int savedErrno = errno;
    if (g_received) {
        // The program is already closing: this one ends it. The signal stays blocked until
        // the handler returns, and is then delivered with its default action.
        struct sigaction defaultAction = {};
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
        sigaction(number, &defaultAction, nullptr);
        raise(number);
    } else {
        g_received = 1;
        const char byte = char(number);
        // Never blocks: the pair is non-blocking, and one byte is all the reader needs.
        [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

SessionEndSignals* SessionEndSignals::install()
{
    static SessionEndSignals* instance = nullptr;
    if (instance)
        return instance;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    g_writeEnd = ends[1];
    instance = new SessionEndSignals(ends[0]);
    instance->setParent(QCoreApplication::instance());
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    return instance;
}

SessionEndSignals::SessionEndSignals(int readEnd)
    : m_notifier(new QSocketNotifier(readEnd, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEndSignals::onReadable);
}

void SessionEndSignals::onReadable()
{
    char bytes[16];
    while (::read(int(m_notifier->socket()), bytes, sizeof bytes) > 0) {
    }
    Q_EMIT received();
}

} // namespace platform
