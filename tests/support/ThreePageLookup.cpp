/*
 * Builds the fixture for a lookup that reads three result pages. The constructor points the test
 * engine at the fixture's server and routes its search path, then saves the project and registers
 * it as account 1 and as the last one. It then writes the keyword list and lays down the earlier
 * lookup's files for each keyword: its results row, its listing and its fragment. The earlier
 * files put the own site at position 5, while position() places it where the fake engine ranks it
 * now, on the third page for these keywords. rowsAgainstListings reads the results file back
 * afterwards and reports each row whose position does not name its address in the keyword's
 * listing.
 */
#include "support/ThreePageLookup.h"

#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "lookup/ListingLine.h"
#include "lookup/ResultFiles.h"
#include "platform/AppPaths.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QRegularExpression>
#include <QUrl>

namespace testsupport {

namespace {

const QString kProject = QStringLiteral("Shop");
const QString kOwnHost = QStringLiteral("www.myshop.example");
constexpr int kPerPage = 10;
constexpr int kEarlierPosition = 5;

// Names from k<from> to k<to> inclusive, so numbered(1, 15) gives the 15 keywords k1 to k15; the
// list is empty when from exceeds to.
QStringList numbered(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(QStringLiteral("k%1").arg(i));
    return out;
}

// The own address the earlier lookup recorded is a path under the keyword ending in "/earlier". It
// never equals the address the fake engine serves now, which has no "/earlier".
QString earlierOwnAddress(const QString& ownHost, const QString& keyword)
{
    return QStringLiteral("http://%1/%2/earlier").arg(ownHost, keyword);
}

} // namespace

// answered and held split the keywords into k1 to k5 and k6 to k15; held is the list the
// constructor tells the server to stop at the second page.
const QStringList ThreePageLookup::keywords = numbered(1, 15);
const QStringList ThreePageLookup::answered = numbered(1, 5);
const QStringList ThreePageLookup::held = numbered(6, 15);

ThreePageLookup::ThreePageLookup()
{
    // Points the test engine at this fixture's server, whose port is known only once the server
    // listens.
    writeTestEngineFile(server.port());
    serve(server, kOwnHost, held);
    Project project;
    project.setName(kProject);
    project.setEngines(QStringList{engines::Get});
    TrackedAddress shop;
    shop.setUrl(kOwnHost);
    project.setAddresses(Project::AddressList{shop});
    project.setLinksLimit(LinksLimit);
    project.save();
    // Lists the project as account 1 and marks account 1 as the last one used.
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("1"), kProject);
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QStringLiteral("1"));
    // One keyword per line, each followed by ";-1" and a CRLF line end, in the keywords' order.
    QByteArray keywordLines;
    for (const QString& keyword : keywords)
        keywordLines += keyword.toUtf8() + ";-1\r\n";
    TestEnv::writeFile(ProjectFiles::keywordListFile(kProject), keywordLines);
    writeEarlierLookup(kProject, kOwnHost, keywords);
}

void ThreePageLookup::serve(FakeSearchEngine& server, const QString& ownHost,
                            const QStringList& heldAtSecondPage)
{
    // The lambda captures by value because the route is kept after serve returns.
    server.route(QStringLiteral("/get/search"), [ownHost, heldAtSecondPage](const RecordedRequest& request) {
        const QString keyword = requestedKeyword(request.target, request.body);
        // A missing or non-numeric page parameter reads as 0 and becomes page 1.
        const int page = qMax(1, request.query().queryItemValue(QStringLiteral("page")).toInt());
        // A held keyword gets its first page at once; a request for page 2 or later hangs until
        // the server is released.
        if (page > 1 && heldAtSecondPage.contains(keyword))
            return FakeReply::hang();
        // Page 1 holds places 1 to 10, page 2 places 11 to 20 and page 3 places 21 to 30. The own
        // site takes the one place equal to position(keyword), for example 24 for k3 on page 3.
        const int first = (page - 1) * kPerPage + 1;
        QStringList urls;
        for (int p = first; p < first + kPerPage; ++p) {
            urls.append(p == position(keyword) ? QStringLiteral("http://%1/%2").arg(ownHost, keyword)
                                               : QStringLiteral("http://www.site%1.example/").arg(p));
        }
        QString next;
        // A next link is given only while places remain under the limit: 1*10 and 2*10 are below
        // 30, but 3*10 is not, so a lookup stops after three pages.
        if (page * kPerPage < LinksLimit) {
            next = QStringLiteral("/get/search?q=%1&page=%2")
                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(keyword)))
                       .arg(page + 1);
        }
        return FakeReply::page(resultPage(QStringLiteral("get"), urls, first, 1234, next));
    });
}

