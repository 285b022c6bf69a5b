/*
 * Builds the keyword summary page by putting the stored HTML fragment of each project engine, in
 * engine-list order, between the boxed ReportFrame head and foot, and saving the result. error
 * holds the first failure code. Once it is set, nothing more is built or saved. The log entry then
 * names the last fragment path tried and the target. Progress goes to the ReportHost and is reset,
 * along with the busy cursor, on every path.
 */
#include "reports/KeywordSummaryReport.h"

#include "foundation/ErrorLog.h"
#include "foundation/HtmlReferences.h"
#include "foundation/Project.h"
#include "platform/AppError.h"
#include "platform/UiServices.h"
#include "reports/ReportFiles.h"
#include "reports/ReportFrame.h"
#include "reports/ReportHost.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

KeywordSummaryReport::KeywordSummaryReport(const ReportSignature& signature, ReportHost& host)
    : m_signature(signature), m_host(host)
{
}

bool KeywordSummaryReport::create(const Project& project) const
{
    platform::setBusyCursor(true);
    const QString target = ReportFiles::keywordSummaryFile(project.name());
    QString fragmentPath;
    int error = 0;
    QString page;
    // No target path or no project folder means nothing is built or saved.
    if (target.isEmpty() || ReportFiles::makeProjectFolder(project.name()).isEmpty()) {
        error = platform::err::PathNotFound;
    } else if (!project.engines()) {
        error = platform::err::ObjectNotSet;
    } else {
        const ReportFrame frame(m_signature, project);
        page = frame.boxedHead(QStringLiteral("Keyword Summary Report for ")) + kCrLf;
        const QStringList& engines = *project.engines();
        m_host.setProgressMaximum(int(engines.size()));
        int i = 0;
        for (const QString& engine : engines) {
            m_host.setProgressValue(++i);
            fragmentPath = ReportFiles::engineFragmentFile(project.name(), engine);
            // An engine without a fragment file is skipped silently. An unreadable fragment stops
            // the whole page, and no page is saved.
            if (!ReportFiles::isPlainFile(fragmentPath))
                continue;
            const std::optional<QString> fragment = ReportFiles::read(fragmentPath);
            if (!fragment) {
                error = platform::err::PathFileAccess;
                break;
            }
            // Each fragment is followed by an HTML comment that names its engine.
            page += *fragment + QStringLiteral("<!--- Engine: ") + HtmlReferences::escape(engine) +
                    QStringLiteral(" --><br><br>") + kCrLf;
        }
        if (error == 0) {
            page += frame.boxedFoot(ReportFrame::SignatureForm::Paragraph);
            if (!ReportFiles::savePage(target, page, m_host.isUnattended()))
                error = platform::err::PathFileAccess;
        }
    }
    // fragmentPath is empty when the failure came before any engine was tried.
    if (error != 0) {
        ErrorLog::write(QStringLiteral("CreateKeywordSummaryReport_Error: ") +
                        platform::errorDescription(error) + kCrLf + fragmentPath + QStringLiteral(", ") +
                        target);
    }
    m_host.setProgressValue(0);
    platform::setBusyCursor(false);
    return error == 0;
}
