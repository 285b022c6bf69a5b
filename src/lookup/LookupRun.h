#pragma once

#include "foundation/TrackedAddress.h"
#include "lookup/ConnectionPool.h"
#include "lookup/ResultFiles.h"
#include "platform/SaveFailures.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class Project;
class EngineTable;
class KeywordList;
class KeywordSearch;
class ResultWrites;

// One lookup: a batch of keywords of one project's list on one engine, spread over up to
// 10 connections of its own pool. Each page is handed to its keyword's parser; next pages
// are followed while the links found stay below the project's links limit. Emits
// progress once at the start and once per finished keyword, completed when every keyword
// is finished, and cancelled after cancel() once every connection is idle. Before a
// keyword's first request it emits keywordStarting: until then its lookup has not changed
// the keyword. Its files go to the write queue, none written on the caller's thread: each page
// as it arrives, each keyword's listing and fragment once its lookup has ended (a keyword
// stopped part-way writes neither). A write queued after the run's end lands after them.
//
// Calling order: setKeywordList, setEngineTable and setProject; prepare; start.
// A run object serves one run. The owner may delete the run from inside any of its events;
// it then starts nothing more.
class LookupRun : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 10;

    explicit LookupRun(QObject* parent = nullptr);
    ~LookupRun() override;

    // The keyword list; the run's engine is the list's engine.
    void setKeywordList(std::shared_ptr<KeywordList> list);
    void setEngineTable(std::shared_ptr<const EngineTable> engines);
    // Takes the project's name, tracked addresses and links limit.
    void setProject(const Project& project);

    // Prepares one keyword lookup per text, in order.
    void prepare(const QStringList& keywords);
    void start();
    void cancel();
    // Releases the pool; safe while requests run (they end without any event).
    void releasePool();

    // The batch texts whose lookup has ended (found, not found or "Failed"), in batch order.
    QStringList finishedKeywords() const;

    // The result files of the run that could not be written, of the writes that have ended
    // (each is in the error log); the pages were counted all the same. The first thousand are
    // kept; the rest are only counted.
    const QList<platform::FileFailure>& fileFailures();
    int moreFileFailures();
    // The run's writes, also for whoever waits for them once the run has gone.
    std::shared_ptr<ResultWrites> writes() const { return m_writes; }

    // The query text of a keyword: "seo (seo tools)" asks for "seo ", "car (2)" stays.
    static QString queryText(const QString& keyword);

    // For tests: the prepared lookups (1-based, in keyword order) and the pool.
    int searchCount() const { return int(m_lookups.size()); }
    const KeywordSearch& search(int i) const;
    ConnectionPool* pool() const { return m_pool; }

Q_SIGNALS:
    void completed();
    void progress();
    void cancelled();
    // The batch text of the keyword whose lookup starts now.
    void keywordStarting(const QString& keyword);

private:
    struct Lookup
    {
        QString text;                          // the batch's text
        std::shared_ptr<KeywordSearch> search; // made when the keyword starts
        QString firstUrl;                      // the first page's address, the base of built next pages
        bool finished = false;
    };

    void onPoolCompleted(int index, qint32 status, const QString& data);
    void onPoolCancelled();

    // Handles one page of the connection's keyword; true when the keyword goes on with a
    // next page on the same connection.
    bool continueWithPage(int index, Lookup& lookup, const QString& data);
    void setStatus(const Lookup& lookup, const QString& value);
    // Counts the keyword finished, emits progress, and starts the next keyword on the
    // connection (or emits completed after the last one).
    void finishKeyword(int index, Lookup& lookup);
    void failEveryUnfinishedKeyword();
    // False when the owner deleted the run from inside keywordStarting.
    bool startKeyword(int index, int keywordIndex);
    KeywordSearch& searchOf(Lookup& lookup) const;

    std::shared_ptr<KeywordList> m_keywords;
    QString m_engineName;
    std::shared_ptr<const EngineTable> m_engines;
    QString m_projectName;
    QList<TrackedAddress> m_trackedAddresses;
    int m_linksLimit = 0;
    QString m_today; // the status of a keyword finished in this run
    mutable std::vector<Lookup> m_lookups;
    int m_engineIndex = 0;
    std::optional<ResultFiles::Folders> m_folders; // set at the start
    QPointer<ConnectionPool> m_pool;
    std::vector<int> m_keywordIndex; // connection i works on m_lookups[m_keywordIndex[i - 1] - 1]
    int m_nextKeyword = 0;
    int m_finishedCount = 0;
    bool m_cancel = false;
    bool m_completedEmitted = false;
    std::shared_ptr<ResultWrites> m_writes;
};
