/*
 * Builds a lookup from case-folded engine name to market out of "Market|Engine" texts, and answers
 * market queries from that lookup.
 */
#include "reports/MarketMap.h"

#include "lookup/EngineTable.h"

MarketMap MarketMap::fromEngineTable(const EngineTable* engines)
{
    if (!engines)
        return {};
    const std::optional<QStringList> texts = engines->marketEngineNames();
    return texts ? fromEntries(*texts) : MarketMap();
}

MarketMap MarketMap::fromEntries(const QStringList& marketEngineTexts)
{
    MarketMap map;
    for (const QString& text : marketEngineTexts) {
        // The text is trimmed and split at '|'; only the first two parts are used, and any further
        // parts are ignored.
        const QStringList parts = text.trimmed().split(u'|');
        if (parts.size() < 2)
            break;
        // Folding the key here and in market() makes "ENGINE" and "engine" one entry.
        const QString key = parts.at(1).toCaseFolded();
        if (map.m_markets.contains(key))
            continue;
        map.m_markets.insert(key, parts.at(0));
    }
    return map;
}

QString MarketMap::market(const QString& engine) const
{
    return m_markets.value(engine.toCaseFolded());
}
