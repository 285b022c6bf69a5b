#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// An ordered list of texts with optional keys that match without regard to letter case,
// as the program's collections are used.
class Collection
{
public:
    // Adds item under key ("" adds it without a key). Throws VbError 457 when the key is
    // already present.
    void add(const QString& item, const QString& key = QString());
    bool containsKey(const QString& key) const { return m_keys.contains(fold(key)); }
    // The item stored under key, "" when absent.
    QString itemByKey(const QString& key) const;
    // 1-based, as the program counts.
    const QString& item(int index) const { return m_items.at(index - 1); }
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QStringList& items() const { return m_items; }
    void removeByKey(const QString& key);
    void clear();

private:
    static QString fold(const QString& key) { return key.toCaseFolded(); }
    QStringList m_items;
    QStringList m_itemKeys; // folded key per item, "" for none
    QHash<QString, qsizetype> m_keys;
};
