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
// file exists in the project's report folder (names without regard to letter case), the
// ranking details followed by the detail pages they link to, then one empty element.
QStringList attachments(const QString& projectName, bool engineSummary, bool keywordSummary,
                        bool rankingDetails);
// The same for the reports the project chooses.
QStringList attachments(const Project& project);

// The sender of every report mail: the reporter's name and address as one mailbox (the
// name quoted, so that a comma in it does not split it), else the address alone.
QString sender(const QString& reporterName, const QString& email);

// The mail server, and the proxy when the settings send through one, from settings.
void setTransport(SmtpSender& sender, const Preferences& settings);

// Fills sender with the project's mail and the mail server (and the proxy when the
// settings send through one) from settings. Nothing is sent here.
void fill(SmtpSender& sender, const Project& project, const Preferences& settings);

} // namespace ReportMail
