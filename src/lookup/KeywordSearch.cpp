#include "lookup/KeywordSearch.h"

#include "foundation/ErrorLog.h"
#include "foundation/KeywordList.h"
#include "lookup/ErrorText.h"
#include "lookup/FoldedText.h"
#include "lookup/ListingLine.h"
#include "lookup/RawPageFile.h"
#include "lookup/ResultFile.h"
#include "lookup/ResultFiles.h"
#include "lookup/ResultFragment.h"
#include "lookup/ResultPageReader.h"
#include "lookup/ResultWrites.h"
#include "platform/AppError.h"
#include "platform/NumberRules.h"
#include "platform/SaveFailures.h"

#include <utility>

using platform::AppError;

namespace {

// The counters are 16-bit: going past 32767 is an overflow, as it always was.
int increment(int value)
{
    if (value >= 32767)
        throw AppError(platform::err::Overflow);
    return value + 1;
}

} // namespace

void KeywordSearch::setKeywordList(std::shared_ptr<KeywordList> list)
{
    m_keywords = std::move(list);
    m_engineName = m_keywords ? m_keywords->engine() : QString();
    m_quirks = EngineQuirks::of(m_engineName);
}

void KeywordSearch::setKeyword(const QString& v)
{
    m_keyword = v;
}

void KeywordSearch::setTrackedAddresses(const AddressList& v)
{
    m_matcher = ResultMatcher(v);
}

void KeywordSearch::setProjectName(const QString& v)
{
    m_projectName = v;
}

void KeywordSearch::setFolders(const ResultFiles::Folders& folders)
{
    m_folders = folders;
}

void KeywordSearch::setWrites(std::shared_ptr<ResultWrites> writes)
{
    m_writes = std::move(writes);
}

const std::shared_ptr<ResultWrites>& KeywordSearch::writes()
{
    if (!m_writes)
        m_writes = std::make_shared<ResultWrites>(m_engineName);
    return m_writes;
}

void KeywordSearch::parsePage(const QString& html, const QByteArray& rawPage)
{
    parsePage(FoldedText(html), rawPage);
}

void KeywordSearch::parsePage(const FoldedText& text, const QByteArray& rawPage)
{
    int page = 0;
    try {
        page = increment(m_pages);
    } catch (const std::exception& e) {
        logError(lookup::errorText(e));
        return;
    }
    // A new lookup of the keyword starts its listing and fragment afresh.
    if (page == 1) {
        m_listing.clear();
        m_fragment.clear();
    }
    m_filesStarted = true;
    if (m_folders.isEmpty())
        m_folders = ResultFiles::Folders::current();

    // The page file is a record of the page: it is written whatever becomes of the parse, in
    // the order the pages arrive, and the page is parsed and counted whatever becomes of it.
    queuePageFile(page, text, rawPage);
    try {
        // What was parsed before an error is kept, as lines written so far always were.
        parsePageText(text, m_listing, m_fragment);
    } catch (const std::exception& e) {
        logError(lookup::errorText(e));
    }
}

void KeywordSearch::queuePageFile(int page, const FoldedText& text, const QByteArray& rawPage)
{
    const QString path = ResultFiles::pageFile(m_folders, m_projectName, m_engineName, m_keyword, page);
    // The job owns what it writes. The bytes are a copy of its own rather than a share of the
    // connection's buffer, so that they are let go of on the queue's thread alone.
    QByteArray bytes(rawPage.constData(), rawPage.size());
    writes()->queue([path, folder = m_folders.reports, bytes = std::move(bytes),
                     text = rawPage.isEmpty() ? text.text() : QString()] {
        const std::optional<platform::FileFailure> failure = RawPageFile::write(path, folder, bytes, text);
        return failure ? QList<platform::FileFailure>{*failure} : QList<platform::FileFailure>();
    });
}

