/*
 * Sets up the lookup fixture that the header describes. The constructor first writes the engine
 * definitions for this server's port and registers a search route that answers only some keywords.
 * It then saves the project, registers it as account 1 and writes a keyword list and a results
 * file as an earlier run would have left them. The two static readers check the outcome
 * afterwards: one reads the results file and the other reads a keyword's result listing.
 */
#include "support/HalfAnsweredLookup.h"

#include "foundation/IniValues.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "lookup/ListingLine.h"
#include "lookup/ResultFiles.h"
#include "platform/AppPaths.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

namespace testsupport {

namespace {

const QString kProject = QStringLiteral("Shop");

} // namespace

HalfAnsweredLookup::HalfAnsweredLookup()
{
    writeTestEngineFile(server.port());
    server.route(QStringLiteral("/get/search"), [](const RecordedRequest& request) {
        const QString keyword = requestedKeyword(request.target, request.body);
        // A keyword outside answered gets a reply that hangs, so its lookup waits until the test
        // releases the server.
        if (!answered.contains(keyword))
            return FakeReply::hang();
        QStringList urls;
        for (int position = 1; position <= 10; ++position) {
            urls.append(position == keyword.mid(1).toInt()
                            ? QStringLiteral("http://www.myshop.example/%1").arg(keyword)
                            : QStringLiteral("http://www.site%1.example/").arg(position));
        }
        return FakeReply::page(resultPage(QStringLiteral("get"), urls, 1, 1234));
    });
    Project project;
    project.setName(kProject);
    project.setEngines(QStringList{engines::Get});
    TrackedAddress shop;
    shop.setUrl(QStringLiteral("www.myshop.example"));
    project.setAddresses(Project::AddressList{shop});
    project.save();
    const QString list = platform::dataFile(QStringLiteral("project.dat"));
    // This registers the project as account "1" and marks that account as the last one used.
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("1"), kProject);
    IniValues::write(list, QStringLiteral("Accounts"), QStringLiteral("Last"), QStringLiteral("1"));
    QByteArray keywordLines;
    QByteArray resultLines;
    for (const QString& keyword : keywords) {
        keywordLines += keyword.toUtf8() + ";-1\r\n";
        // The third field holds the stored position, which is the field storedPosition reads back
        // as fields[2].
        resultLines += keyword.toUtf8() + ";1234;" + oldPosition.toUtf8() +
                       ";1;;;http://www.myshop.example/old;01/02/2024\r\n";
    }
    TestEnv::writeFile(ProjectFiles::keywordListFile(kProject), keywordLines);
    TestEnv::writeFile(resultsFile(), resultLines);
}

QString HalfAnsweredLookup::resultsFile()
{
    return ProjectFiles::resultsFile(kProject, engines::Get);
}

QString HalfAnsweredLookup::storedPosition(const QString& keyword)
{
    const QList<QByteArray> lines = TestEnv::readFile(resultsFile()).split('\n');
    for (const QByteArray& line : lines) {
        // trimmed() drops the "\r" of each CRLF line. The size check skips blank lines and short
        // rows.
        const QList<QByteArray> fields = line.trimmed().split(';');
        if (fields.size() > 2 && fields[0] == keyword.toUtf8())
            return QString::fromUtf8(fields[2]);
    }
    return QStringLiteral("-");
}

QString HalfAnsweredLookup::listedPosition(const QString& keyword)
{
    const QList<ListingLine> lines = ListingLine::readFile(ResultFiles::listingFile(engines::Get, keyword));
    for (int i = 0; i < lines.size(); ++i) {
        // The position is the 1-based index of the first listing line whose address contains the
        // shop's domain.
        if (lines[i].address.contains(QStringLiteral("myshop.example")))
            return QString::number(i + 1);
    }
    return QString();
}

} // namespace testsupport
