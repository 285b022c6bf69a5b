// Whole lookups against the fake search engine: 100 keywords, a links limit of 30 on pages
// of 10 results (3 pages each, 300 requests), for a set server latency L. Prints the wall
// time divided by the network-bound minimum (10 connections: 30 rounds of L), the most
// requests the server held at once, and the pages per second at L = 0.
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "lookup/EngineTable.h"
#include "lookup/LookupRun.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <cstdio>

namespace {

struct Outcome
{
    double seconds;
    int requests;
    int maxHeld;
};

Outcome runOnce(int latencyMs)
{
    testsupport::TestEnv env;
    testsupport::FakeSearchEngine server;
    server.setLatency(latencyMs);
    testsupport::serveResults(server, "get", 10, 3, [](const QString& keyword, int position) {
        return position == 17 ? QStringLiteral("http://www.myshop.com/%1").arg(keyword)
                              : QStringLiteral("http://www.site%1.org/").arg(position);
    });
    testsupport::writeTestEngineFile(server.port());
    auto engines = std::make_shared<EngineTable>();
    engines->load();
    Project project;
    project.setName(QStringLiteral("Bench"));
    TrackedAddress own;
    own.setUrl(QStringLiteral("www.myshop.com"));
    project.setAddresses(QList<TrackedAddress>{own});
    project.setLinksLimit(30);
    auto list = std::make_shared<KeywordList>();
    list->setProjectName(project.name());
    list->setEngine(testsupport::engines::Get);
    QStringList batch;
    for (int i = 1; i <= 100; ++i) {
        batch.append(QStringLiteral("keyword %1").arg(i));
        list->add(batch.last());
    }

    LookupRun run;
    QEventLoop loop; // a real event loop: a polling wait would add its own sleeps to every round
    QObject::connect(&run, &LookupRun::completed, &loop, &QEventLoop::quit);
    run.setKeywordList(list);
    run.setEngineTable(engines);
    run.setProject(project);
    run.prepare(batch);
    QElapsedTimer timer;
    timer.start();
    run.start();
    loop.exec();
    return {timer.nsecsElapsed() / 1e9, server.requestCount(), server.maxHeld()};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    for (int latency : {100, 20}) {
        const Outcome o = runOnce(latency);
        const double minimum = 30 * latency / 1000.0;
        std::printf("L=%3d ms: %d requests in %.3f s; wall / network-bound minimum (%.2f s) = %.2f; "
                    "most requests held at once: %d\n",
                    latency, o.requests, o.seconds, minimum, o.seconds / minimum, o.maxHeld);
    }
    const Outcome fast = runOnce(0);
    std::printf("L=  0 ms: %d requests in %.3f s = %.0f pages per second; most held at once: %d\n",
                fast.requests, fast.seconds, fast.requests / fast.seconds, fast.maxHeld);
    return 0;
}
