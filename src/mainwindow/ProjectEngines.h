#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A project's engines under their markets, as the engine tree shows them and the
// all-engines run takes them: markets in the engine table's order of their first engine,
// each with its engines in table order.
class ProjectEngines
{
public:
    struct Market
    {
        QString name;
        QStringList engines;

        bool operator==(const Market&) const = default;
    };

    // From the table's "Market|Engine" names. The project's engines match with surrounding
    // spaces and letter case ignored; an engine listed in several markets comes once, under
    // the first of them. The table is read up to its first name without a market.
    static QList<Market> byMarket(const QStringList& marketEngineNames, const QStringList& projectEngines);
};
