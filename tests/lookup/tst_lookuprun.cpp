#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "foundation/Startup.h"
#include "lookup/ConnectionPool.h"
#include "lookup/EngineTable.h"
#include "lookup/KeywordSearch.h"
#include "lookup/LookupRun.h"
#include "lookup/ResultFiles.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/HttpClient.h"
#include "platform/IniFile.h"
#include "platform/WriteQueue.h"
#include "support/EngineThread.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/StoredSettings.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

using testsupport::EngineThread;
using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;

namespace {

const QString kOwn = QStringLiteral("www.myshop.com");
const QString kRival = QStringLiteral("www.rival.com");

// One project with its keyword list on one test engine, against a fake search engine.
struct Lookup
{
    TestEnv env;
    FakeSearchEngine server;
    std::shared_ptr<EngineTable> engines = std::make_shared<EngineTable>();
    Project project;
    std::shared_ptr<KeywordList> list = std::make_shared<KeywordList>();
    std::unique_ptr<LookupRun> run;
    int progress = 0;
    int completed = 0;
    int cancelled = 0;

    explicit Lookup(const QString& engine = testsupport::engines::Get, int linksLimit = 30)
    {
        testsupport::writeTestEngineFile(server.port());
        engines->load();
        project.setName(QStringLiteral("Shop"));
        TrackedAddress own;
        own.setUrl(kOwn);
        TrackedAddress rival;
        rival.setUrl(kRival);
        rival.setCompetitor(true);
        project.setAddresses(QList<TrackedAddress>{own, rival});
        project.setLinksLimit(linksLimit);
        list->setProjectName(project.name());
        list->setEngine(engine);
    }

    void addKeywords(const QStringList& keywords)
    {
        for (const QString& k : keywords)
            list->add(k);
    }

    void start(const QStringList& batch)
    {
        run = std::make_unique<LookupRun>();
        QObject::connect(run.get(), &LookupRun::progress, [this] { ++progress; });
        QObject::connect(run.get(), &LookupRun::completed, [this] { ++completed; });
        QObject::connect(run.get(), &LookupRun::cancelled, [this] { ++cancelled; });
        run->setKeywordList(list);
        run->setEngineTable(engines);
        run->setProject(project);
        run->prepare(batch);
        run->start();
    }

    // Runs the batch to its end, and to the end of the files it queued.
    bool runToEnd(const QStringList& batch, int timeoutMs = 20000)
    {
        start(batch);
        const bool ended = QTest::qWaitFor([this] { return completed > 0; }, timeoutMs);
        platform::writequeue::waitForDone();
        return ended;
    }

    std::shared_ptr<Keyword> keyword(const QString& text) const { return list->find(text); }
};

QString today()
{
    return platform::shortDate(platform::Clock::today());
}

// Own site at the keyword's number (k7 -> position 7), others elsewhere.
QString ownAtNumber(const QString& keyword, int position)
{
    const int wanted = keyword.mid(1).toInt();
    return position == wanted ? QStringLiteral("http://www.myshop.com/%1").arg(keyword)
                              : QStringLiteral("http://www.site%1.org/").arg(position);
}

QStringList numbered(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out.append(QStringLiteral("k%1").arg(i));
    return out;
}

// The descriptors this process holds on files in the result folders.
int openResultFiles(const TestEnv& env)
{
    const QString root = QFileInfo(env.dataRoot()).canonicalFilePath();
    const QStringList folders{root + QStringLiteral("/Results/"), root + QStringLiteral("/reports/")};
    int open = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (error)
            continue;
        const QString path = QString::fromStdString(target.string());
        for (const QString& folder : folders)
            open += path.startsWith(folder) ? 1 : 0;
    }
    return open;
}

// Keywords of the run with a page read and more to come.
int keywordsBetweenPages(const LookupRun& run)
{
    const QStringList finished = run.finishedKeywords();
    int n = 0;
    for (int i = 1; i <= run.searchCount(); ++i)
        n += run.search(i).pages() > 0 && !finished.contains(run.search(i).keyword()) ? 1 : 0;
    return n;
}

} // namespace

class TestLookupRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyBatch();
    void threeKeywords();
    void twentyFiveKeywords();
    void linksLimit_data();
    void linksLimit();
    void failedKeywordKeepsPosition_data();
    void failedKeywordKeepsPosition();
    void disconnectMidRun();
    void unknownEngine();
    void parenthesisKeywords();
    void postEngine();
    void anzwersRule();
    void espottingNextPages();
    void statusUnderTheListsText();
    void releasedInsideItsOwnEvent_data();
    void releasedInsideItsOwnEvent();
    void keywordStartingBeforeItsFirstRequest();
    void nextRunRewritesResultFiles();
    void noResultFileLeftOpen_data();
    void noResultFileLeftOpen();
    void unwritableResultFilesStillCount_data();
    void unwritableResultFilesStillCount();
};

void TestLookupRun::emptyBatch()
{
    Lookup l;
    QVERIFY(l.runToEnd({}));
    QCOMPARE(l.completed, 1);
    QCOMPARE(l.progress, 0);
    QVERIFY(l.env.log().contains("Lookup Connect start ...\r\n"));
    QCOMPARE(l.server.requestCount(), 0);
}

void TestLookupRun::threeKeywords()
{
    Lookup l;
    l.server.setLatency(50);
    testsupport::serveResults(l.server, "get", 10, 1, ownAtNumber);
    l.addKeywords({"k2", "k5", "k9"});
    QVERIFY(l.runToEnd({"k2", "k5", "k9"}));
    QCOMPARE(l.run->pool() ? l.run->pool()->connectionCount() : 3, 3);
    // One connection per keyword bounds what is held at once; the peak reached depends on
    // the machine's load.
    QVERIFY2(l.server.maxHeld() <= 3, qPrintable(QString::number(l.server.maxHeld())));
    QCOMPARE(l.progress, 4);
    QCOMPARE(l.completed, 1);
    QTest::qWait(100); // nothing more arrives
    QCOMPARE(l.completed, 1);
    for (const QString k : {"k2", "k5", "k9"}) {
        QCOMPARE(l.keyword(k)->position(), k.mid(1));
        QCOMPARE(l.keyword(k)->status(), today());
    }
}

void TestLookupRun::twentyFiveKeywords()
{
    Lookup l;
    l.server.setLatency(30);
    // Three pages of ten: k1..k30 have the own site at their number.
    testsupport::serveResults(l.server, "get", 10, 3, ownAtNumber, 56789);
    const QStringList batch = numbered(25);
    l.addKeywords(batch);
    QVERIFY(l.runToEnd(batch));
    QCOMPARE(l.completed, 1);
    QCOMPARE(l.progress, 26);
    // The run's promise: never more than ten requests at once (how many it reaches on a
    // busy machine is a figure for bench_lookup), and every keyword finished below.
    QVERIFY2(l.server.maxHeld() <= 10, qPrintable(QString::number(l.server.maxHeld())));
    for (int i = 1; i <= 25; ++i) {
        const auto k = l.keyword(QStringLiteral("k%1").arg(i));
        QCOMPARE(k->status(), today());
        QCOMPARE(k->position(), QString::number(i));
        QCOMPARE(k->page(), QString::number((i - 1) / 10 + 1));
        QCOMPARE(k->resultCount(), QStringLiteral("56789"));
        QCOMPARE(k->url(), QStringLiteral("http://www.myshop.com/k%1").arg(i));
        QCOMPARE(k->change(), QStringLiteral("%1+").arg(i));
    }
    // Each keyword read pages until its limit of 30 links: three requests each.
    QCOMPARE(l.server.requestCount(), 75);
    QVERIFY(l.list->save());
    QVERIFY(l.list->saveResults());

    // The next run: every own site one place higher, k1 gone from the results.
    l.server.clearRoutes();
    testsupport::serveResults(l.server, "get", 10, 3, [](const QString& keyword, int position) {
        const int wanted = keyword.mid(1).toInt() - 1;
        return position == wanted ? QStringLiteral("http://www.myshop.com/%1").arg(keyword)
                                  : QStringLiteral("http://www.site%1.org/").arg(position);
    });
    l.completed = 0;
    KeywordList reloaded;
    reloaded.setProjectName("Shop");
    reloaded.setEngine(testsupport::engines::Get);
    reloaded.load();
    reloaded.loadResults();
    QCOMPARE(reloaded.count(), 25);
    QCOMPARE(reloaded.find("k7")->position(), QStringLiteral("7"));
    *l.list = reloaded;
    QVERIFY(l.runToEnd(batch));
    QCOMPARE(l.keyword("k1")->position(), QString());
    QCOMPARE(l.keyword("k1")->change(), QStringLiteral("-1"));
    QCOMPARE(l.keyword("k1")->page(), QString());
    QCOMPARE(l.keyword("k7")->position(), QStringLiteral("6"));
    QCOMPARE(l.keyword("k7")->change(), QStringLiteral("+1"));
    QCOMPARE(l.keyword("k7")->lastPosition(), QStringLiteral("7"));
}

