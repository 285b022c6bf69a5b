/*
 * Loads one record per switched-on engine from the engine definitions INI file and answers lookups
 * by 1-based index or by name. loadEngineData walks the numbered keys of the Markets section, then
 * each market's numbered engine keys, and readRecord reads every field of a selected engine. Every
 * index getter goes through Record, which checks the index. GetURL and GetPostString build a query
 * from a record and the keyword as EncodeKeyword writes it. A missing or unreadable file closes
 * the splash and shows CorruptFileMessage.
 */
#include "lookup/clsEngine.h"

#include "foundation/modCommon.h"
#include "foundation/modStartUp.h"
#include "platform/RunTime.h"
#include "platform/UiServices.h"
#include "platform/VbError.h"

#include <QFileInfo>
#include <QUrl>

const QString clsEngine::CorruptFileMessage = QStringLiteral(
    "Engine data file is corrupted or missing, you need to download the new engine data file from our web "
    "site by click on the 'File/Update Engine Data' menu item from the main menu bar and following the "
    "instruction on the screen.");

namespace {

void tellCorruptFile()
{
    platform::ui::splash().close();
    platform::MsgBox(clsEngine::CorruptFileMessage, platform::mb::Information | platform::mb::OkOnly,
                     QStringLiteral("Error"));
}

// The leading number of the text, rounded halves to even; Overflow beyond 16 bits.
qint16 readNumber(const QString& text)
{
    return qint16(vb::CInt(vb::Val(text)));
}

EngineRecord readRecord(const QString& file, const QString& market, const QString& engine)
{
    // The section read is the engine name as listed, untrimmed; the record keeps the trimmed name.
    auto value = [&](const char* key) {
        return modCommon::ReadIni(file, engine, QLatin1String(key)).trimmed();
    };
    EngineRecord r;
    r.Market = market;
    r.EngineName = engine.trimmed();
    r.EngineKey = value("EngineKey");
    r.EngineURL = value("EngineURL");
    r.LoginURL = value("LoginURL");
    r.QueryKeyword1 = value("QueryKeyword1");
    r.QueryKeyword2 = value("QueryKeyword2");
    r.PostString = value("PostString");
    r.SubmitMethod = value("SubmitMethod");
    r.ResultStartString = value("ResultStartString");
    r.ResultEndString = value("ResultEndString");
    r.SectionStart = value("Sectionstart");
    r.SectionEnd = value("SectionEnd");
    r.NoFoundString = value("NoFoundString");
    r.FilterKeyword1 = value("FilterKeyword1");
    r.FilterKeyword2 = value("FilterKeyword2");
    r.HREF_KEYWORD1 = value("HREF_KEYWORD1");
    r.HREF_KEYWORD2 = value("HREF_KEYWORD2");
    r.NextPage1 = value("NextPage1");
    r.NextPage2 = value("NextPage2");
    r.NextPage3 = value("NextPage3");
    r.NextPage4 = value("NextPage4");
    r.LinkType = value("LinkType");
    // Start and PerPage are read untrimmed and converted; a value beyond 16 bits throws, which
    // loadEngineData catches as a corrupt file, so one bad Start rejects the whole load.
    r.Start = readNumber(modCommon::ReadIni(file, engine, QStringLiteral("Start")));
    r.PerPage = readNumber(modCommon::ReadIni(file, engine, QStringLiteral("PerPage")));
    r.beginTitle = value("beginTitle");
    r.endTitle = value("endTitle");
    r.beginURL = value("beginURL");
    r.endURL = value("endURL");
    r.beginMatches = value("beginMatches");
    r.endMatches = value("endMatches");
    r.QuerySuggest1 = value("QuerySuggest1");
    r.QuerySuggest2 = value("QuerySuggest2");
    r.SuggestStartString = value("SuggestStartString");
    r.SuggestEndString = value("SuggestEndString");
    r.SuggestSectionStart = value("SuggestSectionStart");
    r.SuggestSectionEnd = value("SuggestSectionEnd");
    r.beginCountSection = value("beginCountSection");
    r.endCountSection = value("endCountSection");
    r.begineKeywordSection = value("begineKeywordSection");
    r.endKeywordSection = value("endKeywordSection");
    return r;
}

} // namespace

