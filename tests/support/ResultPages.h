#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace testsupport {

class FakeSearchEngine;

// A result page in the shape the test engine definitions expect (engines.template.dat):
// engine is the marker stem ("get", "post", "shared"); urls are the items in order; the
// count reads "Results <first> - <last> of <total>"; nextHref, when not empty, is the
// next-page link.
QByteArray resultPage(const QString& engine, const QStringList& urls, int firstPosition, qint64 total,
                      const QString& nextHref = QString());

// A keyword-suggestion page in the shape the test engines' suggestion markers expect: one
// row per (count, phrase), inside the suggestion block, with page text around it.
QByteArray suggestionPage(const QList<std::pair<QString, QString>>& rows);

// The address at a result position (1-based, over all pages) for a keyword.
using ResultAddress = std::function<QString(const QString& keyword, int position)>;

// Serves result pages for one test engine on the fake search engine: requests to
// "/<engine>/search" (GET with q=, or POST with q= in the body) get page n (from the
// query's "page", 1 when absent) with perPage items made by address, and a next-page
// link "/<engine>/search?q=<keyword>&page=<n+1>" while n < pages.
void serveResults(FakeSearchEngine& server, const QString& engine, int perPage, int pages,
                  ResultAddress address, qint64 total = 1234);

// The keyword a request to a test engine asked for (GET query or POST body, decoded).
QString requestedKeyword(const QByteArray& target, const QByteArray& body);

} // namespace testsupport