void TestLookupRun::linksLimit_data()
{
    QTest::addColumn<int>("linksLimit");
    QTest::addColumn<int>("requests");
    QTest::newRow("10 on pages of 10: page 1 only") << 10 << 1;
    QTest::newRow("30: three pages") << 30 << 3;
    QTest::newRow("100 with five pages: all five") << 100 << 5;
}

void TestLookupRun::linksLimit()
{
    QFETCH(int, linksLimit);
    QFETCH(int, requests);
    Lookup l(testsupport::engines::Get, linksLimit);
    testsupport::serveResults(l.server, "get", 10, 5, ownAtNumber);
    l.addKeywords({"k25"});
    QVERIFY(l.runToEnd({"k25"}));
    QCOMPARE(l.server.requestCount(), requests);
    QCOMPARE(l.keyword("k25")->position(), requests >= 3 ? QStringLiteral("25") : QString());
    QCOMPARE(l.keyword("k25")->status(), today());
}

void TestLookupRun::failedKeywordKeepsPosition_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("logged");
    QTest::newRow("500") << FakeReply::error(500) << "errorcode=10500Error description=HTTP 500";
    QTest::newRow("hang past the time-out")
        << FakeReply::hang() << "errorcode=10200Error description=Time out";
    QTest::newRow("connection closed")
        << FakeReply::closeConnection() << "errorcode=10100Error description=Connection failed";
    QTest::newRow("empty page") << FakeReply::empty() << "";
}

void TestLookupRun::failedKeywordKeepsPosition()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, logged);
    Lookup l;
    testsupport::setPreference("TimeOut", "1");
    testsupport::serveResults(l.server, "get", 10, 1, ownAtNumber);
    l.server.route("/get/search?q=bad", reply);
    l.addKeywords({"k3", "bad"});
    auto bad = l.keyword("bad");
    bad->setPosition("4");
    bad->setPage("1");
    bad->setStatus("01/01/2026");
    QVERIFY(l.runToEnd({"k3", "bad"}, 10000));
    QCOMPARE(l.completed, 1);
    QCOMPARE(bad->status(), QStringLiteral("Failed"));
    QCOMPARE(bad->position(), QStringLiteral("4"));
    QCOMPARE(bad->page(), QStringLiteral("1"));
    QCOMPARE(l.keyword("k3")->position(), QStringLiteral("3"));
    if (!logged.isEmpty())
        QVERIFY2(l.env.log().contains("Look up 'bad' Fail. " + logged), qPrintable(l.env.log()));
    l.server.release();
}

void TestLookupRun::disconnectMidRun()
{
    Lookup l;
    l.server.setLatency(150);
    testsupport::serveResults(l.server, "get", 10, 3, ownAtNumber);
    const QStringList batch = numbered(25);
    l.addKeywords(batch);
    l.start(batch);
    QVERIFY(QTest::qWaitFor([&] { return l.progress >= 3; }, 10000));
    l.run->cancel();
    QVERIFY(QTest::qWaitFor([&] { return l.cancelled > 0; }, 5000));
    // Requests started before the stop may still reach the server; none starts after it.
    const int requestsAtStop = l.server.requestCount();
    QTest::qWait(400);
    QCOMPARE(l.cancelled, 1);
    QCOMPARE(l.completed, 0);
    QCOMPARE(l.server.requestCount(), requestsAtStop);
    int finished = 0;
    for (const QString& k : batch)
        finished += l.keyword(k)->status() == today() ? 1 : 0;
    QVERIFY(finished >= 2 && finished < 25);
}

