#pragma once

#include "support/FakeSearchEngine.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// The project "Shop" (www.myshop.example) with the keywords k1 to k4 on the engine "Local
// GET", whose results file holds position 9 for each from an earlier run. The fake engine
// answers k1 and k2 at once, the shop at their number (k2 at position 2), and holds k3 and
// k4 until release(). Made inside a TestEnv, before the program starts.
class HalfAnsweredLookup
{
public:
    HalfAnsweredLookup();

    FakeSearchEngine server;
    static inline const QStringList keywords{"k1", "k2", "k3", "k4"};
    static inline const QStringList answered{"k1", "k2"};
    // The position an earlier run stored for every keyword.
    static inline const QString oldPosition = QStringLiteral("9");

    static QString resultsFile();
    // A keyword's position as its row in the results file holds it; "-" when it has no row.
    static QString storedPosition(const QString& keyword);
    // The shop's position in the keyword's result listing; "" when the listing has none.
    static QString listedPosition(const QString& keyword);
};

} // namespace testsupport
