// Result page parser throughput: parsePageText (parsePage without file writes) over generated pages of
// 10, 100 and 1,000 items, against one raw byte scan (memmem) of the same page for a marker
// that does not occur. Prints ratios; a linear parser keeps the first ratio roughly flat
// and the 1,000/100 ratio near 10.
#include "foundation/KeywordList.h"
#include "lookup/KeywordSearch.h"
#include "platform/PageMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

QString makePage(int items)
{
    QString filler;
    while (filler.size() < 4800)
        filler += QStringLiteral("Lorem ipsum <b>dolor</b> sit amet, consectetur adipiscing elit. ");
    QString page = QStringLiteral("<html><head><title>results</title></head><body>"
                                  "<div id=count>Results 1 - 10 of 1,234,567</div><ol id=results>\n");
    for (int i = 0; i < items; ++i) {
        page += QStringLiteral("<li class=g><h3><a href=\"http://www.site%1.example/page%1.html\">Title of "
                               "result %1</a></h3><div class=s>")
                    .arg(i) +
                filler + QStringLiteral("</div></li>\n");
    }
    page += QStringLiteral("</ol><a href=\"/search?q=x&amp;start=10\">Next</a></body></html>");
    return page;
}

std::unique_ptr<KeywordSearch> makeParser(const std::shared_ptr<KeywordList>& list)
{
    auto k = std::make_unique<KeywordSearch>();
    k->setKeywordList(list);
    k->setKeyword(QStringLiteral("bench keyword"));
    k->setProjectName(QStringLiteral("Bench"));
    Engine engine;
    engine.resultStartString = QStringLiteral("<ol id=results>");
    engine.resultEndString = QStringLiteral("</ol>");
    engine.sectionStart = QStringLiteral("<li class=g>");
    engine.sectionEnd = QStringLiteral("</li>");
    engine.beginTitle = QStringLiteral("<h3>");
    engine.endTitle = QStringLiteral("</h3>");
    engine.beginUrl = QStringLiteral("href=\"");
    engine.endUrl = QStringLiteral("\"");
    engine.beginMatches = QStringLiteral("<div id=count>");
    engine.endMatches = QStringLiteral("</div>");
    k->setEngine(engine);
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.site7.example"));
    TrackedAddress rival;
    rival.setUrl(QStringLiteral("nowhere.example"));
    k->setTrackedAddresses({own, rival});
    k->setPages(0);
    k->setLinksCount(0);
    return k;
}

double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepPageMemoryForReuse(); // as the program does
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    auto list = std::make_shared<KeywordList>();
    list->setEngine(QStringLiteral("Bench Engine"));
    list->add(QStringLiteral("bench keyword"));

    double parse100 = 0, parse1000 = 0;
    for (const int items : {10, 100, 1000}) {
        const QString page = makePage(items);
        const QByteArray bytes = page.toUtf8();
        static const char marker[] = "<never-in-page>";
        volatile const void* sink = nullptr;
        const int runs = items >= 1000 ? 5 : 20;
        const double scan = bestOf(
            runs, [&] { sink = memmem(bytes.constData(), size_t(bytes.size()), marker, sizeof marker - 1); });
        const double parse = bestOf(runs, [&] {
            auto k = makeParser(list);
            QString listing, fragment;
            k->parsePageText(page, listing, fragment);
        });
        (void)sink;
        if (items == 100)
            parse100 = parse;
        if (items == 1000)
            parse1000 = parse;
        out << items << " items (" << bytes.size() / 1024 << " KB): parse " << parse / 1e6 << " ms, scan "
            << scan / 1e6 << " ms, parse/scan ratio " << parse / scan << " (goal <= 20)" << Qt::endl;
    }
    out << "1000-item time / 100-item time: " << parse1000 / parse100 << " (goal <= 11)" << Qt::endl;

    // One item whose address is nothing but %-codes, malformed and well-formed ones in turn:
    // decoding must stay linear too.
    double encoded[2] = {0, 0};
    const int codes[2] = {2000, 20000};
    for (int n = 0; n < 2; ++n) {
        QString address = QStringLiteral("http://www.site.example/");
        for (int i = 0; i < codes[n]; ++i)
            address += u'%' + QString(QChar(char16_t(0x4e00 + i))) + QStringLiteral("x%E4%B8%80%2F");
        const QString page = QStringLiteral("<ol id=results><li class=g><h3>Encoded</h3><a href=\"") +
                             address + QStringLiteral("\">x</a></li></ol>");
        encoded[n] = bestOf(3, [&] {
            auto k = makeParser(list);
            QString listing, fragment;
            k->parsePageText(page, listing, fragment);
        });
        out << "encoded address of " << address.size() / 1024 << " K characters: parse " << encoded[n] / 1e6
            << " ms" << Qt::endl;
    }
    out << "10x longer encoded address, time ratio: " << encoded[1] / encoded[0] << Qt::endl;
    return 0;
}