int ThreePageLookup::position(const QString& keyword)
{
    // Takes the number after the first character: k3 gives 24, k10 gives 21 and k15 gives 26, so
    // k1 to k15 land between 21 and 30.
    return 21 + keyword.mid(1).toInt() % 10;
}

QByteArray ThreePageLookup::earlierListing(const QString& ownHost, const QString& keyword)
{
    QString text;
    // Writes LinksLimit lines with the own site at place 5, each tagged with its page: places 1 to
    // 10 are page 1, 11 to 20 page 2 and 21 to 30 page 3.
    for (int p = 1; p <= LinksLimit; ++p) {
        ListingLine::append(text,
                            p == kEarlierPosition ? earlierOwnAddress(ownHost, keyword)
                                                  : QStringLiteral("http://www.earlier%1.example/").arg(p),
                            QStringLiteral("Earlier %1").arg(p), (p - 1) / kPerPage + 1);
    }
    return text.toUtf8();
}

QByteArray ThreePageLookup::earlierFragment(const QString& keyword)
{
    return "<p>The earlier lookup of " + keyword.toUtf8() + "</p>\r\n";
}

void ThreePageLookup::writeEarlierLookup(const QString& project, const QString& ownHost,
                                         const QStringList& keywords)
{
    QByteArray rows;
    for (const QString& keyword : keywords) {
        // The fields are the keyword, 1234 as in the served pages, position 5, then 1, two empty
        // fields, the own address as field 6 and a last field; rowsAgainstListings reads fields 2
        // and 6 back.
        rows += keyword.toUtf8() + ";1234;" + QByteArray::number(kEarlierPosition) + ";1;;;" +
                earlierOwnAddress(ownHost, keyword).toUtf8() + ";01/02/2024\r\n";
        TestEnv::writeFile(ResultFiles::listingFile(engines::Get, keyword), earlierListing(ownHost, keyword));
        TestEnv::writeFile(ResultFiles::fragmentFile(project, engines::Get, keyword),
                           earlierFragment(keyword));
    }
    TestEnv::writeFile(ProjectFiles::resultsFile(project, engines::Get), rows);
}

QStringList ThreePageLookup::rowsAgainstListings(const QString& project)
{
    // Matches a keyword with a bracketed number at its end, such as "k3(2)", so that row is
    // checked against k3's listing.
    static const QRegularExpression furtherMatch(QStringLiteral("^(.+)\\(\\d+\\)$"));
    QStringList out;
    const QString text =
        QString::fromUtf8(TestEnv::readFile(ProjectFiles::resultsFile(project, engines::Get)));
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u';');
        // Rows with fewer than eight fields, or with no position, are skipped because they have
        // nothing to compare.
        if (fields.size() < 8 || fields[2].isEmpty())
            continue;
        const QRegularExpressionMatch match = furtherMatch.match(fields[0]);
        const QString keyword = match.hasMatch() ? match.captured(1) : fields[0];
        const QList<ListingLine> listing =
            ListingLine::readFile(ResultFiles::listingFile(engines::Get, keyword));
        // Positions count from 1. A position of 0, or one past the listing's end, reports
        // "nothing" instead of indexing out of range.
        const int at = fields[2].toInt() - 1;
        const QString listed =
            at >= 0 && at < listing.size() ? listing[at].address : QStringLiteral("nothing");
        if (listed != fields[6])
            out.append(line + QStringLiteral(": the listing holds ") + listed);
    }
    return out;
}

} // namespace testsupport
