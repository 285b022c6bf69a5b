// The report templates. An even first byte: the rest is a report index page template,
// whose every placeholder is filled with escaped values. An odd one: the rest is a
// spreadsheet report template, which loads or is refused, and whose sheets are written.
#include "FuzzEnv.h"
#include "platform/AppError.h"
#include "reports/ReportHost.h"
#include "reports/ReportIndex.h"
#include "reports/SpreadsheetTemplate.h"
#include "reports/XlsxFile.h"

namespace {

void indexPage(const QString& templateText)
{
    ReportSignature signature;
    signature.setName(QStringLiteral("Ann <b>Reporter</b>"));
    signature.setEmail(QStringLiteral("ann@example.com"));
    signature.setUrl(QStringLiteral("http://acme.example/?a=1&b=\"2\""));
    signature.setCompany(QStringLiteral("Acme & <i>Sons</i>"));
    signature.setLogoUrl(QStringLiteral("http://acme.example/logo.png"));
    signature.setLogoPosition(QStringLiteral("Top Bottom"));
    const ReportIndex index(signature, ReportHost::none());
    const QString page = index.fill(templateText, QStringLiteral("Shop <script>"));
    for (const char* placeholder : {"[AccountName]", "[DateCreated]", "[CompanyName]", "[ReporterName]",
                                    "[CompanyURL]", "[ReporterEmail]"})
        FUZZ_CHECK(!page.contains(QLatin1String(placeholder), Qt::CaseInsensitive));
    // The values' markup arrives escaped, unless the template held it itself.
    for (const char* tag : {"<script>", "<b>", "<i>"}) {
        if (!templateText.contains(QLatin1String(tag), Qt::CaseInsensitive))
            FUZZ_CHECK(!page.contains(QLatin1String(tag), Qt::CaseInsensitive));
    }
}

void spreadsheet(const QByteArray& bytes)
{
    const QString templateFile = fuzzEnv().path(QStringLiteral("template.json"));
    testsupport::TestEnv::writeFile(templateFile, bytes);
    QList<Worksheet> sheets;
    try {
        sheets = SpreadsheetTemplate::load(templateFile);
    } catch (const platform::AppError&) {
        return; // not a template: refused
    }
    try {
        XlsxFile::write(fuzzEnv().path(QStringLiteral("report.xlsx")), sheets);
    } catch (const platform::AppError&) {
        // A template the workbook cannot hold is refused with a message, not a crash.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = fuzzBytes(data + 1, size - 1);
    if (data[0] % 2 == 0)
        indexPage(QString::fromUtf8(rest));
    else
        spreadsheet(rest);
    return 0;
}
