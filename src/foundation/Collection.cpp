/*
 * Items sit in m_items, each item's folded key sits at the same index in m_itemKeys, and a hash
 * maps each folded key to its index. The hash is rebuilt whenever indices shift.
 */
#include "foundation/Collection.h"

#include "platform/VbError.h"

void Collection::add(const QString& item, const QString& key)
{
    const QString folded = fold(key);
    if (!key.isEmpty()) {
        if (m_keys.contains(folded))
            throw platform::VbError(platform::err::DuplicateKey);
        // The index is the item's position before the append below.
        m_keys.insert(folded, m_items.size());
    }
    m_items.append(item);
    m_itemKeys.append(key.isEmpty() ? QString() : folded);
}

QString Collection::itemByKey(const QString& key) const
{
    const auto it = m_keys.constFind(fold(key));
    return it == m_keys.constEnd() ? QString() : m_items.at(*it);
}

void Collection::removeByKey(const QString& key)
{
    const auto it = m_keys.constFind(fold(key));
    if (it == m_keys.constEnd())
        return;
    const qsizetype at = *it;
    m_items.removeAt(at);
    m_itemKeys.removeAt(at);
    // Removing an item shifts the later ones down, so the hash is rebuilt: removing the first of
    // three items leaves the other two keys at 0 and 1.
    m_keys.clear();
    for (qsizetype i = 0; i < m_itemKeys.size(); ++i) {
        if (!m_itemKeys[i].isEmpty())
            m_keys.insert(m_itemKeys[i], i);
    }
}

void Collection::clear()
{
    m_items.clear();
    m_itemKeys.clear();
    m_keys.clear();
}
