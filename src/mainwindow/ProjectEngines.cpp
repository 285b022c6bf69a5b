/*
 * Groups the project's engines by market from catalogue entries of the form market|engine, in
 * catalogue order; engines the project lacks are skipped, each engine appears once under the first
 * market listing it, and markets whose names differ only in case share one group named by its
 * first spelling.
 */
#include "mainwindow/ProjectEngines.h"

#include "foundation/TextList.h"

#include <QHash>
#include <QSet>

QList<ProjectEngines::Market> ProjectEngines::byMarket(const QStringList& marketEngineNames,
                                                       const QStringList& projectEngines)
{
    QList<Market> markets;
    QHash<QString, qsizetype> marketIndex; // by folded market name
    QSet<QString> listed;                  // folded names of engines already placed
    for (const QString& text : marketEngineNames) {
        const QStringList parts = text.trimmed().split(u'|');
        // The first entry without a bar ends the scan, dropping any entries after it.
        if (parts.size() < 2)
            break;
        const QString& market = parts[0];
        const QString& engine = parts[1];
        if (!TextList::containsTrimmed(projectEngines, engine) || listed.contains(engine.toCaseFolded()))
            continue;
        const QString marketKey = market.toCaseFolded();
        if (!marketIndex.contains(marketKey)) {
            marketIndex.insert(marketKey, markets.size());
            markets.append({market, {}});
        }
        markets[marketIndex.value(marketKey)].engines.append(engine);
        listed.insert(engine.toCaseFolded());
    }
    return markets;
}
