// Result page parser throughput: parsePageText (parsePage without file writes) over generated pages of
// 10, 100 and 1,000 items, against its floor, one raw byte scan (memmem) of the same page for a
// marker that does not occur: each parse at most 20 times its scan, and the parse's growth from
// 100 to 1,000 items at most 1.2 times the growth of the same scan over the page's text as the
// parser reads it (UTF-16), in the same run: the machine's memory, not the parser, makes both
// grow faster than the page once it leaves the caches.
// An address of nothing but %-codes, 10 times longer: its parse grows at most 13 times
// (linear: 10).
// Then hostile pages at the 16 MB cap, each parsed in a child process of its own so that its
// peak memory (VmHWM) is its own: one without a count marker, one whose title is 16 million
// "<", against their floor, a normal page of the same size: time at most 3 times, peak memory
// at most 100 MB above. Each line prints one figure, its goal and a verdict.
#include "foundation/KeywordList.h"
#include "lookup/KeywordSearch.h"
#include "platform/PageMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* verdict(bool met)
{
    return met ? "PASS" : "FAIL";
}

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

constexpr qsizetype kCap = 16 * 1024 * 1024; // characters

// The normal page: items up to the cap.
QString normalBigPage()
{
    QString filler;
    while (filler.size() < 4800)
        filler += QStringLiteral("Lorem ipsum <b>dolor</b> sit amet, consectetur adipiscing elit. ");
    QString page = QStringLiteral("<html><head><title>results</title></head><body>"
                                  "<div id=count>Results 1 - 10 of 1,234,567</div><ol id=results>\n");
    for (int i = 0; page.size() < kCap - 6000; ++i) {
        page += QStringLiteral("<li class=g><h3><a href=\"http://www.site%1.example/page%1.html\">Title of "
                               "result %1</a></h3><div class=s>")
                    .arg(i) +
                filler + QStringLiteral("</div></li>\n");
    }
    page += QStringLiteral("</ol><a href=\"/search?q=x&amp;start=10\">Next</a></body></html>");
    return page;
}

// The same page without either count marker: the count's cut once ran over the whole page.
QString noCountPage()
{
    QString page = normalBigPage();
    page.replace(QStringLiteral("<div id=count>"), QStringLiteral("<p id=c>"));
    page.replace(QStringLiteral("</div>"), QStringLiteral("</p>"));
    return page;
}

// One item whose title is nothing but "<", as long as the page allows.
QString ltTitlePage()
{
    const QString head = QStringLiteral("<html><head><title>results</title></head><body>"
                                        "<div id=count>Results 1 - 10 of 1,234,567</div><ol id=results>\n"
                                        "<li class=g><h3>");
    const QString tail =
        QStringLiteral("</h3><a href=\"http://www.site.example/\">x</a></li>\n</ol></body></html>");
    return head + QString(kCap - head.size() - tail.size(), u'<') + tail;
}

qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

struct BigResult
{
    double ms = 0;
    qint64 peakKb = 0;
    qint64 fragment = 0; // characters
    qint64 listing = 0;
    qint64 pageSize = 0;
};

// Builds and parses one page in a child process; its figures come back through a pipe.
BigResult runInChild(QString (*make)(), const std::shared_ptr<KeywordList>& list)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        BigResult r;
        const QString page = make();
        r.pageSize = page.size();
        // The better of two runs: the first also pays the page faults of fresh memory.
        r.ms = 1e300;
        for (int run = 0; run < 2; ++run) {
            auto k = makeParser(list);
            QString listing, fragment;
            QElapsedTimer t;
            t.start();
            k->parsePageText(page, listing, fragment);
            r.ms = std::min(r.ms, t.nsecsElapsed() / 1e6);
            r.fragment = fragment.size();
            r.listing = listing.size();
        }
        r.peakKb = peakKb();
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == sizeof r ? 0 : 1);
    }
    close(fds[1]);
    BigResult r;
    if (read(fds[0], &r, sizeof r) != sizeof r)
        r = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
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

    double parse100 = 0, parse1000 = 0, scan100 = 0, scan1000 = 0;
    for (const int items : {10, 100, 1000}) {
        const QString page = makePage(items);
        const QByteArray bytes = page.toUtf8();
        static const char marker[] = "<never-in-page>";
        volatile const void* sink = nullptr;
        const int runs = items >= 1000 ? 5 : 20;
        const double scan = bestOf(
            runs, [&] { sink = memmem(bytes.constData(), size_t(bytes.size()), marker, sizeof marker - 1); });
        // The same scan over the text as the parser reads it (UTF-16): the memory it streams
        // through is the parser's, so its growth with the page is the parser's floor.
        const double textScan = bestOf(50, [&] {
            sink = memmem(page.constData(), size_t(page.size()) * sizeof(QChar), marker, sizeof marker - 1);
        });
        const double parse = bestOf(runs, [&] {
            auto k = makeParser(list);
            QString listing, fragment;
            k->parsePageText(page, listing, fragment);
        });
        (void)sink;
        if (items == 100) {
            parse100 = parse;
            scan100 = textScan;
        }
        if (items == 1000) {
            parse1000 = parse;
            scan1000 = textScan;
        }
        out << items << " items (" << bytes.size() / 1024 << " KB): parse " << parse / 1e6
            << " ms; floor: a memmem scan " << scan / 1e6 << " ms; parse / scan " << parse / scan
            << "; goal <= 20: " << verdict(parse / scan <= 20) << Qt::endl;
    }
    const double parseGrowth = parse1000 / parse100;
    const double scanGrowth = scan1000 / scan100;
    out << "1,000 / 100 items: parse grows " << parseGrowth
        << "x; floor: memmem over the page's UTF-16 text grows " << scanGrowth
        << "x; goal <= 1.2 x the floor's: " << verdict(parseGrowth <= 1.2 * scanGrowth) << Qt::endl;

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
    }
    out << "encoded address, 10x longer (" << codes[0] << " / " << codes[1] << " codes): parse "
        << encoded[0] / 1e6 << " / " << encoded[1] / 1e6 << " ms, ratio " << encoded[1] / encoded[0]
        << "; goal <= 13: " << verdict(encoded[1] / encoded[0] <= 13) << Qt::endl;

    // Hostile 16 MB pages, each in a process of its own, against a normal page of the same size.
    const BigResult normal = runInChild(normalBigPage, list);
    const struct
    {
        const char* name;
        QString (*make)();
    } hostile[] = {{"16 MB page without a count marker", noCountPage},
                   {"16 MB page whose title is 16 M \"<\"", ltTitlePage}};
    for (const auto& h : hostile) {
        const BigResult r = runInChild(h.make, list);
        const double ratio = r.ms / normal.ms;
        const qint64 extraMb = (r.peakKb - normal.peakKb) / 1024;
        out << h.name << ": parse " << r.ms << " ms; floor: a normal page of " << normal.pageSize
            << " characters " << normal.ms << " ms; " << ratio << "x; goal <= 3: " << verdict(ratio <= 3)
            << Qt::endl;
        out << h.name << ": peak " << r.peakKb / 1024 << " MB; floor: the normal page's "
            << normal.peakKb / 1024 << " MB; " << (extraMb >= 0 ? "+" : "") << extraMb
            << " MB; goal <= +100: " << verdict(extraMb <= 100) << Qt::endl;
    }
    return 0;
}