void TestLookupRun::unknownEngine()
{
    Lookup l("No Such Engine");
    l.addKeywords({"k1"});
    l.start({"k1"});
    QCOMPARE(l.completed, 1); // at once, inside start()
    QCOMPARE(l.run->searchCount(), 0);
    QTest::qWait(50);
    QCOMPARE(l.server.requestCount(), 0);
    QVERIFY(l.env.log().contains("clsranking_SetVariable error:  Subscript out of range"));
}

void TestLookupRun::parenthesisKeywords()
{
    QCOMPARE(LookupRun::queryText("seo (seo tools)"), QStringLiteral("seo "));
    QCOMPARE(LookupRun::queryText("car (2)"), QStringLiteral("car (2)"));
    QCOMPARE(LookupRun::queryText("SEO tools (seo)"), QStringLiteral("SEO tools "));
    QCOMPARE(LookupRun::queryText("seo ( seo tools )"), QStringLiteral("seo ( seo tools )"));
    QCOMPARE(LookupRun::queryText("(x)"), QStringLiteral(""));
    QCOMPARE(LookupRun::queryText("a) b (c"), QStringLiteral("a) b (c"));

    Lookup l;
    testsupport::serveResults(l.server, "get", 10, 1, ownAtNumber);
    l.addKeywords({"seo (seo tools)", "car (2)"});
    QVERIFY(l.runToEnd({"seo (seo tools)", "car (2)"}));
    QStringList targets;
    for (const auto& r : l.server.requests())
        targets.append(QString::fromLatin1(r.target));
    targets.sort();
    QCOMPARE(targets, (QStringList{"/get/search?q=car+%282%29&lang=en", "/get/search?q=seo+&lang=en"}));
    QCOMPARE(l.run->search(1).keyword(), QStringLiteral("seo (seo tools)"));
    QCOMPARE(l.keyword("seo (seo tools)")->status(), today());
    QCOMPARE(l.keyword("car (2)")->status(), today());
}

void TestLookupRun::postEngine()
{
    Lookup l(testsupport::engines::Post);
    testsupport::serveResults(l.server, "post", 10, 3, ownAtNumber);
    l.addKeywords({"k14", "c++ & more"});
    QVERIFY(l.runToEnd({"k14", "c++ & more"}));
    const auto requests = l.server.requests();
    QCOMPARE(requests.size(), 6);
    for (const auto& r : requests)
        QCOMPARE(r.method, QByteArray("POST"));
    QStringList bodies;
    for (const auto& r : requests)
        bodies.append(QString::fromLatin1(r.body));
    QVERIFY(bodies.contains("q=k14&lang=en%20us"));
    QVERIFY(bodies.contains("q=c%2B%2B%20%26%20more&lang=en%20us"));
    QCOMPARE(l.keyword("k14")->position(), QStringLiteral("14"));
    QCOMPARE(l.keyword("k14")->page(), QStringLiteral("2"));
}

void TestLookupRun::anzwersRule()
{
    Lookup l;
    l.server.route("/get/search", [](const testsupport::RecordedRequest&) {
        QStringList urls;
        for (int i = 1; i <= 10; ++i)
            urls.append(QStringLiteral("http://www.site%1.org/").arg(i));
        return FakeReply::page(testsupport::resultPage("get", urls, 1, 100, "/get/anzwers?b=200&x=b=200"));
    });
    l.server.route("/get/anzwers",
                   FakeReply::page(testsupport::resultPage("get", {"http://www.myshop.com/"}, 11, 100)));
    l.addKeywords({"shoes"});
    QVERIFY(l.runToEnd({"shoes"}));
    QCOMPARE(l.server.requestCount(), 2);
    QCOMPARE(l.server.lastRequest().target, QByteArray("/get/anzwers?b=11&x=b=11"));
    QCOMPARE(l.keyword("shoes")->position(), QStringLiteral("11"));
}

