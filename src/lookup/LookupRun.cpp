#include "lookup/LookupRun.h"

#include "foundation/ErrorLog.h"
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "lookup/ConnectionPool.h"
#include "lookup/EngineQuirks.h"
#include "lookup/EngineTable.h"
#include "lookup/FoldedText.h"
#include "lookup/KeywordSearch.h"
#include "lookup/ResultFiles.h"
#include "lookup/ResultWrites.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"

#include <QPointer>

namespace {

// Whether outer text a holds b, as the parenthesis rule compares: letter case ignored, an
// empty text is held by any non-empty text, and two empty texts do not hold each other.
bool holds(const QString& a, const QString& b)
{
    if (b.isEmpty())
        return !a.isEmpty();
    return a.contains(b, Qt::CaseInsensitive);
}

} // namespace

// The pool has no parent: it is released through release(), from the event loop, so that a
// run released inside one of its own events never deletes the pool under its feet.
LookupRun::LookupRun(QObject* parent)
    : QObject(parent), m_pool(new ConnectionPool), m_writes(std::make_shared<ResultWrites>())
{
    connect(m_pool, &ConnectionPool::completed, this, &LookupRun::onPoolCompleted);
    connect(m_pool, &ConnectionPool::cancelled, this, &LookupRun::onPoolCancelled);
}

LookupRun::~LookupRun()
{
    releasePool();
    // Writes still queued are logged once they have ended.
    ResultWrites::keepUntilEnded(std::move(m_writes));
}

void LookupRun::setKeywordList(std::shared_ptr<KeywordList> list)
{
    m_keywords = std::move(list);
    m_engineName = m_keywords ? m_keywords->engine() : QString();
    m_writes->setEngineName(m_engineName);
}

void LookupRun::setEngineTable(std::shared_ptr<const EngineTable> engines)
{
    m_engines = std::move(engines);
}

void LookupRun::setProject(const Project& project)
{
    m_projectName = project.name();
    m_trackedAddresses = project.addresses().value_or(QList<TrackedAddress>());
    m_linksLimit = project.linksLimit();
}

QString LookupRun::queryText(const QString& keyword)
{
    const qsizetype open = keyword.indexOf(u'(');
    const qsizetype close = keyword.indexOf(u')');
    if (open < 0 || close < 0 || close <= open)
        return keyword;
    const QString inner = keyword.mid(open + 1, close - open - 1).trimmed();
    const QString outer = keyword.left(open).trimmed();
    if (!holds(inner, outer) && !holds(outer, inner))
        return keyword;
    QString q = keyword;
    q.remove(u'(' + inner + u')');
    return q;
}

QStringList LookupRun::finishedKeywords() const
{
    QStringList out;
    for (const Lookup& lookup : m_lookups) {
        if (lookup.finished)
            out.append(lookup.text);
    }
    return out;
}

void LookupRun::prepare(const QStringList& keywords)
{
    try {
        if (!m_engines)
            throw platform::AppError(platform::err::ObjectNotSet);
        m_engineIndex = m_engines->indexOf(m_engineName);
        if (!keywords.isEmpty())
            (void)m_engines->engine(m_engineIndex);
        // Each keyword's search is made when its turn comes: a batch of thousands is
        // ready at once.
        m_lookups.reserve(m_lookups.size() + size_t(keywords.size()));
        for (const QString& text : keywords)
            m_lookups.push_back({text, nullptr, QString(), false});
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("clsranking_SetVariable error:  "), e);
    }
}

