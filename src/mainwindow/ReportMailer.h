#pragma once

#include <QObject>
#include <QPointer>

class Project;
class SmtpSender;

// The unattended report mail after an all-engines or a scheduled run. Nobody waits for it:
// its outcome is logged only when it failed.
class ReportMailer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Mails the project's reports to its recipient; nothing without one.
    void send(const Project& project);
    // The sender of the latest mail; null before the first and once it has ended.
    SmtpSender* sender() const;

private:
    QPointer<SmtpSender> m_sender;
};
