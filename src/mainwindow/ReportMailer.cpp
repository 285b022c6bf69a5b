#include "mainwindow/ReportMailer.h"

#include "foundation/ErrorLog.h"
#include "foundation/Preferences.h"
#include "foundation/Project.h"
#include "platform/AppError.h"
#include "reports/ReportMail.h"
#include "reports/SmtpSender.h"

#include <memory>

SmtpSender* ReportMailer::sender() const
{
    return m_sender;
}

void ReportMailer::send(const Project& project)
{
    if (project.reportTo().isEmpty())
        return;
    // Each sender lives until its own end: a new mail never cuts off one under way.
    auto* sender = new SmtpSender(this);
    m_sender = sender;
    try {
        Preferences settings;
        settings.load();
        ReportMail::fill(*sender, project, settings);
        // A refused message still ends with code 0: the refusal is the failure to log.
        auto refused = std::make_shared<bool>(false);
        connect(sender, &SmtpSender::sendMailError, this, [refused](int, const QString& text) {
            *refused = true;
            ErrorLog::write(QStringLiteral("SentReport_Error: ") + text);
        });
        connect(sender, &SmtpSender::completed, this, [sender, refused](int code, const QString& text) {
            if (code != 0 && !*refused)
                ErrorLog::write(QStringLiteral("SentReport_Error: ") + text);
            sender->deleteLater();
        });
        sender->sendMail();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("SentReport_Error: ") + platform::errorMessage(e));
        sender->deleteLater();
    }
}
