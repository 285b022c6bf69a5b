/*
 * Builds one engine's keyword report for one project from a Source snapshot, in two forms: an HTML
 * fragment and a fixed-width text report. buildHtml and buildText throw on failure. htmlReport and
 * textReport wrap them, log any std::exception and return nullopt. createHtmlReport and
 * createTextReport use those wrappers, create the project folder and save through ReportFiles,
 * showing progress through the ReportHost status text and the busy cursor. Both builders keep only
 * the keywords that isListed accepts, so the two forms list the same rows.
 */
#include "reports/EngineReport.h"

#include "foundation/ErrorLog.h"
#include "foundation/HtmlReferences.h"
#include "foundation/Preferences.h"
#include "platform/AppError.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"
#include "reports/ReportFiles.h"
#include "reports/ReportFrame.h"
#include "reports/ReportHost.h"

#include <exception>

using HtmlReferences::escape;

namespace {

// Every report line in this file ends with CR LF, whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");
const QChar kTab = u'\t';

// The column header row is emitted twice: at the top of the table and again just before it closes.
const QString kHeaderRow =
    QStringLiteral("<tr bgcolor=#0080C0>"
                   "<th width=35%><font face=arial size=2 color=#FFFFFF>Keyword</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Position</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Page</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Last Position</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Change</font></th>\r\n"
                   "<th><font face=arial size=2 color=#FFFFFF>URL</font></th>\r\n"
                   "<th width=6%><font face=arial size=2 color=#FFFFFF>Status</font></th>\r\n"
                   "</tr>");

// A value in a field of width: padded with blanks, or followed by one tab when longer.
QString field(const QString& value, int width)
{
    // Example: field("Keywords", 30) returns "Keywords" followed by 22 blanks. A 35-character
    // value in width 30 gets a single tab instead, so the columns after it shift on that line. A
    // value exactly width long comes back with nothing after it.
    if (value.size() > width)
        return value + kTab;
    return value + QString(width - value.size(), u' ');
}

} // namespace

EngineReport::EngineReport(Source source, ReportHost& host) : m_source(std::move(source)), m_host(host) {}

bool EngineReport::isListed(const Keyword& keyword) const
{
    // An empty position means the keyword is unranked on this engine. It is still listed unless
    // the project's excludeUnranked option is set.
    return !keyword.position().isEmpty() || !m_source.project.excludeUnranked();
}

QString EngineReport::buildHtml() const
{
    // An empty string is a successful result, not a failure. createHtmlReport then saves an empty
    // fragment.
    if (m_source.gridRowCount < 1)
        return {};
    const QString cell = QStringLiteral("<td align=center><font face=arial size=2>");
    const QString end = QStringLiteral("</font></td>");
    // A coloured title bar with the escaped engine name comes before the report table.
    QString html = QStringLiteral("<table border=0 width=100%><tr bgcolor=#C12457>"
                                  "<td><font color=#ffffff face=arial size=2><b>") +
                   escape(m_source.engineName) + QStringLiteral("</b></font></td></tr></table>") + kCrLf;
    html += QStringLiteral("<!-- begin report section -->"
                           "<table border = 0 cellpadding = 0 cellspacing = 1 width = 100%>") +
            kHeaderRow;
    // The shading toggles only for rows that are emitted, so skipped keywords never leave two rows
    // of one colour next to each other.
    bool white = true;
    for (const KeywordList::KeywordPtr& keyword : m_source.keywords) {
        if (!isListed(*keyword))
            continue;
        html += white ? QStringLiteral("<tr bgcolor=#FFFFFF valign=top>")
                      : QStringLiteral("<tr bgcolor=#E8E8E8 valign=top>");
        white = !white;
        // A change that starts with "-" is wrapped in red. Escaping happens inside the font tag,
        // so the tag itself is never escaped.
        const QString change = keyword->change().startsWith(u'-')
                                   ? QStringLiteral("<font color=#FF0000>") + escape(keyword->change()) +
                                         QStringLiteral("</font>")
                                   : escape(keyword->change());
        // The keyword cell is left-aligned and, unlike the cells after it, has no CR LF after it.
        html += QStringLiteral("<td><font face=arial size=2>") + escape(keyword->text()) + end;
        html += cell + escape(keyword->position()) + end + kCrLf;
        html += cell + escape(keyword->page()) + end + kCrLf;
        html += cell + escape(keyword->lastPosition()) + end + kCrLf;
        html += cell + change + end + kCrLf;
        html +=
            QStringLiteral("<td align=left><font face=arial size=2>") + escape(keyword->url()) + end + kCrLf;
        html += cell + escape(keyword->status()) + end + kCrLf;
        html += QStringLiteral("</tr>");
    }
    // The header row is repeated at the bottom, and then the table and the report section marker
    // are closed.
    html += QStringLiteral("<br>") + kHeaderRow + QStringLiteral("</table><br><!--end report section -->");
    return html;
}

