/*
 * Loads the switched-on search engines from the engine definitions file and builds query addresses
 * and POST bodies from them. load walks the numbered keys of the Markets section, then each
 * market's numbered engine keys. It reads a full record for each selected engine into a new list,
 * which replaces the old one only when it is not empty. engine and postBody read that list by
 * 1-based index; indexOf and queryUrl read it by name. Keywords pass through encodeKeyword before
 * they go into an address or a body.
 */
#include "lookup/EngineTable.h"

#include "foundation/ErrorLog.h"
#include "foundation/IniValues.h"
#include "foundation/Preferences.h"
#include "foundation/Startup.h"
#include "platform/AppError.h"
#include "platform/NumberRules.h"
#include "platform/UiServices.h"

#include <QFileInfo>
#include <QUrl>

const QString EngineTable::corruptFileMessage = QStringLiteral(
    "Engine data file is corrupted or missing, you need to download the new engine data file from our web "
    "site by click on the 'File/Update Engine Data' menu item from the main menu bar and following the "
    "instruction on the screen.");

namespace {

// Closes the splash window and then shows the message. It is used both when the file is missing
// and when reading the file throws.
void tellCorruptFile()
{
    platform::ui::splash().close();
    platform::showMessage(EngineTable::corruptFileMessage, platform::mb::Information | platform::mb::OkOnly,
                          QStringLiteral("Error"));
}

// A file that is there but lists no engine at all (damaged, or some other file in its
// place): said once per load, and left as it is for the user to replace.
void tellNoEngineFile(const QString& file)
{
    ErrorLog::write(QStringLiteral("clsEngine_loadEngineData error:  no engine could be read from ") + file);
    platform::ui::splash().close();
    platform::showMessage(
        QStringLiteral(
            "No search engine could be read from the engine data file %1, so no engines are shown. "
            "The file is left as it is. To replace it, choose File > Update Engine Data File; or "
            "close the program, move that file away and start the program again, which copies the "
            "installed engine data file in its place.")
            .arg(file),
        platform::mb::Exclamation | platform::mb::OkOnly, QStringLiteral("Open File"));
}

// The leading number of the text, rounded halves to even; Overflow beyond 16 bits.
qint16 readNumber(const QString& text)
{
    return qint16(NumberRules::toInt16(NumberRules::leadingNumber(text)));
}

Engine readRecord(const QString& file, const QString& market, const QString& engine)
{
    // Each text value is read from the section named by the engine as listed and then trimmed.
    // dtcUrl is not set here and stays empty.
    auto value = [&](const char* key) { return IniValues::read(file, engine, QLatin1String(key)).trimmed(); };
    Engine r;
    r.market = market;
    r.name = engine.trimmed();
    r.key = value("EngineKey");
    r.engineUrl = value("EngineURL");
    r.loginUrl = value("LoginURL");
    r.queryKeyword1 = value("QueryKeyword1");
    r.queryKeyword2 = value("QueryKeyword2");
    r.postString = value("PostString");
    r.submitMethod = value("SubmitMethod");
    r.resultStartString = value("ResultStartString");
    r.resultEndString = value("ResultEndString");
    r.sectionStart = value("Sectionstart");
    r.sectionEnd = value("SectionEnd");
    r.noFoundString = value("NoFoundString");
    r.filterKeyword1 = value("FilterKeyword1");
    r.filterKeyword2 = value("FilterKeyword2");
    r.hrefKeyword1 = value("HREF_KEYWORD1");
    r.hrefKeyword2 = value("HREF_KEYWORD2");
    r.nextPage1 = value("NextPage1");
    r.nextPage2 = value("NextPage2");
    r.nextPage3 = value("NextPage3");
    r.nextPage4 = value("NextPage4");
    r.linkType = value("LinkType");
    // Start and PerPage are passed untrimmed to readNumber. A value beyond 16 bits therefore
    // throws out of readRecord and on to load's handler.
    r.start = readNumber(IniValues::read(file, engine, QStringLiteral("Start")));
    r.perPage = readNumber(IniValues::read(file, engine, QStringLiteral("PerPage")));
    r.beginTitle = value("beginTitle");
    r.endTitle = value("endTitle");
    r.beginUrl = value("beginURL");
    r.endUrl = value("endURL");
    r.beginMatches = value("beginMatches");
    r.endMatches = value("endMatches");
    r.querySuggest1 = value("QuerySuggest1");
    r.querySuggest2 = value("QuerySuggest2");
    r.suggestStartString = value("SuggestStartString");
    r.suggestEndString = value("SuggestEndString");
    r.suggestSectionStart = value("SuggestSectionStart");
    r.suggestSectionEnd = value("SuggestSectionEnd");
    r.beginCountSection = value("beginCountSection");
    r.endCountSection = value("endCountSection");
    r.beginKeywordSection = value("begineKeywordSection");
    r.endKeywordSection = value("endKeywordSection");
    return r;
}

} // namespace