void TestLookupRun::espottingNextPages()
{
    Lookup l;
    // An engine whose address names "espotting" builds its next pages itself.
    const QString file = startup::engineDataFile;
    QVERIFY(
        platform::IniFile::write(file, testsupport::engines::Get, "QueryKeyword1", "/espotting/search?q="));
    QVERIFY(platform::IniFile::write(file, testsupport::engines::Get, "QueryKeyword2", ""));
    QVERIFY(platform::IniFile::write(file, testsupport::engines::Get, "NextPage1", "&page=[PageNo]"));
    QVERIFY(l.engines->load());
    l.server.route("/espotting/search", [](const testsupport::RecordedRequest& r) {
        const int page = qMax(1, r.query().queryItemValue("page").toInt());
        QStringList urls;
        for (int i = 1; i <= 10; ++i)
            urls.append(QStringLiteral("http://www.site%1.org/").arg((page - 1) * 10 + i));
        return FakeReply::page(testsupport::resultPage("get", urls, (page - 1) * 10 + 1, 100));
    });
    l.addKeywords({"red & blue"});
    QVERIFY(l.runToEnd({"red & blue"}));
    QStringList targets;
    for (const auto& r : l.server.requests())
        targets.append(QString::fromLatin1(r.target));
    QCOMPARE(targets,
             (QStringList{"/espotting/search?q=red+%26+blue",
                          "/espotting/search?q=red+%26+blue?affiliateid=1&keyword=red+%26+blue&page=2",
                          "/espotting/search?q=red+%26+blue?affiliateid=1&keyword=red+%26+blue&page=3"}));
}

void TestLookupRun::statusUnderTheListsText()
{
    Lookup l;
    testsupport::serveResults(l.server, "get", 10, 1, ownAtNumber);
    l.addKeywords({"k4"});
    // The batch names the keyword as the list holds it; no phantom row appears.
    QVERIFY(l.runToEnd({"k4"}));
    QCOMPARE(l.list->count(), 1);
    QCOMPARE(l.keyword("k4")->status(), today());
}

void TestLookupRun::releasedInsideItsOwnEvent_data()
{
    QTest::addColumn<int>("releaseAt");  // the progress signal that releases the run; 0: completed
    QTest::addColumn<int>("startingAt"); // the keywordStarting signal that does; 0: none
    QTest::newRow("Completed") << 0 << 0;
    QTest::newRow("Progress at the start") << 1 << 0;
    QTest::newRow("Progress of a finished keyword") << 2 << 0;
    // Eleven keywords here: the eleventh starts once the first has finished.
    QTest::newRow("Starting of the first keyword") << -1 << 1;
    QTest::newRow("Starting of a keyword after a finished one") << -1 << 11;
}

// An owner may release the run from inside any of its events: the run then starts nothing
// more and touches nothing of itself.
void TestLookupRun::releasedInsideItsOwnEvent()
{
    QFETCH(int, releaseAt);
    QFETCH(int, startingAt);
    Lookup l;
    l.server.setLatency(20);
    testsupport::serveResults(l.server, "get", 10, 1, ownAtNumber);
    const QStringList batch = startingAt > 0 ? numbered(11) : QStringList{"k1", "k2", "k3", "k4"};
    l.addKeywords(batch);
    auto* run = new LookupRun;
    QPointer<LookupRun> alive(run);
    int progress = 0;
    int requestsAtRelease = -1;
    const auto release = [&] {
        requestsAtRelease = l.server.requestCount();
        delete run;
    };
    connect(run, &LookupRun::progress, this, [&] {
        if (++progress == releaseAt)
            release();
    });
    connect(run, &LookupRun::completed, this, [&] {
        if (releaseAt == 0)
            release();
    });
    int starting = 0;
    connect(run, &LookupRun::keywordStarting, this, [&] {
        if (++starting == startingAt)
            release();
    });
    run->setKeywordList(l.list);
    run->setEngineTable(l.engines);
    run->setProject(l.project);
    run->prepare(batch);
    run->start();
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
    QTRY_COMPARE(l.server.held(), 0);
    QTest::qWait(100);
    if (startingAt > 0) {
        QCOMPARE(starting, startingAt);
        QCOMPARE(progress, startingAt == 1 ? 1 : 2);
        // The keyword whose start released the run is never asked for.
        for (const testsupport::RecordedRequest& r : l.server.requests())
            QVERIFY(testsupport::requestedKeyword(r.target, r.body) != batch.at(startingAt - 1));
        return;
    }
    QCOMPARE(progress, releaseAt == 0 ? 5 : releaseAt);
    QCOMPARE(l.server.requestCount(), requestsAtRelease);
    if (releaseAt == 0)
        QCOMPARE(l.keyword("k4")->status(), today());
}