QString clsEngine::EncodeKeyword(const QString& sKeyword, const QString& blank)
{
    // Form encoding keeps letters, digits and "*-._"; the blank is kept aside so that a
    // "+" of the keyword itself is sent as %2B.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(sKeyword, " *", "~"));
    // With blank "+": "red shoes" gives "red+shoes", "AT&T" gives "AT%26T" and "c++" gives
    // "c%2B%2B".
    encoded.replace(u' ', blank);
    return encoded;
}

const EngineRecord& clsEngine::Record(int iIndex) const
{
    // Index 0 and count+1 both throw; the 1-based index is shifted by one to read the list.
    if (iIndex < 1 || iIndex > m_table.size())
        throw platform::VbError(platform::err::SubscriptOutOfRange);
    return m_table.at(iIndex - 1);
}

std::optional<Collection> clsEngine::GetEngineNameCol() const
{
    // Empty only before any successful load, since loadEngineData never stores an empty table.
    if (m_table.isEmpty())
        return std::nullopt;
    Collection names;
    for (const EngineRecord& r : m_table)
        names.add(r.Market.trimmed() + u'|' + r.EngineName.trimmed());
    return names;
}

int clsEngine::GetEngineCount() const
{
    return int(m_table.size());
}

int clsEngine::GetEngineIndex(const QString& sEngineName) const
{
    // Exact, case-sensitive match on the trimmed stored name. The 0 returned for no match is not a
    // valid index: any getter given it throws SubscriptOutOfRange.
    for (qsizetype i = 0; i < m_table.size(); ++i) {
        if (m_table.at(i).EngineName == sEngineName)
            return int(i + 1);
    }
    return 0;
}

QString clsEngine::GetPostString(int iIndex, const QString& sKeyword) const
{
    QString body = Record(iIndex).PostString;
    // With PostString "q=[KEYWORD]&go=Find it" and keyword "red shoes", the keyword keeps its
    // blank, then every blank of the whole body becomes %20: "q=red%20shoes&go=Find%20it".
    body.replace(QStringLiteral("[KEYWORD]"), EncodeKeyword(sKeyword, QStringLiteral(" ")));
    body.replace(u' ', QStringLiteral("%20"));
    return body;
}

QString clsEngine::GetSubmitMethod(int iIndex) const
{
    return Record(iIndex).SubmitMethod;
}

QString clsEngine::GetURL(const QString& sEngineName, const QString& sKeyword) const
{
    try {
        // The first record whose trimmed name matches wins, so an engine listed in two markets
        // resolves to its first market. For GET, EngineURL "E", QueryKeyword1 "?q=", QueryKeyword2
        // "&n=10" and "red shoes" give "E?q=red+shoes&n=10"; for POST the keyword travels in the
        // body instead.
        for (const EngineRecord& r : m_table) {
            if (r.EngineName.trimmed() != sEngineName)
                continue;
            if (r.SubmitMethod == QLatin1String("POST"))
                return r.EngineURL + r.QueryKeyword1;
            return r.EngineURL + r.QueryKeyword1 + EncodeKeyword(sKeyword, QStringLiteral("+")) +
                   r.QueryKeyword2;
        }
    } catch (const platform::VbError& e) {
        // Errors are logged and end in the same empty string as an unknown name.
        modCommon::WriteErrorLog(QStringLiteral("clsEngine_GetURL error:  ") + e.description());
    } catch (const std::exception&) {
        modCommon::WriteErrorLog(QStringLiteral("clsEngine_GetURL error:  ") +
                                 platform::errorDescription(platform::err::InvalidCall));
    }
    return QString();
}

