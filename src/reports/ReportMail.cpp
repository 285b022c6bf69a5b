#include "reports/ReportMail.h"

#include "foundation/Preferences.h"
#include "foundation/Project.h"
#include "platform/AppPaths.h"
#include "platform/NumberRules.h"
#include "reports/ReportFiles.h"
#include "reports/SmtpSender.h"

#include <QFileInfo>

namespace ReportMail {

const QString bodyText =
    QStringLiteral("Your Orvanta reports have been attached. Please save all the attachment files "
                   "in to a directory, and view your reports by opening the report menu file menu.html "
                   "with your web browser.");

QStringList attachments(const QString& projectName, bool engineSummary, bool keywordSummary,
                        bool rankingDetails)
{
    const QString folder = ReportFiles::projectFolder(projectName);
    const auto inFolder = [&](const char* name) {
        return folder.isEmpty() ? QString() : platform::resolveCaseInsensitive(folder, QLatin1String(name));
    };
    // The index page goes first whether or not it was written.
    QStringList files{inFolder("menu.html")};
    const std::pair<bool, const char*> reports[] = {
        {engineSummary, "enginesummary.html"},
        {keywordSummary, "keywordsummary.html"},
        {rankingDetails, "rankingdetail.html"},
    };
    for (const auto& [chosen, name] : reports) {
        if (!chosen)
            continue;
        const QString path = inFolder(name);
        if (!path.isEmpty() && QFileInfo::exists(path))
            files.append(path);
    }
    files.append(QString());
    return files;
}

QStringList attachments(const Project& project)
{
    return attachments(project.name(), project.engineSummaryReport(), project.keywordSummaryReport(),
                       NumberRules::toBool(project.rankingDetailReport()));
}

void setTransport(SmtpSender& sender, const Preferences& settings)
{
    // A proxy host kept from an earlier choice is not used unless the settings send
    // through the proxy.
    if (settings.accessType() == 2 && !settings.proxy().isEmpty()) {
        sender.setProxy(settings.proxy());
        sender.setProxyPort(settings.port());
        if (!settings.httpUserName().isEmpty()) {
            sender.setUserName(settings.httpUserName());
            sender.setPassword(settings.httpPassword());
        }
    }
    sender.setHost(settings.smtpServer());
    sender.setPort(settings.smtpPort());
}

void fill(SmtpSender& sender, const Project& project, const Preferences& settings)
{
    MailMessage& mail = sender.message();
    mail.setToRecipient(project.reportTo());
    mail.setCc(project.cc());
    mail.setSubject(!project.subject().isEmpty() ? project.subject()
                                                 : QStringLiteral("Orvanta Report for ") + project.name());
    mail.setMsgFormat(QStringLiteral("text"));
    mail.setBodyText(bodyText);
    mail.setEmailToSend(project.reportTo());
    mail.setPriority(1);
    mail.setAttachments(attachments(project));

    setTransport(sender, settings);

    if (!settings.reporterName().isEmpty())
        mail.setFrom(u'"' + settings.reporterName() + QStringLiteral("\" <") + settings.email() + u'>');
    else if (!settings.email().isEmpty())
        mail.setFrom(settings.email());
    else
        mail.setFrom(project.reportTo());
}

} // namespace ReportMail