QString EngineTable::encodeKeyword(const QString& keyword, const QString& blank)
{
    // Form encoding keeps letters, digits and "*-._"; the blank is kept aside so that a
    // "+" of the keyword itself is sent as %2B.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(keyword, " *", "~"));
    // Example: "a+b c" with blank "+" becomes "a%2Bb+c". With blank " " the space is left for the
    // caller to rewrite. "*" is kept and "~" becomes %7E.
    encoded.replace(u' ', blank);
    return encoded;
}

const Engine& EngineTable::engine(int index) const
{
    // The 1-based index is checked before the 0-based at(), so both 0 and count()+1 throw.
    if (index < 1 || index > m_table.size())
        throw platform::AppError(platform::err::SubscriptOutOfRange);
    return m_table.at(index - 1);
}

std::optional<QStringList> EngineTable::marketEngineNames() const
{
    // The table is only ever replaced by a non-empty one, so an empty table means no load has
    // found an engine yet.
    if (m_table.isEmpty())
        return std::nullopt;
    QStringList names;
    names.reserve(m_table.size());
    for (const Engine& r : m_table)
        names.append(r.market.trimmed() + u'|' + r.name.trimmed());
    return names;
}

int EngineTable::count() const
{
    return int(m_table.size());
}

int EngineTable::indexOf(const QString& engineName) const
{
    for (qsizetype i = 0; i < m_table.size(); ++i) {
        // Names are stored trimmed, so a name with outer blanks does not match. When an engine is
        // listed under two markets, its first entry wins.
        if (m_table.at(i).name == engineName)
            return int(i + 1);
    }
    return 0;
}

QString EngineTable::postBody(int index, const QString& keyword) const
{
    QString body = engine(index).postString;
    // Example: postString "q=[KEYWORD]&s=a b" with keyword "c d" gives "q=c%20d&s=a%20b". The
    // keyword keeps its blanks at this step, so the next replace turns its blanks and the
    // template's own blanks alike into %20.
    body.replace(QStringLiteral("[KEYWORD]"), encodeKeyword(keyword, QStringLiteral(" ")));
    body.replace(u' ', QStringLiteral("%20"));
    return body;
}

QString EngineTable::queryUrl(const QString& engineName, const QString& keyword) const
{
    try {
        for (const Engine& r : m_table) {
            if (r.name.trimmed() != engineName)
                continue;
            if (r.submitMethod == QLatin1String("POST"))
                return r.engineUrl + r.queryKeyword1;
            // Example: engineUrl "E?", queryKeyword1 "q=", keyword "a b" and queryKeyword2 "&n=1"
            // give "E?q=a+b&n=1".
            return r.engineUrl + r.queryKeyword1 + encodeKeyword(keyword, QStringLiteral("+")) +
                   r.queryKeyword2;
        }
    } catch (const platform::AppError& e) {
        // An error while building the address is logged and ends the loop, so the caller gets the
        // same "" as for an unknown name.
        ErrorLog::write(QStringLiteral("clsEngine_GetURL error:  ") + e.description());
    } catch (const std::exception&) {
        ErrorLog::write(QStringLiteral("clsEngine_GetURL error:  ") +
                        platform::errorDescription(platform::err::InvalidCall));
    }
    return QString();
}

bool EngineTable::load()
{
    const QString file = startup::engineDataFile;
    if (!QFileInfo(file).isFile()) {
        tellCorruptFile();
        return false;
    }
    // Built aside: a failure part-way leaves the previous table whole.
    QList<Engine> table;
    int listed = 0; // switched on or not
    try {
        // Keys are read as 1, 2, 3 and so on until one gives an empty value, so a gap in the
        // numbering ends the list at that point.
        for (int i = 1;; ++i) {
            const QString market = IniValues::read(file, QStringLiteral("Markets"), QString::number(i));
            if (market.isEmpty())
                break;
            for (int j = 1;; ++j) {
                const QString engine = IniValues::read(file, market, QString::number(j));
                if (engine.isEmpty())
                    break;
                // Counting every listed engine, selected or not, tells a file that lists none
                // apart from one whose engines are all switched off.
                ++listed;
                if (!Preferences::isEngineSelected(engine))
                    continue;
                table.append(readRecord(file, market, engine));
            }
        }
    } catch (const std::exception&) {
        tellCorruptFile();
        return false;
    }
    // load still returns true in both cases. An empty listing is only reported to the user, and a
    // listing with nothing switched on keeps the previous table.
    if (listed == 0)
        tellNoEngineFile(file);
    if (!table.isEmpty())
        m_table = std::move(table);
    return true;
}
