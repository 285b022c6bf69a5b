// The window thread during a report mail: a send to a mail server that waits 2 s before
// answering the end of the message and 2 s before answering QUIT, with a 10 ms timer on the
// sending thread. The line prints the longest time between two ticks against its floor, the
// same timer's longest gap over as long a time without a send: a send that held the thread
// would show a gap of a server wait (2,000 ms), one on its worker thread the timer's own.
// Goal: the send succeeds and the gap is at most 100 ms beyond the floor.
#include "reports/SmtpSender.h"
#include "support/MailServer.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!testsupport::MailServer::available()) {
        std::printf("python3-aiosmtpd is not installed\n");
        return 1;
    }
    testsupport::TestEnv env;
    const int waitMs = 2000;
    testsupport::MailServer::Options options;
    options.delayDataMs = waitMs;
    options.delayQuitMs = waitMs;
    testsupport::MailServer server(options);
    if (!server.isRunning()) {
        std::printf("%s\n", qPrintable(server.error()));
        return 1;
    }
    SmtpSender sender;
    sender.message().setFrom(QStringLiteral("ann@example.com"));
    sender.message().setToRecipient(QStringLiteral("bob@example.com"));
    sender.message().setSubject(QStringLiteral("Report"));
    sender.message().setBodyText(QStringLiteral("Hello Bob"));
    sender.setHost(QStringLiteral("127.0.0.1"));
    sender.setPort(QString::number(server.port()));

    // The longest gap between the ticks of a 10 ms timer until the loop ends.
    const auto longestGap = [](QEventLoop& loop, const std::function<void()>& begin) {
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] { longest = qMax(longest, sinceTick.restart()); });
        sinceTick.start();
        ticks.start(10);
        begin();
        loop.exec();
        return qMax(longest, sinceTick.elapsed());
    };
    int code = -1;
    QEventLoop sending;
    QObject::connect(&sender, &SmtpSender::completed, [&](int c) {
        code = c;
        sending.quit();
    });
    QElapsedTimer total;
    total.start();
    const qint64 longest = longestGap(sending, [&] {
        sender.sendMail();
        if (code >= 0)
            QTimer::singleShot(0, &sending, &QEventLoop::quit);
    });
    const qint64 sendMs = total.elapsed();
    // The floor: the same timer as long with the thread idle.
    QEventLoop idle;
    const qint64 floor = longestGap(idle, [&] { QTimer::singleShot(sendMs, &idle, &QEventLoop::quit); });
    const bool met = code == 0 && longest <= floor + 100;
    std::printf(
        "report mail to a server that waits %d ms twice: longest gap of a 10 ms timer on the sending "
        "thread %lld ms (the send %s in %lld ms); floor: the same timer as long without a send %lld ms; "
        "goal: sent, and <= floor + 100 ms: %s\n",
        waitMs, longest, code == 0 ? "succeeded" : "failed", sendMs, floor, met ? "PASS" : "FAIL");
    return code == 0 ? 0 : 1;
}
