/*
 * Builds the HTML pages that the fake search engine serves to the test engines. It also reads the
 * keyword from a request and registers a paging route that ties these pieces together.
 * serveResults decodes each request's keyword and page, asks the address callback for every
 * position on that page, and renders the page with resultPage.
 */
#include "support/ResultPages.h"

#include "support/FakeSearchEngine.h"

#include <QUrl>
#include <QUrlQuery>

namespace testsupport {

QByteArray resultPage(const QString& engine, const QStringList& urls, int firstPosition, qint64 total,
                      const QString& nextHref)
{
    QString page = QStringLiteral("<html><head><title>results</title></head><body>\n");
    // The last position is first plus the count minus one. Ten URLs from position 11 give "Results
    // 11 - 20 of 1234". An empty list gives a last position one below the first.
    page += QStringLiteral("<p class=\"%1-count\">Results %2 - %3 of %4</p>\n")
                .arg(engine)
                .arg(firstPosition)
                .arg(firstPosition + int(urls.size()) - 1)
                .arg(total);
    // The items sit between engine-named HTML comments, which mark the results block.
    page += QStringLiteral("<!--%1-results-->\n<ol>\n").arg(engine);
    int position = firstPosition;
    for (const QString& url : urls) {
        page += QStringLiteral("<li class=\"%1-item\"><span class=\"%1-title\">Result %2</span>\n"
                               "<a class=\"%1-url\" href=\"%3\">%3</a></li>\n")
                    .arg(engine)
                    .arg(position++)
                    .arg(url);
    }
    page += QStringLiteral("</ol>\n<!--/%1-results-->\n").arg(engine);
    // The Next link is added only when nextHref is not empty.
    if (!nextHref.isEmpty())
        page += QStringLiteral("<a href=\"%1\" class=\"%2-next\">Next</a>\n").arg(nextHref, engine);
    page += QStringLiteral("</body></html>\n");
    return page.toUtf8();
}

QByteArray suggestionPage(const QList<std::pair<QString, QString>>& rows)
{
    QString page = QStringLiteral("<html><body><p>Related searches</p>\n<table>\n<!--suggestions-->\n");
    for (const auto& [count, phrase] : rows) {
        page += QStringLiteral(
                    "<tr class=\"suggestion\"><td class=\"count\">%1</td><td class=\"phrase\">%2</td></tr>\n")
                    .arg(count, phrase);
    }
    page += QStringLiteral("<!--/suggestions-->\n</table></body></html>\n");
    return page.toUtf8();
}

QString requestedKeyword(const QByteArray& target, const QByteArray& body)
{
    // indexOf returns -1 when there is no '?', and mid(0) would then be the whole target. That is
    // why the query is cleared below.
    QByteArray query = target.mid(target.indexOf('?') + 1);
    if (!target.contains('?'))
        query.clear();
    // The query is searched before the body, and the first "q=" pair found wins.
    for (const QByteArray& source : {query, body}) {
        for (const QByteArray& pair : source.split('&')) {
            if (pair.startsWith("q=")) {
                QByteArray value = pair.mid(2);
                // '+' becomes a space before percent-decoding, so an encoded "%2B" still decodes
                // to a plus.
                value.replace('+', ' ');
                return QUrl::fromPercentEncoding(value);
            }
        }
    }
    // The result is empty when neither source has a q= pair.
    return {};
}

void serveResults(FakeSearchEngine& server, const QString& engine, int perPage, int pages,
                  ResultAddress address, qint64 total)
{
    server.route(QStringLiteral("/%1/search").arg(engine), [=](const RecordedRequest& request) {
        const QString keyword = requestedKeyword(request.target, request.body);
        // A missing or non-numeric page gives toInt() == 0, which qMax raises to page 1.
        const int page = qMax(1, request.query().queryItemValue(QStringLiteral("page")).toInt());
        QStringList urls;
        // Positions continue across pages. Page 3 with 10 per page covers positions 21 to 30.
        const int first = (page - 1) * perPage + 1;
        for (int p = first; p < first + perPage; ++p)
            urls.append(address(keyword, p));
        QString next;
        // The last page, where page equals pages, gets no Next link.
        if (page < pages) {
            next = QStringLiteral("/%1/search?q=%2&page=%3")
                       .arg(engine, QString::fromLatin1(QUrl::toPercentEncoding(keyword)))
                       .arg(page + 1);
        }
        return FakeReply::page(resultPage(engine, urls, first, total, next));
    });
}

} // namespace testsupport