// The owner learns of each keyword before the run changes it: once, in batch order, before
// its first request.
void TestLookupRun::keywordStartingBeforeItsFirstRequest()
{
    Lookup l;
    // What the engine receives, recorded on its own thread as each request arrives: the
    // test's thread may wait for it inside the run's signal.
    struct Arrivals
    {
        std::mutex mutex;
        std::condition_variable changed;
        QStringList targets;
        QStringList keywords;
    } arrivals;
    EngineThread engine([&arrivals](FakeSearchEngine& e) {
        e.setLatency(10);
        testsupport::serveResults(e, "get", 10, 2, ownAtNumber);
        QObject::connect(&e, &FakeSearchEngine::requestArrived, &e, [&e, &arrivals](int index) {
            const testsupport::RecordedRequest r = e.requests().at(index);
            const std::lock_guard lock(arrivals.mutex);
            arrivals.targets.append(QString::fromLatin1(r.target));
            arrivals.keywords.append(testsupport::requestedKeyword(r.target, r.body));
            arrivals.changed.notify_all();
        });
    });
    testsupport::writeTestEngineFile(engine.port());
    l.engines->load();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(engine.port());
    const QStringList batch = numbered(14);
    l.addKeywords(batch);
    QStringList starting;
    QStringList early;
    QStringList unprobed;
    QObject probes;
    auto* run = new LookupRun(this);
    connect(run, &LookupRun::keywordStarting, this, [&](const QString& text) {
        starting.append(text);
        // A probe handed to the HTTP worker now goes out after whatever the run handed it
        // before this signal: once the engine has the probe, a request for this keyword sent
        // before the signal has reached it too.
        const QString probe = QStringLiteral("/probe?n=%1").arg(starting.size());
        auto* client = new platform::HttpClient(&probes);
        client->setUrl(base + probe);
        client->get();
        std::unique_lock lock(arrivals.mutex);
        if (!arrivals.changed.wait_for(lock, std::chrono::seconds(10),
                                       [&] { return arrivals.targets.contains(probe); }))
            unprobed.append(text);
        const bool asked = arrivals.keywords.contains(text);
        lock.unlock();
        if (asked || !l.keyword(text)->status().isEmpty() || !l.keyword(text)->position().isEmpty())
            early.append(text);
    });
    bool completed = false;
    connect(run, &LookupRun::completed, this, [&] { completed = true; });
    run->setKeywordList(l.list);
    run->setEngineTable(l.engines);
    run->setProject(l.project);
    run->prepare(batch);
    run->start();
    QVERIFY(QTest::qWaitFor([&] { return completed; }, 20000));
    QCOMPARE(starting, batch);
    QCOMPARE(unprobed, QStringList());
    QCOMPARE(early, QStringList());
    QCOMPARE(l.keyword("k14")->position(), QStringLiteral("14"));
    const std::lock_guard lock(arrivals.mutex);
    QCOMPARE(arrivals.keywords.count(QStringLiteral("k14")), 2);
}

void TestLookupRun::nextRunRewritesResultFiles()
{
    Lookup l;
    testsupport::serveResults(l.server, "get", 10, 3, ownAtNumber);
    l.addKeywords({"k5", "k25"});
    QVERIFY(l.runToEnd({"k5", "k25"}));
    const QString listingPath = ResultFiles::listingFile(testsupport::engines::Get, "k25");
    const QString fragmentPath = ResultFiles::fragmentFile("Shop", testsupport::engines::Get, "k25");
    const QByteArray threePages = TestEnv::readFile(listingPath);
    const QByteArray threeFragments = TestEnv::readFile(fragmentPath);
    QCOMPARE(threePages.count("\r\n"), 30);
    QVERIFY(threeFragments.contains("Page 3: "));

    // The next run reads the first page only: both files hold that page and nothing more.
    l.project.setLinksLimit(10);
    l.completed = 0;
    QVERIFY(l.runToEnd({"k5", "k25"}));
    const QByteArray onePage = TestEnv::readFile(listingPath);
    QCOMPARE(onePage.count("\r\n"), 10);
    QVERIFY(threePages.startsWith(onePage));
    const QByteArray oneFragment = TestEnv::readFile(fragmentPath);
    QVERIFY(oneFragment.size() < threeFragments.size());
    QVERIFY(threeFragments.startsWith(oneFragment));
    QVERIFY(oneFragment.endsWith("</ol><br>\r\n"));
    QVERIFY(!oneFragment.contains("Page 2: "));
    QCOMPARE(openResultFiles(l.env), 0);
}

