#pragma once

#include <QString>
#include <QStringList>

class Preferences;
class Project;
class SmtpSender;

// The report mail that follows an all-engines or scheduled run: the project's reports,
// mailed to its recipient without asking anything.
namespace ReportMail {

// The fixed text of the mail.
extern const QString bodyText;

// The files to attach: the index page "menu.html" always, then each chosen report whose
// file exists in the project's report folder (names without regard to letter case), then
// one empty element.
QStringList attachments(const QString& projectName, bool engineSummary, bool keywordSummary,
                        bool rankingDetails);
// The same for the reports the project chooses.
QStringList attachments(const Project& project);

// The mail server, and the proxy when the settings send through one, from settings.
void setTransport(SmtpSender& sender, const Preferences& settings);

// Fills sender with the project's mail and the mail server (and the proxy when the
// settings send through one) from settings. Nothing is sent here.
void fill(SmtpSender& sender, const Project& project, const Preferences& settings);

} // namespace ReportMail
