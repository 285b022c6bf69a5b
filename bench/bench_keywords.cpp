// Scale of the keyword list with its size: a lookup's result updates, saving the results
// file, and loading both keyword files, at 1,000 and 10,000 keywords. Linear cost shows
// as a ratio of about 10.
#include "foundation/clsKeywords.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString keywordText(int i)
{
    return QStringLiteral("keyword number %1 with words").arg(i);
}

void fill(clsKeywords& list, int n)
{
    list.RemoveAll();
    for (int i = 0; i < n; ++i)
        list.Add(keywordText(i));
}

// What the result parser sends for every keyword of one run; every third keyword has a
// second match, filed as an extra-hit row.
void lookupRun(clsKeywords& list, int n, int run)
{
    for (int i = 0; i < n; ++i) {
        const QString kw = keywordText(i);
        list.UpdateObject(kw, QStringLiteral("Count"), QStringLiteral("12345"));
        list.UpdateObject(kw, QStringLiteral("LastPos"), QString());
        list.UpdateObject(kw, QStringLiteral("CurPos"), QString());
        const QString pos = QString::number((i + run) % 50 + 1);
        list.UpdateObject(kw, QStringLiteral("CurPos"), pos);
        list.UpdateObject(kw, QStringLiteral("URL"), QStringLiteral("http://www.example.com/page") + pos);
        list.UpdateObject(kw, QStringLiteral("Page"), QStringLiteral("1"));
        if (i % 3 == 0) {
            const QString extra = kw + QStringLiteral("(1)");
            list.UpdateObject(extra, QStringLiteral("CurPos"), QStringLiteral("60"));
            list.UpdateObject(extra, QStringLiteral("URL"), QStringLiteral("http://www.example.com/other"));
            list.UpdateObject(extra, QStringLiteral("Page"), QStringLiteral("2"));
        }
        list.UpdateObject(kw, QStringLiteral("Status"), QStringLiteral("Failed"));
    }
}

// Best of a few runs, in milliseconds; prepare runs untimed before each.
double timeIt(const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e300;
    for (int r = 0; r < 5; ++r) {
        prepare();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Times
{
    double update;
    double save;
    double load;
};

Times measure(int n)
{
    clsKeywords list;
    list.setAccountName(QStringLiteral("Bench"));
    list.setEngine(QStringLiteral("Engine (UK)"));
    Times t{};
    t.update = timeIt(
        [&] {
            fill(list, n);
            lookupRun(list, n, 0); // the second run also drops the first run's extra rows
        },
        [&] { lookupRun(list, n, 1); });
    t.save = timeIt([] {}, [&] { list.SaveKeywordResults(); });
    list.SaveKeywords();
    clsKeywords loaded;
    loaded.setAccountName(QStringLiteral("Bench"));
    loaded.setEngine(QStringLiteral("Engine (UK)"));
    t.load = timeIt([] {},
                    [&] {
                        loaded.LoadKeywords();
                        loaded.FillKeywordsLookupValue();
                    });
    if (loaded.Count() != list.Count())
        std::printf("warning: loaded %d rows of %d\n", loaded.Count(), list.Count());
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TestEnv env;
    const Times small = measure(1000);
    const Times large = measure(10000);
    std::printf("%-36s %12s %12s %8s\n", "operation", "1,000 (ms)", "10,000 (ms)", "ratio");
    const auto row = [](const char* name, double a, double b) {
        std::printf("%-36s %12.2f %12.2f %8.1f\n", name, a, b, a > 0 ? b / a : 0.0);
    };
    row("UpdateObject (one lookup run)", small.update, large.update);
    row("SaveKeywordResults", small.save, large.save);
    row("LoadKeywords + FillKeywordsLookupValue", small.load, large.load);
    std::printf("linear cost gives a ratio of about 10\n");
    return 0;
}
