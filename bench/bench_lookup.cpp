// Whole lookups against the fake search engine, which runs in a thread of its own: 100
// keywords, a links limit of 30 on pages of 10 results (3 pages each, 300 requests), for a set
// server latency L. Beside each figure it prints its floor from the same run: a minimal client
// (10 requests at once, no parsing, no files) asking the same engine for the same 300 pages
// under the program's connection policy, a new connection for every request (so that no
// request is ever sent twice); the same client on 10 kept-alive connections is shown beside it.
// The data folder is on a tmpfs when there is one, so that the disk's sync times stay out.
// Last, 1 MB pages in a child process: pages per second, the main thread's CPU per page and the
// peak memory over the same process before its first request.
// Each line prints one figure, its goal (against its floor where there is one) and a verdict:
// with latency, the lookup's time at most 1.05 times the floor's, and as many requests held at
// once as the floor; without latency, pages per second at least 40% of the floor's (the floor
// parses nothing and writes no file); 1 MB pages, under 5 ms of the main thread's CPU per page
// and at most 30 MB of peak memory over the process before its first request.
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "lookup/EngineTable.h"
#include "lookup/LookupRun.h"
#include "platform/PageMemory.h"
#include "support/EngineThread.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <tuple>
#include <vector>

using testsupport::EngineThread;
using testsupport::FakeSearchEngine;

namespace {

const char* verdict(bool met)
{
    return met ? "PASS" : "FAIL";
}

constexpr int kKeywords = 100;
constexpr int kPages = 3;
constexpr int kConnections = 10;

QString keywordText(int i)
{
    return QStringLiteral("keyword %1").arg(i);
}

void serve(FakeSearchEngine& engine, int latency)
{
    engine.setLatency(latency);
    testsupport::serveResults(engine, "get", 10, kPages, [](const QString& keyword, int position) {
        return position == 17 ? QStringLiteral("http://www.myshop.com/%1").arg(keyword)
                              : QStringLiteral("http://www.site%1.org/").arg(position);
    });
}

// The floor: kConnections clients, each asking for a keyword's pages one after the other and
// then taking the next keyword, reading each reply by its Content-Length. With fresh set,
// every request goes out on a new connection that is closed after its reply, as the
// program's own client does; otherwise each client keeps one connection alive. Returns seconds.
double runFloor(quint16 port, bool fresh)
{
    struct Client
    {
        std::unique_ptr<QTcpSocket> socket;
        QByteArray buffer;
        int keyword = 0;
        int page = 0;
    };
    std::vector<std::unique_ptr<Client>> clients;
    int nextKeyword = 1;
    int finished = 0;
    QEventLoop loop;
    std::function<void(Client&)> next;
    const auto onReadyRead = [&next](Client& c) {
        c.buffer += c.socket->readAll();
        for (;;) {
            const qsizetype headEnd = c.buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const qsizetype at = c.buffer.indexOf("Content-Length: ");
            const qsizetype lineEnd = c.buffer.indexOf("\r\n", at);
            const qsizetype length = c.buffer.mid(at + 16, lineEnd - at - 16).toLongLong();
            if (c.buffer.size() < headEnd + 4 + length)
                return;
            c.buffer.remove(0, headEnd + 4 + length);
            next(c);
        }
    };
    const auto connectClient = [&](Client& c) {
        if (c.socket) {
            c.socket->disconnect();
            c.socket->abort();
            c.socket.release()->deleteLater();
        }
        c.buffer.clear();
        c.socket = std::make_unique<QTcpSocket>();
        Client* raw = &c;
        QObject::connect(c.socket.get(), &QTcpSocket::readyRead, &loop,
                         [raw, &onReadyRead] { onReadyRead(*raw); });
        c.socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    };
    const auto request = [&](Client& c) {
        if (fresh || !c.socket)
            connectClient(c);
        const QByteArray target = "/get/search?q=" + keywordText(c.keyword).replace(u' ', u'+').toUtf8() +
                                  "&page=" + QByteArray::number(c.page);
        c.socket->write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                        "\r\n\r\n");
    };
    next = [&](Client& c) {
        if (c.page > 0 && c.page < kPages) {
            ++c.page;
        } else if (nextKeyword <= kKeywords) {
            c.keyword = nextKeyword++;
            c.page = 1;
        } else {
            if (++finished == kConnections)
                loop.quit();
            return;
        }
        request(c);
    };
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kConnections; ++i) {
        clients.push_back(std::make_unique<Client>());
        next(*clients.back());
    }
    loop.exec();
    return timer.nsecsElapsed() / 1e9;
}

std::shared_ptr<KeywordList> prepareList(const QString& project, int keywords)
{
    auto list = std::make_shared<KeywordList>();
    list->setProjectName(project);
    list->setEngine(testsupport::engines::Get);
    for (int i = 1; i <= keywords; ++i)
        list->add(keywordText(i));
    return list;
}

