#pragma once

#include "foundation/clsURL.h"
#include "lookup/frmRanking.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class clsAccount;
class clsEngine;
class clsKeywords;
class clsSearchKeyword;

// One lookup: a batch of keywords of one project's list on one engine, spread over up to
// 10 connections of its own pool. Each page is handed to its keyword's parser; next pages
// are followed while the links found stay below the project's links limit. Raises
// Progress once at the start and once per finished keyword, Completed when every keyword
// is finished, and Cancelled after Disconnect once every connection is idle.
//
// Calling order: set keywordsObject, EngineObject and Account; SetVariable; Connect.
// A run object serves one run. The owner may delete the run from inside any of its events;
// it then starts nothing more.
class clsRanking : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 10;

    explicit clsRanking(QObject* parent = nullptr);
    ~clsRanking() override;

    // The keyword list; the run's engine is the list's Engine.
    void setKeywordsObject(std::shared_ptr<clsKeywords> list);
    void setEngineObject(std::shared_ptr<const clsEngine> engines);
    // Takes the project's name, tracked addresses and links limit.
    void setAccount(const clsAccount& account);
    int Pages() const { return m_Pages; }
    void setPages(int v) { m_Pages = v; }

    // Prepares one keyword lookup per text, in order.
    void SetVariable(const QStringList& colKeywords);
    void Connect();
    void Disconnect();
    // Releases the pool; safe while requests run (they end without any event).
    void CloseHTTPForm();

    // The query text of a keyword: "seo (seo tools)" asks for "seo ", "car (2)" stays.
    static QString QueryText(const QString& keyword);

    // For tests: the prepared lookups and the pool.
    int KeywordCount() const { return int(m_search.size()); }
    const clsSearchKeyword& SearchKeyword(int i) const { return *m_search.at(i - 1).keyword; }
    frmRanking* Pool() const { return m_frmRanking; }

Q_SIGNALS:
    void Completed();
    void Progress();
    void Cancelled();

private:
    struct Lookup
    {
        std::shared_ptr<clsSearchKeyword> keyword;
        QString firstURL; // the first page's address, the base of "espotting" next pages
        bool finished = false;
    };

    void m_frmRanking_Completed(int Index, qint32 Status, const QString& sData);
    void m_frmRanking_Cancelled();

    // Handles one page of the connection's keyword; true when the keyword goes on with a
    // next page on the same connection.
    bool continueWithPage(int Index, Lookup& lookup, const QString& sData);
    void setStatus(const Lookup& lookup, const QString& value);
    // Counts the keyword finished, raises Progress, and starts the next keyword on the
    // connection (or raises Completed after the last one).
    void finishKeyword(int Index, Lookup& lookup);
    void failEveryUnfinishedKeyword();
    void startKeyword(int Index, int keywordIndex);

    std::shared_ptr<clsKeywords> m_keywords;
    QString m_engineName;
    std::shared_ptr<const clsEngine> m_engines;
    QString m_accountName;
    QList<clsURL> m_urls;
    int m_LinksNum = 0;
    int m_Pages = 0;
    std::vector<Lookup> m_search;
    QPointer<frmRanking> m_frmRanking;
    std::vector<int> m_keywordIndex; // connection i works on m_search[m_keywordIndex[i - 1] - 1]
    int m_nextKeyword = 0;
    int m_finishedCount = 0;
    bool m_cancel = false;
    bool m_completedRaised = false;
};