KeywordSearch& LookupRun::searchOf(Lookup& lookup) const
{
    if (!lookup.search) {
        const EngineTable& table = *m_engines;
        const Engine& engine = table.engine(m_engineIndex);
        auto k = std::make_shared<KeywordSearch>();
        k->setKeywordList(m_keywords);
        k->setProjectName(m_projectName);
        k->setEngine(engine);
        k->setKeyword(lookup.text);
        // The engine table encodes the query text; a blank becomes "+" there.
        const QString q = queryText(lookup.text);
        k->setUrl(table.queryUrl(m_engineName, q));
        k->setPostData(table.postBody(m_engineIndex, q));
        k->setSubmitMethod(engine.submitMethod);
        k->setTrackedAddresses(m_trackedAddresses);
        k->setWrites(m_writes);
        if (m_folders)
            k->setFolders(*m_folders);
        lookup.firstUrl = k->url();
        lookup.search = std::move(k);
    }
    return *lookup.search;
}

const KeywordSearch& LookupRun::search(int i) const
{
    return searchOf(m_lookups.at(size_t(i - 1)));
}

void LookupRun::start()
{
    try {
        ErrorLog::write(QStringLiteral("Lookup Connect start ..."));
        // The date and number format are read once for the whole run.
        m_today = platform::shortDate(platform::Clock::today());
        if (m_keywords)
            m_keywords->beginRun();
        // So are the result folders, made here when missing.
        m_folders = ResultFiles::Folders::current();
        for (Lookup& lookup : m_lookups) {
            if (lookup.search)
                lookup.search->setFolders(*m_folders);
        }
        if (m_lookups.empty()) {
            m_completedEmitted = true;
            Q_EMIT completed();
            return;
        }
        // The owner may release the run from inside any of its events.
        const QPointer<LookupRun> alive(this);
        Q_EMIT progress();
        if (!alive)
            return;
        const int n = std::min<int>(int(m_lookups.size()), MaxConnections);
        m_keywordIndex.assign(n, 0);
        m_pool->setConnectionCount(n);
        m_pool->open();
        m_nextKeyword = n + 1;
        for (int i = 1; i <= n; ++i) {
            if (!startKeyword(i, i))
                return;
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("clsRanking_connect_Error: "), e);
        m_completedEmitted = true;
        Q_EMIT completed();
    }
}

bool LookupRun::startKeyword(int index, int keywordIndex)
{
    const QPointer<LookupRun> alive(this);
    Q_EMIT keywordStarting(m_lookups[keywordIndex - 1].text);
    if (!alive)
        return false;
    Lookup& lookup = m_lookups[keywordIndex - 1];
    KeywordSearch& k = searchOf(lookup);
    k.setPages(0);
    k.setLinksCount(0);
    k.setLastLinksCount(0);
    m_keywordIndex[index - 1] = keywordIndex;
    m_pool->start(index, k.url(), k.submitMethod(), k.postData());
    return true;
}

void LookupRun::setStatus(const Lookup& lookup, const QString& value)
{
    // The list holds the keyword under the very text the batch named.
    if (m_keywords)
        m_keywords->setStatus(lookup.text, value);
}

const QList<platform::FileFailure>& LookupRun::fileFailures()
{
    m_writes->collect();
    return m_writes->failures();
}

int LookupRun::moreFileFailures()
{
    m_writes->collect();
    return m_writes->moreFailures();
}

bool LookupRun::continueWithPage(int index, Lookup& lookup, const QString& data)
{
    KeywordSearch& k = *lookup.search;
    // Folded once for the parse and the next-page search.
    const FoldedText page(data);
    k.parsePage(page, m_pool ? m_pool->replyBytes(index) : QByteArray());
    if (m_cancel || !(k.linksCount() < m_linksLimit && k.linksCount() > k.lastLinksCount()))
        return false;
    k.setLastLinksCount(k.linksCount());
    QString next;
    if (!EngineQuirks::of(m_engineName, k.url()).builtNextPages) {
        next = k.nextPageUrl(page);
        if (!next.isEmpty() && EngineQuirks::of(m_engineName, next).nextPageFirstLink)
            next.replace(QLatin1String("b=200"), QStringLiteral("b=%1").arg(k.linksCount() + 1));
    } else {
        k.setSubmitMethod(QStringLiteral("GET"));
        QString tail = k.engine().nextPage1;
        tail.replace(QLatin1String("[PageNo]"), QString::number(k.pages() + 1));
        // Encoded as the first query was, so "AT&T" stays one keyword.
        const QString keyword = EngineTable::encodeKeyword(k.keyword(), QStringLiteral("+"));
        // Built on the first page's address each time, so the tail never piles up.
        next = lookup.firstUrl + QStringLiteral("?affiliateid=1&keyword=") + keyword + tail;
    }
    if (next.isEmpty())
        return false;
    k.setUrl(next);
    m_pool->start(index, k.url(), k.submitMethod(), k.postData());
    return true;
}