// One lookup of keywords on the engine at port; returns seconds.
double runLookup(quint16 port, int keywords)
{
    testsupport::TestEnv env;
    testsupport::writeTestEngineFile(port);
    auto engines = std::make_shared<EngineTable>();
    engines->load();
    Project project;
    project.setName(QStringLiteral("Bench"));
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.myshop.com"));
    project.setAddresses(QList<TrackedAddress>{own});
    project.setLinksLimit(10 * kPages);
    auto list = prepareList(project.name(), keywords);
    QStringList batch;
    for (int i = 1; i <= keywords; ++i)
        batch.append(keywordText(i));

    LookupRun run;
    QEventLoop loop;
    QObject::connect(&run, &LookupRun::completed, &loop, &QEventLoop::quit);
    run.setKeywordList(list);
    run.setEngineTable(engines);
    run.setProject(project);
    run.prepare(batch);
    QElapsedTimer timer;
    timer.start();
    run.start();
    loop.exec();
    return timer.nsecsElapsed() / 1e9;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The child of the 1 MB line: one lookup on the engine at port, then its figures on stdout.
int bigPagesChild(quint16 port)
{
    const double bare = peakRssMb();
    const int keywords = 30;
    const double cpu0 = threadCpuSeconds();
    const double wall = runLookup(port, keywords);
    const double cpu = threadCpuSeconds() - cpu0;
    const int pages = keywords * kPages;
    std::printf("%d %.4f %.4f %.1f %.1f\n", pages, wall, cpu, bare, peakRssMb());
    return 0;
}

// A result page of about 1 MB: the usual ten results, with text around them.
void serveBigPages(FakeSearchEngine& engine)
{
    QByteArray filler;
    while (filler.size() < 1024 * 1024)
        filler += "<p>Lorem ipsum <b>dolor</b> sit amet, consectetur adipiscing elit, sed do eiusmod.</p>\n";
    engine.route(QStringLiteral("/get/search"), [filler](const testsupport::RecordedRequest& request) {
        const QString keyword = testsupport::requestedKeyword(request.target, request.body);
        const int page = qMax(1, request.query().queryItemValue(QStringLiteral("page")).toInt());
        QStringList urls;
        for (int p = (page - 1) * 10 + 1; p <= page * 10; ++p)
            urls.append(QStringLiteral("http://www.site%1.org/").arg(p));
        const QString next = page < kPages ? QStringLiteral("/get/search?q=%1&page=%2")
                                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(keyword)))
                                                 .arg(page + 1)
                                           : QString();
        QByteArray body =
            testsupport::resultPage(QStringLiteral("get"), urls, (page - 1) * 10 + 1, 1234, next);
        body.insert(body.indexOf("<li"), filler);
        return testsupport::FakeReply::page(body);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    platform::keepPageMemoryForReuse(); // as the program does
    QCoreApplication app(argc, argv);
    if (QDir(QStringLiteral("/dev/shm")).exists())
        qputenv("TMPDIR", "/dev/shm");
    if (argc == 3 && qstrcmp(argv[1], "--big-pages") == 0)
        return bigPagesChild(quint16(QByteArray(argv[2]).toUInt()));

    std::printf("%d keywords x %d pages on %d connections; data folder in %s\n", kKeywords, kPages,
                kConnections, qPrintable(QDir::tempPath()));
    double pagesPerSecond = 0;
    for (int latency : {100, 20, 0}) {
        EngineThread engine([latency](FakeSearchEngine& e) { serve(e, latency); });
        const quint16 port = engine.port();
        // Without latency a run is short: the best of a few, the floor and the lookup in turn.
        const int runs = latency > 0 ? 1 : 5;
        double keptAlive = 1e300, floor = 1e300, wall = 1e300;
        int floorRequests = 0, floorHeld = 0, requests = 0, held = 0;
        for (int r = 0; r < runs; ++r) {
            keptAlive = std::min(keptAlive, runFloor(port, false));
            engine.takeCounts();
            floor = std::min(floor, runFloor(port, true));
            std::tie(floorRequests, floorHeld) = engine.takeCounts();
            wall = std::min(wall, runLookup(port, kKeywords));
            std::tie(requests, held) = engine.takeCounts();
        }
        if (latency > 0) {
            const double sum = kKeywords * kPages / kConnections * latency / 1000.0;
            std::printf(
                "L=%3d ms: lookup of %d requests %.3f s; floor: %d requests %.3f s (latency sum %.2f s, "
                "kept-alive connections %.3f s); wall / floor %.3f; goal <= 1.05: %s\n",
                latency, requests, wall, floorRequests, floor, sum, keptAlive, wall / floor,
                verdict(wall / floor <= 1.05));
            std::printf("L=%3d ms: requests held at once %d; floor %d; goal: as many as the floor: %s\n",
                        latency, held, floorHeld, verdict(held >= floorHeld));
        } else {
            pagesPerSecond = requests / wall;
            const double floorRate = floorRequests / floor;
            // Judged as printed, to a tenth of a percent.
            const double percent = std::round(1000 * pagesPerSecond / floorRate) / 10;
            std::printf(
                "L=  0 ms: lookup of %d requests %.3f s = %.0f pages/s; floor %.0f pages/s (kept-alive "
                "connections %.0f pages/s); %.1f%% of the floor; goal >= 40.0%%: %s\n",
                requests, wall, pagesPerSecond, floorRate, floorRequests / keptAlive, percent,
                verdict(percent >= 40.0));
        }
    }

    EngineThread big([](FakeSearchEngine& e) { serveBigPages(e); });
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--big-pages"), QString::number(big.port())});
    child.waitForFinished(600000);
    const QList<QByteArray> f = child.readAllStandardOutput().simplified().split(' ');
    if (f.size() != 5) {
        std::printf("1 MB pages: the child failed: %s\n", child.readAllStandardError().constData());
        return 1;
    }
    const int pages = f[0].toInt();
    const double wall = f[1].toDouble(), cpu = f[2].toDouble(), bare = f[3].toDouble(),
                 peak = f[4].toDouble();
    const double cpuPerPage = cpu * 1000 / pages;
    std::printf(
        "1 MB pages: %d pages in %.3f s = %.0f pages/s; main thread CPU %.2f ms per page; goal < 5: %s\n",
        pages, wall, pages / wall, cpuPerPage, verdict(cpuPerPage < 5));
    std::printf(
        "1 MB pages: peak RSS %.1f MB; floor: the process before its first request %.1f MB; +%.1f MB; "
        "goal <= +30: %s\n",
        peak, bare, peak - bare, verdict(peak - bare <= 30));
    return 0;
}