QString EngineReport::buildText() const
{
    if (m_source.gridRowCount < 1)
        return {};
    const QString tab2 = QString(2, kTab);
    const QString tab3 = QString(3, kTab);
    // The title is indented by five tabs. The date and signature lines use the two- and three-tab
    // strings above.
    QString text = QString(5, kTab) + QStringLiteral("Orvanta report") + kCrLf + kCrLf;
    text += QStringLiteral("Date: ") + tab2 + ReportFrame::reportDate() + kCrLf + kCrLf;
    text += QStringLiteral("Account Name: ") + kTab + m_source.projectName + kCrLf;
    text += QStringLiteral("Engine Name: ") + kTab + m_source.engineName + kCrLf;
    text += QStringLiteral("Site URLs: ") + kTab;
    // A project without an address list prints no URLs. Each URL is followed by CR LF and two
    // tabs, so the next one starts under the first value.
    for (const TrackedAddress& address : m_source.project.addresses().value_or(Project::AddressList()))
        text += address.url() + kCrLf + tab2;
    text += kCrLf + kCrLf;
    // The column titles use the widths 30, 10, 5, 9, 12 and 17. The data rows below use 30, 9, 9,
    // 9 and 9 and then the URL unpadded.
    text += field(QStringLiteral("Keywords"), 30) + field(QStringLiteral("Position"), 10) +
            field(QStringLiteral("Page"), 5) + field(QStringLiteral("LastPos"), 9) +
            field(QStringLiteral("Change"), 12) + field(QStringLiteral("URL"), 17) + kCrLf;
    // The separator line is 114 "=" characters and is written above and below the keyword rows.
    const QString rule = QString(114, u'=');
    text += rule + kCrLf;
    for (const KeywordList::KeywordPtr& keyword : m_source.keywords) {
        if (!isListed(*keyword))
            continue;
        text += field(keyword->text(), 30) + field(keyword->position(), 9) + field(keyword->page(), 9) +
                field(keyword->lastPosition(), 9) + field(keyword->change(), 9) + keyword->url() + kCrLf;
    }
    text += rule + kCrLf + kCrLf;
    // The signature lines come from the saved preferences, loaded again on each call. They do not
    // come from the Source.
    Preferences settings;
    settings.load();
    text += tab3 + QStringLiteral("This report is generated by: ") + settings.reporterName() + kCrLf;
    text += tab3 + settings.companyName() + kCrLf;
    text += tab3 + settings.webSite();
    return text;
}

std::optional<QString> EngineReport::htmlReport() const
{
    // Only std::exception is caught. The busy cursor is cleared here because createHtmlReport
    // turned it on before the call. An AppError gives its own description, and anything else is
    // logged with errorDescription(7).
    try {
        return buildHtml();
    } catch (const std::exception& e) {
        platform::setBusyCursor(false);
        const auto* appError = dynamic_cast<const platform::AppError*>(&e);
        ErrorLog::write(QStringLiteral("frmAutoBid_HTMLReport error:  ") +
                        (appError ? appError->description() : platform::errorDescription(7)));
        return std::nullopt;
    }
}

std::optional<QString> EngineReport::textReport() const
{
    try {
        return buildText();
    } catch (const std::exception& e) {
        // Same handling as htmlReport, under the text report's log prefix.
        platform::setBusyCursor(false);
        const auto* appError = dynamic_cast<const platform::AppError*>(&e);
        ErrorLog::write(QStringLiteral("frmAuto_TextReport error:  ") +
                        (appError ? appError->description() : platform::errorDescription(7)));
        return std::nullopt;
    }
}

// The && chain runs in order: the folder is made only after the fragment was built, and the file
// is saved only after the folder exists. A failed build writes nothing, so the earlier file stays
// as it was.
bool EngineReport::createHtmlReport() const
{
    platform::setBusyCursor(true);
    m_host.setStatusText(QStringLiteral("Please wait while generating HTML report ...."));
    const std::optional<QString> html = htmlReport();
    const QString path = ReportFiles::engineFragmentFile(m_source.projectName, m_source.engineName);
    const bool ok = html && !ReportFiles::makeProjectFolder(m_source.projectName).isEmpty() &&
                    ReportFiles::saveText(path, *html, m_host.isUnattended());
    if (ok) {
        m_host.setStatusText(QString());
    } else {
        m_host.setStatusText(QStringLiteral("Error occur while create ranking report"));
        // A build failure was already logged inside htmlReport. Only a folder or save failure is
        // logged here, with the target path.
        if (html) {
            ErrorLog::write(
                QStringLiteral("CreateReport_Error: ") +
                platform::fileErrorText(path, platform::errorDescription(platform::err::PathFileAccess)));
        }
    }
    // The HTML path leaves the error status text in place on failure. The text path below clears
    // the status in both cases.
    platform::setBusyCursor(false);
    return ok;
}

bool EngineReport::createTextReport() const
{
    platform::setBusyCursor(true);
    m_host.setStatusText(QStringLiteral("Please wait while generating text report ...."));
    const std::optional<QString> text = textReport();
    const QString path = ReportFiles::engineTextFile(m_source.projectName, m_source.engineName);
    const bool ok = text && !ReportFiles::makeProjectFolder(m_source.projectName).isEmpty() &&
                    ReportFiles::saveText(path, *text, m_host.isUnattended());
    if (ok) {
        // Only a saved report is opened.
        platform::openLocalFile(path);
    } else if (text) {
        ErrorLog::write(
            QStringLiteral("frmAutoBid_CreateTextReport error: ") +
            platform::fileErrorText(path, platform::errorDescription(platform::err::PathFileAccess)));
    }
    m_host.setStatusText(QString());
    platform::setBusyCursor(false);
    return ok;
}

void EngineReport::openIndexPage() const
{
    const QString page = ReportFiles::indexFile(m_source.projectName);
    // The index page is opened only when it exists as a plain file. Otherwise a critical "Report"
    // message is shown instead.
    if (ReportFiles::isPlainFile(page)) {
        platform::openLocalFile(page);
    } else {
        platform::showMessage(
            QStringLiteral("Report template file is missing. You need to re-store the report "
                           "template file by re-install the program."),
            platform::mb::Critical, QStringLiteral("Report"));
    }
}
