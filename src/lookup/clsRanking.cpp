/*
 * Runs one engine's rank lookup for a batch of keywords over a pool of at most MaxConnections
 * connections held by frmRanking. The setters come first (keyword list, engine table, account),
 * then SetVariable builds a clsSearchKeyword per keyword from the engine's record, and Connect
 * starts one keyword per connection slot. Each reply comes back through m_frmRanking_Completed,
 * which parses the page and either requests the next page or ends the keyword; finishKeyword then
 * hands the freed slot the next unstarted keyword. m_completedRaised guards the run's Completed;
 * Disconnect and CloseHTTPForm stop the run.
 */
#include "lookup/clsRanking.h"

#include "foundation/clsAccount.h"
#include "foundation/clsKeywords.h"
#include "foundation/modCommon.h"
#include "lookup/clsEngine.h"
#include "lookup/clsSearchKeyword.h"
#include "lookup/frmRanking.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/VbError.h"

#include <QPointer>

namespace {

// Whether outer text a holds b, as the parenthesis rule compares: letter case ignored, an
// empty text is held by any non-empty text, and two empty texts do not hold each other.
bool holds(const QString& a, const QString& b)
{
    // holds("", "") is false and holds("shoes", "") is true.
    if (b.isEmpty())
        return !a.isEmpty();
    return a.contains(b, Qt::CaseInsensitive);
}

QString describe(const std::exception& e)
{
    // Other exceptions are logged with the description of err::InvalidCall.
    if (const auto* vbError = dynamic_cast<const platform::VbError*>(&e))
        return vbError->description();
    return platform::errorDescription(platform::err::InvalidCall);
}

} // namespace

// The pool has no parent: it is released through Unload, from the event loop, so that a
// run released inside one of its own events never deletes the pool under its feet.
clsRanking::clsRanking(QObject* parent) : QObject(parent), m_frmRanking(new frmRanking)
{
    // The pool's Completed is per slot (Index, Status, data); this class's Completed covers the
    // whole run.
    connect(m_frmRanking, &frmRanking::Completed, this, &clsRanking::m_frmRanking_Completed);
    connect(m_frmRanking, &frmRanking::Cancelled, this, &clsRanking::m_frmRanking_Cancelled);
}

clsRanking::~clsRanking()
{
    // Closing cuts the pool's signals first, so a late reply cannot reach a destroyed run.
    CloseHTTPForm();
}

void clsRanking::setKeywordsObject(std::shared_ptr<clsKeywords> list)
{
    m_keywords = std::move(list);
    // With no list the name is empty, GetEngineIndex gives 0 and SetVariable's first getter
    // throws, so no keyword is built.
    m_engineName = m_keywords ? m_keywords->Engine() : QString();
}

void clsRanking::setEngineObject(std::shared_ptr<const clsEngine> engines)
{
    m_engines = std::move(engines);
}

void clsRanking::setAccount(const clsAccount& account)
{
    m_accountName = account.AccountName();
    m_urls = account.URL().value_or(QList<clsURL>());
    m_LinksNum = account.LinksNum();
}

