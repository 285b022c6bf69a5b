// Page optimizer: the analysis and report text of a generated page with 50 meta keywords at
// 1 MB and 10 MB, against its floor at both sizes: one pass of the page reader (readMetaTags)
// over the same page, linear work whose own growth shows what the machine adds (goal: a growth
// of at most 1.1 times the floor's, 11 where the floor grows as a linear cost does). Then a page
// with 16,000 one-letter meta keywords and a 2 MB body against its floor, the same page with one
// keyword (goal: at most 3 times the floor); and keywords that are suffixes of one another (a run
// of "a" of every length from 128 to 250 over a body of "a"), the worst case of the one-pass
// count, against the same page with one of them: one pass counting every keyword must cost no
// more than a pass of its own for each (goal: at most 123 times the floor).
// Each line prints one figure, its goal against its floor and a verdict.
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
    const auto verdict = [](bool met) { return met ? QStringLiteral("PASS") : QStringLiteral("FAIL"); };
    const QString small = makePage(1);
    const QString large = makePage(10);
    const Timing one = measure(small);
    const Timing ten = measure(large);
    const double scale = ten.analysis / one.analysis;
    const double floorScale = ten.reader / one.reader;
    out << QStringLiteral(
               "analysis + report, 1 MB / 10 MB page: %1 / %2 ms, ratio %3; floor: one pass of the "
               "page reader %4 / %5 ms, ratio %6; goal <= 1.1 x the floor's: %7\n")
               .arg(one.analysis, 0, 'f', 1)
               .arg(ten.analysis, 0, 'f', 1)
               .arg(scale, 0, 'f', 2)
               .arg(one.reader, 0, 'f', 1)
               .arg(ten.reader, 0, 'f', 1)
               .arg(floorScale, 0, 'f', 2)
               .arg(verdict(scale <= 1.1 * floorScale));
    out.flush();

    QStringList pieces;
    for (int i = 0; i < 16000; ++i)
        pieces.append(QString::number(i % 10));
    const double oneKeyword = analysisTime(manyKeywordsPage(QStringLiteral("5")));
    const double many = analysisTime(manyKeywordsPage(pieces.join(u',')));
    out << QStringLiteral(
               "analysis + report, 2 MB body with 16,000 one-letter meta keywords: %1 ms; floor: the "
               "same page with one keyword %2 ms; ratio %3; goal <= 3: %4\n")
               .arg(many, 0, 'f', 1)
               .arg(oneKeyword, 0, 'f', 1)
               .arg(many / oneKeyword, 0, 'f', 2)
               .arg(verdict(many / oneKeyword <= 3));
    out.flush();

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
    out << QStringLiteral(
               "analysis + report, 2 MB of \"a\" with %1 keywords of 128 to 250 \"a\" (the worst "
               "case): %2 ms; floor: the same page with one of them %3 ms; ratio %4; goal <= %1: %5\n")
               .arg(nested.size())
               .arg(allNested, 0, 'f', 1)
               .arg(oneNested, 0, 'f', 1)
               .arg(allNested / oneNested, 0, 'f', 2)
               .arg(verdict(allNested / oneNested <= nested.size()));
    return 0;
}
