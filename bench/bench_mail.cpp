// The window thread during a report mail: a send to a mail server that waits 2 s before
// answering the end of the message and 2 s before answering QUIT, with a 10 ms timer on the
// sending thread. Prints the longest time between two ticks against one of the server's
// waits: a send that held the thread would show a ratio near 1 (or 2), one on its worker
// thread a ratio near 0.
#include "reports/SmtpSender.h"
#include "support/MailServer.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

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

    qint64 longest = 0;
    QElapsedTimer sinceTick;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = qMax(longest, sinceTick.restart()); });
    QEventLoop loop;
    int code = -1;
    QObject::connect(&sender, &SmtpSender::completed, [&](int c) {
        code = c;
        loop.quit();
    });
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    ticks.start(10);
    sender.sendMail();
    if (code < 0)
        loop.exec();
    longest = qMax(longest, sinceTick.elapsed());
    std::printf("send %s in %lld ms; longest gap between 10 ms ticks %lld ms; one server wait %d ms; "
                "ratio %.3f\n",
                code == 0 ? "succeeded" : "failed", total.elapsed(), longest, waitMs,
                double(longest) / waitMs);
    return code == 0 ? 0 : 1;
}