QString clsRanking::QueryText(const QString& keyword)
{
    // "shoes (red shoes)": inner "red shoes" holds outer "shoes", so "(red shoes)" is removed and
    // "shoes " is queried; "nike (shoes)" stays whole since neither holds the other. Only the
    // first "(" and first ")" count.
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

void clsRanking::SetVariable(const QStringList& colKeywords)
{
    try {
        // Without an engine table the throw lands in the catch below and no keyword is built.
        if (!m_engines)
            throw platform::VbError(platform::err::ObjectNotSet);
        const clsEngine& table = *m_engines;
        // One index for the whole batch. An exception part-way keeps the keywords already pushed.
        const int i = table.GetEngineIndex(m_engineName);
        for (const QString& text : colKeywords) {
            auto k = std::make_shared<clsSearchKeyword>();
            k->setKeywordsObject(m_keywords);
            k->setAccountName(m_accountName);
            k->setEngineKey(table.GetEngineKey(i));
            k->setResultStartString(table.GetResultStartString(i));
            k->setResultEndString(table.GetResultEndString(i));
            k->setSectionStart(table.GetSectionStart(i));
            k->setSectionEnd(table.GetSectionEnd(i));
            k->setBeginTitle(table.GetBeginTitle(i));
            k->setEndTitle(table.GetEndTitle(i));
            k->setBeginURL(table.GetBeginURL(i));
            k->setEndURL(table.GetEndURL(i));
            k->setBeginMatches(table.GetbeginMatches(i));
            k->setEndMatches(table.GetendMatches(i));
            // The keyword keeps the batch's own text, which setStatus uses to find it in the list;
            // only the address and POST body use the QueryText form.
            k->setKeyword(text);
            k->setNextPage1(table.GetNextPage1(i));
            k->setNextPage2(table.GetNextPage2(i));
            k->setNextPage3(table.GetNextPage3(i));
            k->setNextPage4(table.GetNextPage4(i));
            // The engine table encodes the query text; a blank becomes "+" there.
            const QString q = QueryText(text);
            k->setURL(table.GetURL(m_engineName, q));
            k->setPostData(table.GetPostString(i, q));
            k->setSubmitMethod(table.GetSubmitMethod(i));
            k->setRankingURL(m_urls);
            // firstURL keeps the first page's address for the espotting paging below.
            m_search.push_back({k, k->URL(), false});
        }
    } catch (const std::exception& e) {
        modCommon::WriteErrorLog(QStringLiteral("clsranking_SetVariable error:  ") + describe(e));
    }
}

void clsRanking::Connect()
{
    try {
        modCommon::WriteErrorLog(QStringLiteral("Lookup Connect start ..."));
        if (m_search.empty()) {
            m_completedRaised = true;
            Q_EMIT Completed();
            return;
        }
        // The owner may release the run from inside any of its events.
        const QPointer<clsRanking> alive(this);
        // If the owner releases the run in this handler, alive turns null and no member is
        // touched.
        Q_EMIT Progress();
        if (!alive)
            return;
        // With 12 keywords and a cap of 5, slots 1..5 start keywords 1..5 and keyword 6 is next.
        const int n = std::min<int>(int(m_search.size()), MaxConnections);
        // Maps each 1-based slot to its 1-based keyword; 0 means the slot has none yet.
        m_keywordIndex.assign(n, 0);
        m_frmRanking->setConnections(n);
        m_frmRanking->Load();
        m_nextKeyword = n + 1;
        for (int i = 1; i <= n; ++i) {
            Lookup& lookup = m_search[i - 1];
            lookup.keyword->setLinks(m_LinksNum);
            startKeyword(i, i);
        }
    } catch (const std::exception& e) {
        modCommon::WriteErrorLog(QStringLiteral("clsRanking_connect_Error: ") + describe(e));
        // Any failure ends the run at once with Completed.
        m_completedRaised = true;
        Q_EMIT Completed();
    }
}

void clsRanking::startKeyword(int Index, int keywordIndex)
{
    Lookup& lookup = m_search[keywordIndex - 1];
    clsSearchKeyword& k = *lookup.keyword;
    k.setLinks(m_LinksNum);
    // Counters are reset so a keyword in a reused slot starts from page zero.
    k.setPages(0);
    k.setLinksCount(0);
    k.setLastLinksCount(0);
    // Set before Connect, because a reply is matched to its keyword through this map.
    m_keywordIndex[Index - 1] = keywordIndex;
    m_frmRanking->Connect(Index, k.URL(), k.SubmitMethod(), k.PostData());
}

void clsRanking::setStatus(const Lookup& lookup, const QString& value)
{
    // The list holds the keyword under the very text the batch named.
    if (m_keywords)
        m_keywords->UpdateObject(lookup.keyword->Keyword(), QStringLiteral("Status"), value);
}

bool clsRanking::continueWithPage(int Index, Lookup& lookup, const QString& sData)
{
    clsSearchKeyword& k = *lookup.keyword;
    k.GetResult(sData, m_frmRanking ? m_frmRanking->ReplyBytes(Index) : QByteArray());
    // Paging stops on cancel, when LinksNum is reached, or when the last page added no link: with
    // LinksNum 50, a count of 30 against a last count of 20 fetches another page, but staying at
    // 30 stops.
    if (m_cancel || !(k.LinksCount() < m_LinksNum && k.LinksCount() > k.LastLinksCount()))
        return false;
    k.setLastLinksCount(k.LinksCount());
    QString next;
    // Other engines take the next address from the page; for anzwers "b=200" becomes the next link
    // number, b=31 after 30 links.
    if (!k.URL().contains(QLatin1String("espotting"))) {
        next = k.getNextURL(sData);
        if (!next.isEmpty() && next.contains(QLatin1String("anzwers")))
            next.replace(QLatin1String("b=200"), QStringLiteral("b=%1").arg(k.LinksCount() + 1));
    } else {
        // espotting's next page is built here as a GET: NextPage1 with [PageNo] set to Pages()+1.
        k.setSubmitMethod(QStringLiteral("GET"));
        QString tail = k.NextPage1();
        tail.replace(QLatin1String("[PageNo]"), QString::number(k.Pages() + 1));
        // Encoded as the first query was, so "AT&T" stays one keyword.
        const QString keyword = clsEngine::EncodeKeyword(k.Keyword(), QStringLiteral("+"));
        // Built on the first page's address each time, so the tail never piles up.
        next = lookup.firstURL + QStringLiteral("?affiliateid=1&keyword=") + keyword + tail;
    }
    // No next address ends the keyword as done.
    if (next.isEmpty())
        return false;
    k.setURL(next);
    m_frmRanking->Connect(Index, k.URL(), k.SubmitMethod(), k.PostData());
    return true;
}

void clsRanking::m_frmRanking_Completed(int Index, qint32 Status, const QString& sData)
{
    // An Index outside the slots, or a slot without a keyword, is taken as the pool failing.
    if (Index < 1 || Index > int(m_keywordIndex.size()) || m_keywordIndex[Index - 1] < 1) {
        // A failure of the whole pool (no connection could be made): no keyword can go on.
        modCommon::WriteErrorLog(QStringLiteral("clsRanking_m_frmRanking_Completed error:  ") +
                                 platform::errorDescription(platform::err::SubscriptOutOfRange));
        failEveryUnfinishedKeyword();
        return;
    }
    Lookup& lookup = m_search[m_keywordIndex[Index - 1] - 1];
    // A late reply for a keyword already ended, for instance by failEveryUnfinishedKeyword, is
    // ignored.
    if (lookup.finished)
        return;
    try {
        // A failed status is logged with sData as its error text; an OK reply without data also
        // fails the keyword.
        if (Status != frmRanking::StatusOk) {
            modCommon::WriteErrorLog(QStringLiteral("Look up '") + lookup.keyword->Keyword() +
                                     QStringLiteral("' Fail. errorcode=") + QString::number(Status) +
                                     QStringLiteral("Error description=") + sData);
            setStatus(lookup, QStringLiteral("Failed"));
        } else if (sData.isEmpty()) {
            setStatus(lookup, QStringLiteral("Failed"));
        } else {
            // While another page is requested the keyword stays open; otherwise its Status becomes
            // today's short date.
            if (continueWithPage(Index, lookup, sData))
                return;
            setStatus(lookup, platform::shortDate(platform::Clock::today()));
        }
    } catch (const std::exception& e) {
        // The keyword ends as failed and the run goes on, so Completed still comes.
        modCommon::WriteErrorLog(QStringLiteral("clsRanking_m_frmRanking_Completed error:  ") + describe(e));
        setStatus(lookup, QStringLiteral("Failed"));
    }
    finishKeyword(Index, lookup);
}

void clsRanking::finishKeyword(int Index, Lookup& lookup)
{
    // Counted before Progress so the owner's handler sees the new count.
    lookup.finished = true;
    ++m_finishedCount;
    const QPointer<clsRanking> alive(this);
    Q_EMIT Progress();
    // After cancel or close the freed slot is not refilled.
    if (!alive || m_cancel || !m_frmRanking)
        return;
    // Other slots may still be working, so Completed waits until every keyword has finished.
    if (m_nextKeyword > int(m_search.size())) {
        if (m_finishedCount == int(m_search.size()) && !m_completedRaised) {
            m_completedRaised = true;
            Q_EMIT Completed();
        }
        return;
    }
    startKeyword(Index, m_nextKeyword);
    ++m_nextKeyword;
}

void clsRanking::failEveryUnfinishedKeyword()
{
    for (Lookup& lookup : m_search) {
        if (lookup.finished)
            continue;
        setStatus(lookup, QStringLiteral("Failed"));
        lookup.finished = true;
        ++m_finishedCount;
        const QPointer<clsRanking> alive(this);
        // If a handler releases the run, the loop stops before touching any member again.
        Q_EMIT Progress();
        if (!alive)
            return;
    }
    // Marks every keyword as started so no later finishKeyword starts another.
    m_nextKeyword = int(m_search.size()) + 1;
    // After Disconnect no Completed is emitted here.
    if (!m_cancel && !m_completedRaised) {
        m_completedRaised = true;
        Q_EMIT Completed();
    }
}

void clsRanking::m_frmRanking_Cancelled()
{
    Q_EMIT Cancelled();
}

void clsRanking::Disconnect()
{
    // m_cancel stops paging in continueWithPage and refilling in finishKeyword.
    m_cancel = true;
    if (m_frmRanking)
        m_frmRanking->Disconnect();
}

void clsRanking::CloseHTTPForm()
{
    if (m_frmRanking) {
        // Signals are cut before Unload so nothing raised while unloading reaches this object; the
        // cleared pointer makes later calls see no form.
        disconnect(m_frmRanking, nullptr, this, nullptr);
        m_frmRanking->Unload();
    }
    m_frmRanking = nullptr;
}
