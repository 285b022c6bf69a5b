// Scale of whole-file saves and of long path names with their size: a project save at 500
// and 5,000 tracked addresses, and the path component of a 10,000 and a 100,000 character
// name. Linear cost shows as a ratio of about 10.
#include "foundation/Project.h"
#include "platform/IniFile.h"
#include "platform/PathName.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Best of a few runs, in milliseconds.
double timeIt(const std::function<void()>& work)
{
    double best = 1e300;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

double projectSave(int n)
{
    Project p;
    p.setName(QStringLiteral("Bench %1").arg(n));
    Project::AddressList urls;
    for (int i = 0; i < n; ++i) {
        TrackedAddress u;
        u.setUrl(QStringLiteral("http://www.example.com/page/%1").arg(i));
        urls.append(u);
    }
    p.setAddresses(urls);
    p.setEngines(QStringList{QStringLiteral("Google"), QStringLiteral("Bing")});
    return timeIt([&] { p.save(); });
}

double longName(int n)
{
    const QString name(n, QChar(0x4E2D));
    return timeIt([&] { platform::safeName(name); });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TestEnv env;
    std::printf("%-36s %12s %12s %8s\n", "operation", "small (ms)", "10x (ms)", "ratio");
    const auto row = [](const char* name, double a, double b) {
        std::printf("%-36s %12.2f %12.2f %8.1f\n", name, a, b, a > 0 ? b / a : 0.0);
    };
    row("project save, 500 / 5,000 addresses", projectSave(500), projectSave(5000));
    row("path component, 10,000 / 100,000 CJK", longName(10000), longName(100000));
    std::printf("linear cost gives a ratio of about 10\n");
    return 0;
}