QString clsEngine::GetEngineURL(int iIndex) const
{
    return Record(iIndex).EngineURL;
}
QString clsEngine::GetLoginURL(int iIndex) const
{
    return Record(iIndex).LoginURL;
}
QString clsEngine::GetDTCURL(int iIndex) const
{
    return Record(iIndex).DTCURL;
}
QString clsEngine::GetEnginName(int iIndex) const
{
    return Record(iIndex).EngineName;
}
QString clsEngine::GetEngineKey(int iIndex) const
{
    return Record(iIndex).EngineKey;
}
QString clsEngine::GetResultStartString(int iIndex) const
{
    return Record(iIndex).ResultStartString;
}
QString clsEngine::GetResultEndString(int iIndex) const
{
    return Record(iIndex).ResultEndString;
}
QString clsEngine::GetBeginTitle(int iIndex) const
{
    return Record(iIndex).beginTitle;
}
QString clsEngine::GetEndTitle(int iIndex) const
{
    return Record(iIndex).endTitle;
}
QString clsEngine::GetBeginURL(int iIndex) const
{
    return Record(iIndex).beginURL;
}
QString clsEngine::GetEndURL(int iIndex) const
{
    return Record(iIndex).endURL;
}
QString clsEngine::GetbeginMatches(int iIndex) const
{
    return Record(iIndex).beginMatches;
}
QString clsEngine::GetendMatches(int iIndex) const
{
    return Record(iIndex).endMatches;
}
QString clsEngine::GetQuerySuggest1(int iIndex) const
{
    return Record(iIndex).QuerySuggest1;
}
QString clsEngine::GetQuerySuggest2(int iIndex) const
{
    return Record(iIndex).QuerySuggest2;
}
QString clsEngine::GetSuggestStartString(int iIndex) const
{
    return Record(iIndex).SuggestStartString;
}
QString clsEngine::GetSuggestEndString(int iIndex) const
{
    return Record(iIndex).SuggestEndString;
}
QString clsEngine::GetSuggestSectionStart(int iIndex) const
{
    return Record(iIndex).SuggestSectionStart;
}
QString clsEngine::GetSuggestSectionEnd(int iIndex) const
{
    return Record(iIndex).SuggestSectionEnd;
}
QString clsEngine::GetBeginCountSection(int iIndex) const
{
    return Record(iIndex).beginCountSection;
}
QString clsEngine::GetEndCountSection(int iIndex) const
{
    return Record(iIndex).endCountSection;
}
QString clsEngine::GetBegineKeywordSection(int iIndex) const
{
    return Record(iIndex).begineKeywordSection;
}
QString clsEngine::GetEndKeywordSection(int iIndex) const
{
    return Record(iIndex).endKeywordSection;
}
QString clsEngine::GetSectionStart(int iIndex) const
{
    return Record(iIndex).SectionStart;
}
QString clsEngine::GetSectionEnd(int iIndex) const
{
    return Record(iIndex).SectionEnd;
}
QString clsEngine::GetNextPage1(int iIndex) const
{
    return Record(iIndex).NextPage1;
}
QString clsEngine::GetNextPage2(int iIndex) const
{
    return Record(iIndex).NextPage2;
}
QString clsEngine::GetNextPage3(int iIndex) const
{
    return Record(iIndex).NextPage3;
}
QString clsEngine::GetNextPage4(int iIndex) const
{
    return Record(iIndex).NextPage4;
}

bool clsEngine::loadEngineData()
{
    const QString file = modStartUp::EngineDataFile;
    // A missing file is reported and leaves the table untouched.
    if (!QFileInfo(file).isFile()) {
        tellCorruptFile();
        return false;
    }
    // Built aside: a failure part-way leaves the previous table whole.
    QList<EngineRecord> table;
    try {
        // Numbered keys are read from 1 up to the first empty value, so a gap ends the list:
        // markets numbered 1, 2 and 4 load only 1 and 2.
        for (int i = 1;; ++i) {
            const QString market = modCommon::ReadIni(file, QStringLiteral("Markets"), QString::number(i));
            if (market.isEmpty())
                break;
            for (int j = 1;; ++j) {
                const QString engine = modCommon::ReadIni(file, market, QString::number(j));
                if (engine.isEmpty())
                    break;
                // Engines for which IsEngineSelected is false are skipped without stopping the
                // walk.
                if (!modCommon::IsEngineSelected(engine))
                    continue;
                table.append(readRecord(file, market, engine));
            }
        }
    } catch (const std::exception&) {
        tellCorruptFile();
        return false;
    }
    // A file with no selected engine still returns true while the old table stays, so the return
    // alone does not show that nothing was loaded.
    if (!table.isEmpty())
        m_table = std::move(table);
    return true;
}
