#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class EngineTable;

// Which market each engine of the engine table belongs to, by engine name (letter case
// ignored). An engine listed in several markets keeps the first; an engine not in the
// table has the market "".
class MarketMap
{
public:
    // From the engine table's "Market|Engine" texts, in table order. A text without "|"
    // ends the map: later engines are not mapped. No table, or one never loaded, gives
    // an empty map.
    static MarketMap fromEngineTable(const EngineTable* engines);
    static MarketMap fromEntries(const QStringList& marketEngineTexts);

    QString market(const QString& engine) const;
    int count() const { return int(m_markets.size()); }

private:
    QHash<QString, QString> m_markets; // folded engine name -> market
};
