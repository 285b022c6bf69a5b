// Page optimizer: the analysis and report text of a generated page with 50 meta keywords,
// against one pass of the page reader (readMetaTags) over the same page, at 1 MB and 10 MB.
// Prints ratios; a linear analysis (one counting pass over the body for all keywords) keeps
// the first ratio roughly flat between sizes and the 10 MB / 1 MB ratio near 10 (at most 11).
// Then a page with 16,000 one-letter meta keywords and a 2 MB body against the same page with
// one keyword (goal: within 3x), and, for the record, keywords that are suffixes of one
// another (a run of "a" of every length from 128 to 250 over a body of "a"), the worst case
// of the one-pass count.
#include "foundation/HtmlText.h"
#include "tools/AdviceReport.h"
#include "tools/PageAnalysis.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <malloc.h>

namespace {

constexpr int kKeywords = 50;

QString keyword(int i)
{
    return QStringLiteral("keyword%1").arg(i, 2, 10, QLatin1Char('0'));
}

// A page of about megabytes MB: head with 50 meta keywords, then paragraphs of filler text
// with every keyword used now and then.
QString makePage(int megabytes)
{
    QStringList keywords;
    for (int i = 0; i < kKeywords; ++i)
        keywords.append(keyword(i));
    QString page = QStringLiteral("<html><head><title>Shoes and more shoes</title>"
                                  "<meta name=\"keywords\" content=\"") +
                   keywords.join(QStringLiteral(", ")) +
                   QStringLiteral("\"><meta name=\"description\" content=\"Shoes for every keyword01 and "
                                  "keyword02 occasion.\"></head><body>\n");
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    int n = 0;
    while (page.size() < target) {
        page += QStringLiteral("<p>Lorem ipsum <b>dolor</b> sit amet, consectetur adipiscing elit, ") +
                keyword(n % kKeywords) +
                QStringLiteral(" sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>\n");
        ++n;
    }
    return page + QStringLiteral("</body></html>");
}

// The fastest of a few runs, in milliseconds.
double best(const std::function<void()>& run, int repeats = 3)
{
    double fastest = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

struct Timing
{
    double reader;
    double analysis;
};

Timing measure(const QString& page)
{
    const OptimizerSettings settings;
    const QDate day(2026, 3, 5);
    qsizetype sink = 0;
    Timing t;
    t.reader = best([&] {
        QString k, d, title, body;
        HtmlText::readMetaTags(page, k, d, title, body);
        sink += body.size();
    });
    t.analysis = best([&] {
        const PageAnalysis a = PageAnalysis::analyse(page, QStringLiteral("www.example.com"), day, settings);
        sink += AdviceReport::text(a).size();
    });
    if (sink == 0)
        QTextStream(stdout) << "";
    return t;
}

// A page whose meta keywords are the given text and whose body is about 2 MB of sentences,
// each with one digit, so that one-letter keywords of digits match but stay below the
// report's 16-bit counts.
QString manyKeywordsPage(const QString& keywords)
{
    QString page =
        QStringLiteral("<html><head><title>Many keywords</title><meta name=\"keywords\" content=\"") +
        keywords +
        QStringLiteral("\"><meta name=\"description\" content=\"Parts 1 to 9 for every "
                       "occasion.\"></head><body>\n");
    int n = 0;
    while (page.size() < 2 * 1024 * 1024) {
        page += QStringLiteral("<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, part ") +
                QString::number(n % 10) +
                QStringLiteral(" sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>\n");
        ++n;
    }
    return page + QStringLiteral("</body></html>");
}

double analysisTime(const QString& page)
{
    const OptimizerSettings settings;
    const QDate day(2026, 3, 5);
    qsizetype sink = 0;
    const double ms = best([&] {
        const PageAnalysis a = PageAnalysis::analyse(page, QStringLiteral("www.example.com"), day, settings);
        sink += AdviceReport::text(a).size();
    });
    if (sink == 0)
        QTextStream(stdout) << "";
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The program keeps blocks below 32 MB for reuse (platform::keepPageMemoryForReuse). A
    // 10 MB page needs more than that at once, so under that setting every run of the large
    // page pays fresh page faults that the 1 MB page, reusing its memory, does not: the ratio
    // would measure the C library, not the analysis. Here all freed memory stays for reuse.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    QTextStream out(stdout);
    const QString small = makePage(1);
    const QString large = makePage(10);
    const Timing one = measure(small);
    const Timing ten = measure(large);
    out << QStringLiteral("1 MB page:  reader %1 ms, analysis + report %2 ms, ratio %3\n")
               .arg(one.reader, 0, 'f', 1)
               .arg(one.analysis, 0, 'f', 1)
               .arg(one.analysis / one.reader, 0, 'f', 2);
    out << QStringLiteral("10 MB page: reader %1 ms, analysis + report %2 ms, ratio %3\n")
               .arg(ten.reader, 0, 'f', 1)
               .arg(ten.analysis, 0, 'f', 1)
               .arg(ten.analysis / ten.reader, 0, 'f', 2);
    const double scale = ten.analysis / one.analysis;
    out << QStringLiteral("analysis 10 MB / 1 MB: %1 (linear: about 10, limit 11) %2\n")
               .arg(scale, 0, 'f', 2)
               .arg(scale <= 11 ? QStringLiteral("ok") : QStringLiteral("TOO SLOW"));

    QStringList pieces;
    for (int i = 0; i < 16000; ++i)
        pieces.append(QString::number(i % 10));
    const double oneKeyword = analysisTime(manyKeywordsPage(QStringLiteral("5")));
    const double many = analysisTime(manyKeywordsPage(pieces.join(u',')));
    out << QStringLiteral("2 MB body, one keyword: %1 ms; 16,000 one-letter keywords: %2 ms; ratio %3 "
                          "(goal <= 3) %4\n")
               .arg(oneKeyword, 0, 'f', 1)
               .arg(many, 0, 'f', 1)
               .arg(many / oneKeyword, 0, 'f', 2)
               .arg(many / oneKeyword <= 3 ? QStringLiteral("ok") : QStringLiteral("TOO SLOW"));

    // Every keyword ends at every position of the body: the count visits each of them there.
    QStringList nested;
    for (int length = 128; length <= 250; ++length)
        nested.append(QString(length, u'a'));
    const QString aBody = QString(2 * 1024 * 1024, u'a');
    const auto nestedPage = [&](const QString& keywords) {
        return QStringLiteral("<html><head><meta name=\"keywords\" content=\"") + keywords +
               QStringLiteral("\"></head><body>") + aBody + QStringLiteral("</body></html>");
    };
    const double oneNested = analysisTime(nestedPage(nested.first()));
    const double allNested = analysisTime(nestedPage(nested.join(u',')));
    out << QStringLiteral("2 MB of \"a\", one keyword of 128 \"a\": %1 ms; %2 keywords of 128 to 250 \"a\" "
                          "(worst case): %3 ms; ratio %4\n")
               .arg(oneNested, 0, 'f', 1)
               .arg(nested.size())
               .arg(allNested, 0, 'f', 1)
               .arg(allNested / oneNested, 0, 'f', 2);
    return 0;
}
