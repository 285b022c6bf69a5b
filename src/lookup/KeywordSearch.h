#pragma once

#include "foundation/TrackedAddress.h"
#include "lookup/Engine.h"
#include "lookup/EngineQuirks.h"
#include "lookup/ResultFile.h"
#include "lookup/ResultFiles.h"
#include "lookup/ResultMatcher.h"
#include "platform/SaveFailures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class FoldedText;
class KeywordList;

// The lookup of one keyword on one engine within a run: its request, the engine's markers, its
// page and link counters and the project's tracked addresses. parsePage has each result page
// read (ResultPageReader), its items matched (ResultMatcher), written to the keyword's result
// files (RawPageFile, ListingLine, ResultFragment) and its results filed in the project's
// keyword list; nextPageUrl finds the address of the next result page.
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
    // The listing and the fragment stay open from the keyword's first page on, for its next
    // pages; this closes them when its lookup ends. A page parsed later opens them again.
    void closeFiles();

    // Parses one result page: keeps it as the page file, appends its items to the keyword's
    // result listing and HTML fragment (both started afresh on its first page), and records
    // the result count and the positions of tracked addresses in the keyword list. rawPage,
    // when given, is what the page file keeps (the bytes as received); otherwise the text is
    // stored as UTF-8. Errors are logged. A file that cannot be written does not stop the
    // parse: it is logged with its path and kept for takeFileFailures.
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

    // The result files that could not be written since the last call.
    QList<platform::FileFailure> takeFileFailures();

private:
    // Keeps a failure (if any) for takeFileFailures and logs it with its path.
    void keepFailure(const std::optional<platform::FileFailure>& failure);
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
    ResultFile m_listingFile;
    ResultFile m_fragmentFile;
    QList<platform::FileFailure> m_fileFailures;
};
