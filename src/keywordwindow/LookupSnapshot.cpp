#include "keywordwindow/LookupSnapshot.h"

#include <QHash>
#include <QSet>

namespace {

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

} // namespace

void LookupSnapshot::take(const KeywordList& list, const QStringList& batch)
{
    m_entries.clear();
    m_order = list.keywords();
    QHash<QString, qsizetype> wanted;
    wanted.reserve(batch.size());
    for (const QString& text : batch) {
        const KeywordList::KeywordPtr keyword = list.find(text);
        if (!keyword || wanted.contains(fold(text)))
            continue;
        wanted.insert(fold(text), m_entries.size());
        m_entries.append(Entry{keyword, *keyword, {}});
    }
    for (const KeywordList::KeywordPtr& keyword : list.keywords()) {
        if (!keyword->isExtraHit())
            continue;
        const auto it = wanted.constFind(fold(keyword->extraHitOf()));
        if (it != wanted.constEnd())
            m_entries[*it].extraHits.append({keyword, *keyword});
    }
}

void LookupSnapshot::clear()
{
    m_entries.clear();
    m_order.clear();
}

void LookupSnapshot::restoreUnfinished(KeywordList& list, const QStringList& finishedTexts) const
{
    if (m_entries.isEmpty())
        return;
    QSet<QString> finished;
    for (const QString& text : finishedTexts)
        finished.insert(fold(text));
    QHash<QString, const Entry*> restore;
    for (const Entry& e : m_entries) {
        const QString key = fold(e.values.text());
        if (!finished.contains(key) && list.find(e.values.text()) == e.keyword)
            restore.insert(key, &e);
    }
    if (restore.isEmpty())
        return;
    QStringList dropped;
    for (const KeywordList::KeywordPtr& keyword : list.keywords()) {
        if (keyword->isExtraHit() && restore.contains(fold(keyword->extraHitOf())))
            dropped.append(keyword->text());
    }
    for (const QString& text : dropped)
        list.remove(text);
    QHash<const Keyword*, const Keyword*> restoredHits;
    for (const Entry* e : std::as_const(restore)) {
        Keyword& k = *e->keyword;
        const Keyword& v = e->values;
        k.setResultCount(v.resultCount());
        k.setStatus(v.status());
        k.setPosition(v.position());
        k.setUrl(v.url());
        k.setPage(v.page());
        k.setLastPosition(v.lastPosition());
        k.setChange(v.change());
        for (const auto& [was, values] : e->extraHits)
            restoredHits.insert(was.get(), &values);
    }
    // The further-match rows go back to the places they had: each before the row that
    // followed it then and is still listed.
    KeywordList::KeywordPtr next;
    for (auto it = m_order.crbegin(); it != m_order.crend(); ++it) {
        const KeywordList::KeywordPtr& was = *it;
        const Keyword* values = restoredHits.value(was.get());
        if (!values) {
            if (list.find(was->text()) == was)
                next = was;
            continue;
        }
        auto hit = std::make_shared<Keyword>(*values);
        const int before = next ? int(list.keywords().indexOf(next)) + 1 : -1;
        if (list.addKeyword(hit, before))
            next = hit;
    }
}
