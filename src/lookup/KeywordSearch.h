#pragma once

#include "foundation/TrackedAddress.h"
#include "lookup/Engine.h"
#include "lookup/EngineQuirks.h"
#include "lookup/ResultFiles.h"
#include "lookup/ResultMatcher.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class FoldedText;
class KeywordList;
class ResultWrites;

// The lookup of one keyword on one engine within a run: its request, the engine's markers, its
// page and link counters and the project's tracked addresses. parsePage has each result page
// read (ResultPageReader), its items matched (ResultMatcher) and its results filed in the
// project's keyword list; the page is kept as its file (RawPageFile) and its items go to the
// keyword's listing and fragment (ListingLine, ResultFragment), which writeResultFiles writes
// whole once the keyword's lookup has ended. Every file is written on the write queue.
// nextPageUrl finds the address of the next result page.
class KeywordSearch
{
public:
    using AddressList = QList<TrackedAddress>;

    QString url() const { return m_url; }
    void setUrl(const QString& v) { m_url = v; }
    QString submitMethod() const { return m_submitMethod; }
    void setSubmitMethod(const QString& v) { m_submitMethod = v; }
    QString postData() const { return m_postData; }
    void setPostData(const QString& v) { m_postData = v; }
    // The keyword as the user entered it.
    QString keyword() const { return m_keyword; }
    void setKeyword(const QString& v);

    // The project's keyword list; its engine names the result files and picks the engine rules.
    void setKeywordList(std::shared_ptr<KeywordList> list);

    // The engine's markers and next-page rules.
    const Engine& engine() const { return m_engine; }
    void setEngine(const Engine& engine) { m_engine = engine; }

    // The project's tracked addresses (own and competitors' alike).
    void setTrackedAddresses(const AddressList& v);

    // Counters; 16-bit in the stored files' sense (a count beyond 32767 is an overflow).
    // Pages parsed so far for this keyword.
    int pages() const { return m_pages; }
    void setPages(int v) { m_pages = v; }
    // Result items with an address over all pages of the keyword; setting it also restarts
    // the match counter.
    int linksCount() const { return m_linksCount; }
    void setLinksCount(int v)
    {
        m_linksCount = v;
        m_matchCount = 0;
    }
    int lastLinksCount() const { return m_lastLinksCount; }
    void setLastLinksCount(int v) { m_lastLinksCount = v; }

    void setProjectName(const QString& v);

    // The folders of the result files; when none are set, they are read at the first page.
    void setFolders(const ResultFiles::Folders& folders);
    // Where the keyword's file writes go (the run's); without one, the keyword has its own.
    void setWrites(std::shared_ptr<ResultWrites> writes);
    const std::shared_ptr<ResultWrites>& writes();

    // Parses one result page: queues its page file, adds its items to the keyword's result
    // listing and HTML fragment (both started afresh on its first page), and records the
    // result count and the positions of tracked addresses in the keyword list. rawPage, when
    // given, is what the page file keeps (the bytes as received); otherwise the text is stored
    // as UTF-8. Errors are logged. A file that cannot be written does not stop the parse: the
    // writes tell it once they have ended.
    void parsePage(const QString& html, const QByteArray& rawPage = {});
    // The same for a page folded once, which nextPageUrl can then search again.
    void parsePage(const FoldedText& page, const QByteArray& rawPage = {});
    // The address of the next result page, or "" when there is none (also when the link
    // found is no http or https address with a host).
    QString nextPageUrl(const QString& html);
    // The same over a page whose letter case is folded already (the one parsePage read).
    QString nextPageUrl(const FoldedText& page);

    // parsePage's work without any file: advances pages and linksCount, makes the keyword
    // list's updates, and appends to listing and fragment what parsePage writes to the two
    // files for this page. May throw platform::AppError.
    void parsePageText(const QString& html, QString& listing, QString& fragment);
    void parsePageText(const FoldedText& page, QString& listing, QString& fragment);

    // The keyword's lookup has ended (found, not found, or failed after a page): its listing
    // and fragment are queued, in one job, each to replace its earlier file whole. A lookup
    // that parsed no page writes nothing; one cut short never comes here, so the files of the
    // keyword's earlier lookup stay beside the results its row keeps.
    void writeResultFiles();

private:
    void queuePageFile(int page, const FoldedText& text, const QByteArray& rawPage);
    void logError(const QString& description) const;
    // Reports one item's matches to the keyword list; the fragment's notes on them.
    QString reportMatches(const QStringList& matches, int page);

    QString m_url;
    QString m_submitMethod;
    QString m_postData;
    QString m_keyword;
    std::shared_ptr<KeywordList> m_keywords;
    QString m_engineName;  // the keyword list's engine
    EngineQuirks m_quirks; // of m_engineName
    Engine m_engine;
    ResultMatcher m_matcher; // of the tracked addresses
    int m_pages = 0;
    int m_linksCount = 0;
    int m_lastLinksCount = 0;
    int m_matchCount = 0;
    QString m_projectName;
    ResultFiles::Folders m_folders;
    std::shared_ptr<ResultWrites> m_writes;
    // The listing and fragment of this lookup so far; m_filesStarted once a page has begun them.
    QString m_listing;
    QString m_fragment;
    bool m_filesStarted = false;
};