void KeywordSearch::writeResultFiles()
{
    if (!std::exchange(m_filesStarted, false))
        return;
    const QString listingPath = ResultFiles::listingFile(m_folders, m_engineName, m_keyword);
    const QString fragmentPath = ResultFiles::fragmentFile(m_folders, m_projectName, m_engineName, m_keyword);
    // One job: the listing and the fragment of a keyword land together, after its pages.
    writes()->queue([listingPath, fragmentPath, folders = m_folders, listing = std::exchange(m_listing, {}),
                     fragment = std::exchange(m_fragment, {})] {
        QList<platform::FileFailure> failed;
        if (const auto failure = ResultFile::write(listingPath, folders.results, listing))
            failed.append(*failure);
        if (const auto failure = ResultFile::write(fragmentPath, folders.reports, fragment))
            failed.append(*failure);
        return failed;
    });
}

void KeywordSearch::logError(const QString& description) const
{
    ErrorLog::write(QStringLiteral("clsRanking_GetResult: Engine Name = ") + m_engineName +
                    QStringLiteral("Error= ") + description);
}

void KeywordSearch::parsePageText(const QString& html, QString& listing, QString& fragment)
{
    parsePageText(FoldedText(html), listing, fragment);
}

void KeywordSearch::parsePageText(const FoldedText& text, QString& listing, QString& fragment)
{
    m_pages = increment(m_pages);
    const int page = m_pages;
    ResultPageReader reader(text, m_engine, m_quirks);

    if (page == 1) {
        ResultFragment::appendKeywordHeading(fragment, m_engineName, m_keyword);
        const QString count = reader.resultCount();
        if (m_keywords) {
            // Only a number in the user's format is a count ("about 1,200,000" is not).
            if (NumberRules::isNumeric(count))
                m_keywords->setCount(m_keyword, count);
            m_keywords->clearPositions(m_keyword);
        }
    }
    // The heading links the page file by its name, relative to the fragment's folder.
    ResultFragment::appendPageHeading(fragment, page,
                                      ResultFiles::pageFileName(m_engineName, m_keyword, page));
    if (!reader.hasItemMarkers())
        return;

    while (const std::optional<ResultItem> item = reader.next()) {
        ListingLine::append(listing, item->address, item->title, page);
        QString notes;
        if (!item->address.isEmpty()) {
            m_linksCount = increment(m_linksCount);
            notes = reportMatches(m_matcher.matches(item->address, item->foldedText), page);
        }
        fragment += notes;
        ResultFragment::appendItem(fragment, item->title, item->address);
    }
    ResultFragment::appendPageEnd(fragment);
}

QString KeywordSearch::reportMatches(const QStringList& matches, int page)
{
    QString notes;
    for (const QString& matched : matches) {
        // The first match is the keyword's; each further one gets a row of its own, unless a
        // keyword of the list has that row's text.
        if (m_keywords) {
            if (m_matchCount == 0) {
                m_keywords->setPosition(m_keyword, m_linksCount, page, matched);
            } else if (!m_keywords->setFurtherMatch(m_keyword, m_matchCount, m_linksCount, page, matched)) {
                const QString row = m_keyword + u'(' + QString::number(m_matchCount) + u')';
                logError(QStringLiteral("Further match not stored: ") + row +
                         QStringLiteral(" is a keyword of its own (position ") +
                         QString::number(m_linksCount) + QStringLiteral(", page ") + QString::number(page) +
                         QStringLiteral(", ") + matched + u')');
            }
        }
        m_matchCount = increment(m_matchCount);
        ResultFragment::appendMatch(notes, m_linksCount, page, matched);
    }
    return notes;
}

QString KeywordSearch::nextPageUrl(const QString& html)
{
    return nextPageUrl(FoldedText(html));
}

QString KeywordSearch::nextPageUrl(const FoldedText& page)
{
    try {
        // The engine kept says which link marker was read.
        if (!m_engine.nextPage1.isEmpty() && m_engine.nextPage4.isEmpty())
            m_engine.nextPage4 = QStringLiteral("href=");
        return ResultPageReader::nextPageLink(page, m_engine, m_url, m_quirks);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("getNextURL_Error:") + lookup::errorText(e));
        return {};
    }
}
