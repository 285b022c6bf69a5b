#pragma once

#include "lookup/Engine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The engines of the engine definitions file (startup::engineDataFile) that are
// switched on, by 1-based index in file order: markets in key order, the engines of a
// market in key order. An engine listed in two markets has two entries.
//
// Index-taking members throw platform::AppError 9 (Subscript out of range) for an index
// outside the table, so that a caller's trap handles an engine that is not loaded.
class EngineTable
{
public:
    // "Market|Engine" per engine, in table order; nullopt while the table was never filled.
    std::optional<QStringList> marketEngineNames() const;
    int count() const;
    // Index of the first engine with exactly this name (letter case counts); 0 when none.
    int indexOf(const QString& engineName) const;
    // The engine at a 1-based index.
    const Engine& engine(int index) const;

    // The engine's POST body: every "[KEYWORD]" replaced by the encoded keyword, then
    // every blank of the whole text written as "%20".
    QString postBody(int index, const QString& keyword) const;
    // The query address of the first engine with this name: engineUrl, queryKeyword1,
    // then, unless submitMethod is exactly "POST", the encoded keyword and
    // queryKeyword2. keyword is the query text itself (blanks as typed, not "+").
    // "" for a name that is not loaded.
    QString queryUrl(const QString& engineName, const QString& keyword) const;

    // Loads the table. False, after telling the user, when the file is missing or
    // cannot be read whole; the previous table then stays as it was. A file without
    // any switched-on engine also leaves the previous table; one that lists no engine at
    // all is told as well (and logged), and left as it is.
    bool load();

    // The keyword as a query needs it: UTF-8, percent-encoded as a form field value,
    // each blank written as `blank` ("+" in an address, "%20" in a body).
    static QString encodeKeyword(const QString& keyword, const QString& blank);

    // The message shown when the file is missing or unreadable.
    static const QString corruptFileMessage;

private:
    QList<Engine> m_table; // empty until the first load that finds an engine
};
