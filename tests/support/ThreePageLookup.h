#pragma once

#include "support/FakeSearchEngine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// Keywords whose lookup reads three result pages of ten (a links limit of 30) on the test
// engine "Local GET", after an earlier lookup that left each of them at position 5: its row in
// the results file, its listing and its fragment. The fake engine now ranks the own site at
// position(keyword), on the third page. For the main window: the project "Shop"
// (www.myshop.example) with the keywords k1 to k15, whose lookup the engine answers whole for
// k1 to k5 and holds at the second page for the others, until release(). Made inside a TestEnv,
// before the program starts.
class ThreePageLookup
{
public:
    ThreePageLookup();

    FakeSearchEngine server;
    static constexpr int LinksLimit = 30;
    static const QStringList keywords;
    static const QStringList answered;
    static const QStringList held;

    // Serves the pages on server; each keyword in heldAtSecondPage gets its first page, and its
    // second is held until the server's release().
    static void serve(FakeSearchEngine& server, const QString& ownHost, const QStringList& heldAtSecondPage);
    // The own site's position in a keyword's ranking now.
    static int position(const QString& keyword);
    // Writes the earlier lookup's files of the keywords of project (its keyword list apart).
    static void writeEarlierLookup(const QString& project, const QString& ownHost,
                                   const QStringList& keywords);
    // A keyword's listing and fragment as the earlier lookup left them.
    static QByteArray earlierListing(const QString& ownHost, const QString& keyword);
    static QByteArray earlierFragment(const QString& keyword);
    // The rows of project's results file whose position does not name their address in their
    // keyword's listing, each with what the listing holds there: none when every row agrees.
    static QStringList rowsAgainstListings(const QString& project);
};

} // namespace testsupport