void TestLookupRun::noResultFileLeftOpen_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("run to its end") << "completed";
    QTest::newRow("stopped between a keyword's pages") << "stopped";
    QTest::newRow("deleted between a keyword's pages") << "deleted";
}

void TestLookupRun::noResultFileLeftOpen()
{
    QFETCH(QString, end);
    Lookup l;
    l.server.setLatency(100);
    testsupport::serveResults(l.server, "get", 10, 3, ownAtNumber);
    const QStringList batch = numbered(25);
    l.addKeywords(batch);
    if (end == QLatin1String("completed")) {
        QVERIFY(l.runToEnd(batch));
    } else {
        l.start(batch);
        QVERIFY(QTest::qWaitFor([&] { return keywordsBetweenPages(*l.run) > 0; }, 10000));
        if (end == QLatin1String("stopped")) {
            l.run->cancel();
            QVERIFY(QTest::qWaitFor([&] { return l.cancelled > 0; }, 5000));
            QCOMPARE(l.completed, 0);
        } else {
            l.run.reset();
        }
    }
    QCOMPARE(openResultFiles(l.env), 0);
}

void TestLookupRun::unwritableResultFilesStillCount_data()
{
    QTest::addColumn<QString>("blocked"); // the folder that a plain file stands in for
    QTest::addColumn<QStringList>("files");
    QTest::newRow("project's reports folder")
        << "reports/Shop" << QStringList{"page 1", "page 2", "page 3", "fragment"};
    QTest::newRow("results folder") << "Results" << QStringList{"listing"};
}

// The raw pages, listings and fragments record the pages; a run whose files cannot be
// written still ranks every keyword by the pages that arrived.
void TestLookupRun::unwritableResultFilesStillCount()
{
    QFETCH(QString, blocked);
    QFETCH(QStringList, files);
    Lookup l;
    testsupport::serveResults(l.server, "get", 10, 3, ownAtNumber);
    l.addKeywords({"k5", "k25"});
    l.keyword("k25")->setPosition(QStringLiteral("4"));
    TestEnv::writeFile(l.env.path(blocked), "a file where a folder must be");
    QVERIFY(l.runToEnd({"k5", "k25"}));
    QList<platform::FileFailure> got = l.run->fileFailures();

    QCOMPARE(l.keyword("k5")->position(), QStringLiteral("5"));
    QCOMPARE(l.keyword("k5")->page(), QStringLiteral("1"));
    QCOMPARE(l.keyword("k25")->position(), QStringLiteral("25"));
    QCOMPARE(l.keyword("k25")->page(), QStringLiteral("3"));
    QCOMPARE(l.keyword("k25")->lastPosition(), QStringLiteral("4"));
    QCOMPARE(l.keyword("k25")->status(), today());
    QCOMPARE(l.server.requestCount(), 6);

    // Every file that failed is in the log with its path, and in the run's list once.
    QList<platform::FileFailure> expected;
    for (const QString& keyword : {QStringLiteral("k5"), QStringLiteral("k25")}) {
        for (const QString& file : files) {
            QString path;
            if (file == QLatin1String("listing"))
                path = ResultFiles::listingFile(testsupport::engines::Get, keyword);
            else if (file == QLatin1String("fragment"))
                path = ResultFiles::fragmentFile("Shop", testsupport::engines::Get, keyword);
            else
                path = ResultFiles::pageFile("Shop", testsupport::engines::Get, keyword,
                                             file.back().digitValue());
            expected.append({path, QStringLiteral("Not a directory")});
            QVERIFY2(
                l.env.log().contains(QStringLiteral("clsRanking_GetResult: Engine Name = Local GETError= ") +
                                     path + QStringLiteral(": Not a directory\r\n")),
                qPrintable(path));
        }
    }
    const auto byPath = [](const platform::FileFailure& a, const platform::FileFailure& b) {
        return a.path < b.path;
    };
    std::sort(got.begin(), got.end(), byPath);
    std::sort(expected.begin(), expected.end(), byPath);
    QCOMPARE(got, expected);
    QCOMPARE(openResultFiles(l.env), 0);
}

QTEST_GUILESS_MAIN(TestLookupRun)
#include "tst_lookuprun.moc"
