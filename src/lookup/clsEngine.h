#pragma once

#include "foundation/Collection.h"
#include "lookup/EngineRecord.h"

#include <QList>
#include <QString>
#include <optional>

// The engines of the engine definitions file (modStartUp::EngineDataFile) that are
// switched on, by 1-based index in file order: markets in key order, the engines of a
// market in key order. An engine listed in two markets has two records.
//
// Index-taking members throw platform::VbError 9 (Subscript out of range) for an index
// outside the table, so that a caller's trap handles an engine that is not loaded.
class clsEngine
{
public:
    // "Market|Engine" per record, in table order, without keys; nullopt while the table
    // was never filled.
    std::optional<Collection> GetEngineNameCol() const;
    int GetEngineCount() const;
    // Index of the first record with exactly this name (letter case counts); 0 when none.
    int GetEngineIndex(const QString& sEngineName) const;
    // The engine's POST body: every "[KEYWORD]" replaced by the encoded keyword, then
    // every blank of the whole text written as "%20".
    QString GetPostString(int iIndex, const QString& sKeyword) const;
    QString GetSubmitMethod(int iIndex) const;
    // The query address of the first record with this name: EngineURL, QueryKeyword1,
    // then, unless SubmitMethod is exactly "POST", the encoded keyword and
    // QueryKeyword2. sKeyword is the query text itself (blanks as typed, not "+").
    // "" for a name that is not loaded.
    QString GetURL(const QString& sEngineName, const QString& sKeyword) const;

    QString GetEngineURL(int iIndex) const;
    QString GetLoginURL(int iIndex) const;
    QString GetDTCURL(int iIndex) const;
    QString GetEnginName(int iIndex) const;
    QString GetEngineKey(int iIndex) const;
    QString GetResultStartString(int iIndex) const;
    QString GetResultEndString(int iIndex) const;
    QString GetBeginTitle(int iIndex) const;
    QString GetEndTitle(int iIndex) const;
    QString GetBeginURL(int iIndex) const;
    QString GetEndURL(int iIndex) const;
    QString GetbeginMatches(int iIndex) const;
    QString GetendMatches(int iIndex) const;
    QString GetQuerySuggest1(int iIndex) const;
    QString GetQuerySuggest2(int iIndex) const;
    QString GetSuggestStartString(int iIndex) const;
    QString GetSuggestEndString(int iIndex) const;
    QString GetSuggestSectionStart(int iIndex) const;
    QString GetSuggestSectionEnd(int iIndex) const;
    QString GetBeginCountSection(int iIndex) const;
    QString GetEndCountSection(int iIndex) const;
    QString GetBegineKeywordSection(int iIndex) const;
    QString GetEndKeywordSection(int iIndex) const;
    QString GetSectionStart(int iIndex) const;
    QString GetSectionEnd(int iIndex) const;
    QString GetNextPage1(int iIndex) const;
    QString GetNextPage2(int iIndex) const;
    QString GetNextPage3(int iIndex) const;
    QString GetNextPage4(int iIndex) const;

    // Loads the table. False, after telling the user, when the file is missing or
    // cannot be read whole; the previous table then stays as it was. A file without
    // any switched-on engine also leaves the previous table.
    bool loadEngineData();

    // The whole record, for the fields that have no getter of their own.
    const EngineRecord& Record(int iIndex) const;

    // The keyword as a query needs it: UTF-8, percent-encoded as a form field value,
    // each blank written as `blank` ("+" in an address, "%20" in a body).
    static QString EncodeKeyword(const QString& sKeyword, const QString& blank);

    // The message shown when the file is missing or unreadable.
    static const QString CorruptFileMessage;

private:
    QList<EngineRecord> m_table; // empty until the first load that finds an engine
};