void LookupRun::onPoolCompleted(int index, qint32 status, const QString& data)
{
    if (index < 1 || index > int(m_keywordIndex.size()) || m_keywordIndex[index - 1] < 1) {
        // A failure of the whole pool (no connection could be made): no keyword can go on.
        ErrorLog::write(QStringLiteral("clsRanking_m_frmRanking_Completed error:  ") +
                        platform::errorDescription(platform::err::SubscriptOutOfRange));
        failEveryUnfinishedKeyword();
        return;
    }
    Lookup& lookup = m_lookups[m_keywordIndex[index - 1] - 1];
    if (lookup.finished)
        return;
    try {
        if (status != ConnectionPool::StatusOk) {
            ErrorLog::write(QStringLiteral("Look up '") + lookup.text + QStringLiteral("' Fail. errorcode=") +
                            QString::number(status) + QStringLiteral("Error description=") + data);
            setStatus(lookup, QStringLiteral("Failed"));
        } else if (data.isEmpty()) {
            setStatus(lookup, QStringLiteral("Failed"));
        } else {
            if (continueWithPage(index, lookup, data))
                return;
            setStatus(lookup, m_today);
        }
    } catch (const std::exception& e) {
        // The keyword ends as failed and the run goes on, so completed still comes.
        ErrorLog::write(QStringLiteral("clsRanking_m_frmRanking_Completed error:  "), e);
        setStatus(lookup, QStringLiteral("Failed"));
    }
    finishKeyword(index, lookup);
}

void LookupRun::finishKeyword(int index, Lookup& lookup)
{
    lookup.search->writeResultFiles();
    lookup.finished = true;
    ++m_finishedCount;
    const QPointer<LookupRun> alive(this);
    Q_EMIT progress();
    if (!alive || m_cancel || !m_pool)
        return;
    if (m_nextKeyword > int(m_lookups.size())) {
        if (m_finishedCount == int(m_lookups.size()) && !m_completedEmitted) {
            m_completedEmitted = true;
            Q_EMIT completed();
        }
        return;
    }
    ++m_nextKeyword;
    startKeyword(index, m_nextKeyword - 1);
}

void LookupRun::failEveryUnfinishedKeyword()
{
    for (Lookup& lookup : m_lookups) {
        if (lookup.finished)
            continue;
        if (lookup.search)
            lookup.search->writeResultFiles();
        setStatus(lookup, QStringLiteral("Failed"));
        lookup.finished = true;
        ++m_finishedCount;
        const QPointer<LookupRun> alive(this);
        Q_EMIT progress();
        if (!alive)
            return;
    }
    m_nextKeyword = int(m_lookups.size()) + 1;
    if (!m_cancel && !m_completedEmitted) {
        m_completedEmitted = true;
        Q_EMIT completed();
    }
}

void LookupRun::onPoolCancelled()
{
    Q_EMIT cancelled();
}

void LookupRun::cancel()
{
    // No page of a stopped keyword follows, and its listing and fragment are never written.
    m_cancel = true;
    if (m_pool)
        m_pool->cancel();
}

void LookupRun::releasePool()
{
    if (m_pool) {
        disconnect(m_pool, nullptr, this, nullptr);
        m_pool->release();
    }
    m_pool = nullptr;
}
