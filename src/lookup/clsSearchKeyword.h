#pragma once

#include "foundation/clsURL.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class clsKeywords;

// The lookup state of one keyword on one engine within a run: its request, the engine's
// markers, its page and link counters and the project's tracked addresses. GetResult parses
// one result page into the keyword's result files and the project's keyword list;
// getNextURL finds the address of the next result page.
class clsSearchKeyword
{
public:
    using URLList = QList<clsURL>;

    QString URL() const { return m_URL; }
    void setURL(const QString& v) { m_URL = v; }
    QString SubmitMethod() const { return m_SubmitMethod; }
    void setSubmitMethod(const QString& v) { m_SubmitMethod = v; }
    QString PostData() const { return m_PostData; }
    void setPostData(const QString& v) { m_PostData = v; }
    // The keyword as the user entered it.
    QString Keyword() const { return m_Keyword; }
    void setKeyword(const QString& v) { m_Keyword = v; }

    // The project's keyword list; its Engine names the result files and picks the engine rules.
    void setKeywordsObject(std::shared_ptr<clsKeywords> list);

    // The engine's markers.
    void setResultStartString(const QString& v) { m_ResultStartString = v; }
    void setResultEndString(const QString& v) { m_ResultEndString = v; }
    void setSectionStart(const QString& v) { m_SectionStart = v; }
    void setSectionEnd(const QString& v) { m_SectionEnd = v; }
    void setBeginTitle(const QString& v) { m_beginTitle = v; }
    void setEndTitle(const QString& v) { m_endTitle = v; }
    void setBeginURL(const QString& v) { m_beginURL = v; }
    void setEndURL(const QString& v) { m_endURL = v; }
    void setBeginMatches(const QString& v) { m_beginMatches = v; }
    void setEndMatches(const QString& v) { m_endMatches = v; }
    void setEngineKey(const QString& v) { m_EngineKey = v; }

    // The project's tracked addresses (own and competitors' alike).
    const URLList& RankingURL() const { return m_RankingURL; }
    void setRankingURL(const URLList& v) { m_RankingURL = v; }

    // Counters; 16-bit in the stored files' sense (a count beyond 32767 is an overflow).
    int Links() const { return m_Links; }
    void setLinks(int v) { m_Links = v; }
    // Pages parsed so far for this keyword.
    int Pages() const { return m_Pages; }
    void setPages(int v) { m_Pages = v; }
    // Result items with an address over all pages of the keyword; setting it also restarts
    // the match counter.
    int LinksCount() const { return m_LinksCount; }
    void setLinksCount(int v)
    {
        m_LinksCount = v;
        m_matchCount = 0;
    }
    int LastLinksCount() const { return m_LastLinksCount; }
    void setLastLinksCount(int v) { m_LastLinksCount = v; }

    QString NextPage1() const { return m_NextPage1; }
    void setNextPage1(const QString& v) { m_NextPage1 = v; }
    QString NextPage2() const { return m_NextPage2; }
    void setNextPage2(const QString& v) { m_NextPage2 = v; }
    QString NextPage3() const { return m_NextPage3; }
    void setNextPage3(const QString& v) { m_NextPage3 = v; }
    QString NextPage4() const { return m_NextPage4; }
    void setNextPage4(const QString& v) { m_NextPage4 = v; }
    QString AccountName() const { return m_AccountName; }
    void setAccountName(const QString& v) { m_AccountName = v; }

    // Parses one result page: keeps it as the page file, appends its items to the keyword's
    // result listing and HTML fragment, and records the result count and the positions of
    // tracked addresses in the keyword list. rawPage, when given, is what the page file keeps
    // (the bytes as received); otherwise the text is stored as UTF-8. Errors are logged.
    void GetResult(const QString& sPage, const QByteArray& rawPage = {});
    // The address of the next result page, or "" when there is none.
    QString getNextURL(const QString& sPage);

    // GetResult's work without any file: advances Pages and LinksCount, makes the keyword
    // list's updates, and appends to listing and fragment what GetResult writes to the two
    // files for this page. May throw platform::VbError.
    void ParsePage(const QString& sPage, QString& listing, QString& fragment);

    // Decodes the %XX codes of an address by a fixed table; every other code is dropped.
    static QString DecodeHTMLString(const QString& text);

private:
    QString m_URL;
    QString m_SubmitMethod;
    QString m_PostData;
    QString m_Keyword;
    std::shared_ptr<clsKeywords> m_keywords;
    QString m_engine;
    QString m_ResultStartString;
    QString m_ResultEndString;
    QString m_SectionStart;
    QString m_SectionEnd;
    QString m_beginTitle;
    QString m_endTitle;
    QString m_beginURL;
    QString m_endURL;
    QString m_beginMatches;
    QString m_endMatches;
    QString m_EngineKey;
    URLList m_RankingURL;
    int m_Links = 0;
    int m_Pages = 0;
    int m_LinksCount = 0;
    int m_LastLinksCount = 0;
    int m_matchCount = 0;
    QString m_NextPage1;
    QString m_NextPage2;
    QString m_NextPage3;
    QString m_NextPage4;
    QString m_AccountName;
};
