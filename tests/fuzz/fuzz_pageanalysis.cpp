// The page optimizer: any page is analysed or refused as too long, and its advice report
// holds no markup of the page's own; the report's file name stays inside its folder.
// The input's first line is the address the user typed, the rest the page.
#include "FuzzEnv.h"
#include "platform/AppError.h"
#include "tools/AdviceReport.h"
#include "tools/PageAnalysis.h"

namespace {

// A tag the harness's seeds put into titles, descriptions, keywords and text: it may
// only reach the report escaped.
const QString kMark = QStringLiteral("<zfuzz");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(fuzzBytes(data, size));
    const qsizetype eol = input.indexOf(u'\n');
    const QString typed = eol < 0 ? input : input.left(eol);
    const QString page = eol < 0 ? QString() : input.mid(eol + 1);

    const QString folder = QStringLiteral("/reports/Optimizer");
    const QString file = AdviceReport::filePath(PageAnalysis::reportAddress(typed), folder);
    FUZZ_CHECK(file.startsWith(folder + u'/'));
    const QString name = file.mid(folder.size() + 1);
    FUZZ_CHECK(!name.isEmpty() && !name.contains(u'/') && name != QStringLiteral("..") &&
               name != QStringLiteral("."));

    OptimizerSettings settings;
    settings.logoUrl = QStringLiteral("http://logo.example/a.png");
    settings.logoPosition = QStringLiteral("Top Bottom");
    settings.reporterName = QStringLiteral("Ann");
    settings.webSite = QStringLiteral("http://www.example.com");
    try {
        const PageAnalysis analysis = PageAnalysis::analyse(page, typed, QDate(2026, 3, 1), settings);
        const QString report = AdviceReport::text(analysis);
        FUZZ_CHECK(!report.contains(kMark, Qt::CaseInsensitive));
    } catch (const platform::AppError&) {
        // Too long a title, description or keyword text: refused, as the window shows it.
    }
    return 0;
}
