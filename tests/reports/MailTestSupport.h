#pragma once

#include "reports/SmtpSender.h"
#include "support/MailServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace mailtest {

// What one send raised, counted until the events have long stopped.
struct SendOutcome
{
    int completed = 0;
    int code = -1;
    QString text;
    QList<std::pair<int, QString>> errors; // sendMailError
    bool raisedInsideCall = false;
};

inline SendOutcome sendAndWait(SmtpSender& sender, int timeoutMs = 20000)
{
    QSignalSpy done(&sender, &SmtpSender::completed);
    QSignalSpy refused(&sender, &SmtpSender::sendMailError);
    SendOutcome out;
    sender.sendMail();
    out.raisedInsideCall = done.count() > 0 || refused.count() > 0;
    if (done.isEmpty())
        done.wait(timeoutMs);
    // Anything raised after the first completion would show here.
    QTest::qWait(150);
    out.completed = int(done.count());
    if (!done.isEmpty()) {
        out.code = done.first().at(0).toInt();
        out.text = done.first().at(1).toString();
    }
    for (const auto& args : refused)
        out.errors.append({args.at(0).toInt(), args.at(1).toString()});
    return out;
}

inline void address(SmtpSender& sender, const testsupport::MailServer& server)
{
    sender.setHost(QStringLiteral("127.0.0.1"));
    sender.setPort(QString::number(server.port()));
}

inline void fill(MailMessage& message)
{
    message.setFrom(QStringLiteral("Ann Reporter<ann@example.com>"));
    message.setToRecipient(QStringLiteral("bob@example.com"));
    message.setSubject(QStringLiteral("Report"));
    message.setBodyText(QStringLiteral("Hello Bob"));
}

// The part at a path of indexes ({} is the message itself).
inline QJsonObject part(const QJsonObject& mail, std::initializer_list<int> path)
{
    QJsonObject at = mail;
    for (int i : path)
        at = at.value(QStringLiteral("parts")).toArray().at(i).toObject();
    return at;
}

inline QByteArray partBytes(const QJsonObject& part)
{
    return QByteArray::fromBase64(part.value(QStringLiteral("bytes")).toString().toLatin1());
}

// The decoded value of a header of the part, "" when none.
inline QString headerOf(const QJsonObject& part, const QString& name)
{
    for (const QJsonValue& h : part.value(QStringLiteral("headers")).toArray()) {
        if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray().at(1).toString();
    }
    return {};
}

} // namespace mailtest
