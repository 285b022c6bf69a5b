#include "reports/ReportMail.h"

#include "foundation/Preferences.h"
#include "foundation/Project.h"
#include "platform/AppPaths.h"
#include "platform/NumberRules.h"
#include "reports/MailHeaders.h"
#include "reports/ReportFiles.h"
#include "reports/SmtpSender.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace ReportMail {

const QString bodyText =
    QStringLiteral("Your Orvanta reports have been attached. Please save all the attachment files "
                   "in to a directory, and view your reports by opening the report menu file menu.html "
                   "with your web browser.");

namespace {

// The files beside a page that the page links to by name, in link order, each once.
QStringList linkedFiles(const QString& pagePath)
{
    if (!ReportFiles::isPlainFile(pagePath))
        return {};
    const std::optional<QString> page = ReportFiles::read(pagePath);
    if (!page)
        return {};
    static const QRegularExpression link(
        QStringLiteral(R"re(<a\s[^>]*?href\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>"']+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QDir folder = QFileInfo(pagePath).absoluteDir();
    QStringList files;
    for (const QRegularExpressionMatch& match : link.globalMatch(*page)) {
        QString href = match.captured(1) + match.captured(2) + match.captured(3);
        href.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // Only a file name: no scheme, folder, query or fragment.
        static const QRegularExpression notAName(QStringLiteral(R"([:/\\?#])"));
        if (href.isEmpty() || href.contains(notAName))
            continue;
        const QString name = QUrl::fromPercentEncoding(href.toUtf8());
        if (name.contains(u'/') || name == u"." || name == u"..")
            continue;
        const QString path = folder.filePath(name);
        if (ReportFiles::isPlainFile(path) && !files.contains(path))
            files.append(path);
    }
    return files;
}

} // namespace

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
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        files.append(path);
        // The ranking details are the link page and the detail pages it opens: mailed
        // without them, every link of the page is dead for the recipient.
        if (qstrcmp(name, "rankingdetail.html") == 0) {
            for (const QString& page : linkedFiles(path)) {
                if (!files.contains(page))
                    files.append(page);
            }
        }
    }
    files.append(QString());
    return files;
}

QStringList attachments(const Project& project)
{
    return attachments(project.name(), project.engineSummaryReport(), project.keywordSummaryReport(),
                       NumberRules::toBool(project.rankingDetailReport()));
}

QString sender(const QString& reporterName, const QString& email)
{
    // A name without an address gives "\"Name\" <>": the null sender.
    return reporterName.isEmpty() ? email : MailHeaders::mailboxText(reporterName, email);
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

    const QString from = ReportMail::sender(settings.reporterName(), settings.email());
    mail.setFrom(from.isEmpty() ? project.reportTo() : from);
}

} // namespace ReportMail
