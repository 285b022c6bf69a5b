/*
 * Tests how the engine table is read from the engine data file and what its getters return. In the
 * main table, each row writes an INI text and may switch engines on or off through registry
 * values. It then calls loadEngineData once, or twice for a reload, and compares the returned
 * flag, the "Market|Engine" name list, the count, the corruption message boxes, the splash closes
 * and a list of probe expressions. probe turns an expression such as "url|Alpha|x" into a getter
 * call through the accessors map, and turns a trapped VbError into "error <number>". baseFile,
 * oneMarket and section build the INI texts. Further tests check that each getter reads only its
 * own key, and that the installed default file and the generated test-engine file load with their
 * markers filled.
 */
#include "foundation/RegistryAPI.h"
#include "foundation/modCommon.h"
#include "foundation/modStartUp.h"
#include "lookup/clsEngine.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/VbError.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <functional>
#include <map>

using testsupport::TestEnv;

namespace {

// Replaces the splash screen so a row can count how often a failing load closes it; engineFiles
// expects one close per corruption message.
class RecordingSplash : public platform::SplashService
{
public:
    void show() override {}
    void close() override { ++closes; }
    int closes = 0;
};

using Accessor = std::function<QString(const clsEngine&, int)>;

// Every getter by name, and the record fields that have no getter, for table rows.
const std::map<QString, Accessor>& accessors()
{
    // The map is built once, on first call, by an immediately invoked lambda; probe and
    // gettersReturnTheirOwnField both find their checks by these keys.
    static const std::map<QString, Accessor> map = [] {
        std::map<QString, Accessor> m;
        // Wraps a const member getter that takes a record index, so every entry shares the
        // Accessor signature and is keyed by the getter's own name.
        auto getter = [&](const char* name, QString (clsEngine::*g)(int) const) {
            m[QLatin1String(name)] = [g](const clsEngine& e, int i) { return (e.*g)(i); };
        };
        getter("GetEngineURL", &clsEngine::GetEngineURL);
        getter("GetLoginURL", &clsEngine::GetLoginURL);
        getter("GetDTCURL", &clsEngine::GetDTCURL);
        getter("GetEnginName", &clsEngine::GetEnginName);
        getter("GetEngineKey", &clsEngine::GetEngineKey);
        getter("GetResultStartString", &clsEngine::GetResultStartString);
        getter("GetResultEndString", &clsEngine::GetResultEndString);
        getter("GetBeginTitle", &clsEngine::GetBeginTitle);
        getter("GetEndTitle", &clsEngine::GetEndTitle);
        getter("GetBeginURL", &clsEngine::GetBeginURL);
        getter("GetEndURL", &clsEngine::GetEndURL);
        getter("GetbeginMatches", &clsEngine::GetbeginMatches);
        getter("GetendMatches", &clsEngine::GetendMatches);
        getter("GetQuerySuggest1", &clsEngine::GetQuerySuggest1);
        getter("GetQuerySuggest2", &clsEngine::GetQuerySuggest2);
        getter("GetSuggestStartString", &clsEngine::GetSuggestStartString);
        getter("GetSuggestEndString", &clsEngine::GetSuggestEndString);
        getter("GetSuggestSectionStart", &clsEngine::GetSuggestSectionStart);
        getter("GetSuggestSectionEnd", &clsEngine::GetSuggestSectionEnd);
        getter("GetBeginCountSection", &clsEngine::GetBeginCountSection);
        getter("GetEndCountSection", &clsEngine::GetEndCountSection);
        getter("GetBegineKeywordSection", &clsEngine::GetBegineKeywordSection);
        getter("GetEndKeywordSection", &clsEngine::GetEndKeywordSection);
        getter("GetSectionStart", &clsEngine::GetSectionStart);
        getter("GetSectionEnd", &clsEngine::GetSectionEnd);
        getter("GetNextPage1", &clsEngine::GetNextPage1);
        getter("GetNextPage2", &clsEngine::GetNextPage2);
        getter("GetNextPage3", &clsEngine::GetNextPage3);
        getter("GetNextPage4", &clsEngine::GetNextPage4);
        getter("GetSubmitMethod", &clsEngine::GetSubmitMethod);
        // Fields that have no getter are read directly from Record(i) and keyed by their INI name.
        auto field = [&](const char* name, QString EngineRecord::*f) {
            m[QLatin1String(name)] = [f](const clsEngine& e, int i) { return e.Record(i).*f; };
        };
        field("Market", &EngineRecord::Market);
        field("QueryKeyword1", &EngineRecord::QueryKeyword1);
        field("QueryKeyword2", &EngineRecord::QueryKeyword2);
        field("PostString", &EngineRecord::PostString);
        field("NoFoundString", &EngineRecord::NoFoundString);
        field("FilterKeyword1", &EngineRecord::FilterKeyword1);
        field("FilterKeyword2", &EngineRecord::FilterKeyword2);
        field("HREF_KEYWORD1", &EngineRecord::HREF_KEYWORD1);
        field("HREF_KEYWORD2", &EngineRecord::HREF_KEYWORD2);
        field("LinkType", &EngineRecord::LinkType);
        // Numeric fields are turned into text so a row can compare them; for example, PerPage=-7
        // reads as "-7".
        m[QStringLiteral("Start")] = [](const clsEngine& e, int i) {
            return QString::number(e.Record(i).Start);
        };
        m[QStringLiteral("PerPage")] = [](const clsEngine& e, int i) {
            return QString::number(e.Record(i).PerPage);
        };
        return m;
    }();
    return map;
}

// Evaluates one check of a table row: "count", "names", "index|Name", "url|Name|keyword",
// "post|i|keyword", "log", or "<accessor>|i". A trapped error reads "error <number>".
QString probe(const clsEngine& engine, const QString& expr, const TestEnv& env)
{
    // Splitting "url|Alpha|red shoes" gives ["url", "Alpha", "red shoes"]. Parts are not trimmed,
    // so "url|Alpha|seo " keeps the trailing blank, and p.value returns an empty string for a part
    // that is absent.
    const QStringList p = expr.split(u'|');
    // Only VbError is caught, so an index outside the table reads as "error 9" in the expected
    // text, while any other exception leaves the test.
    try {
        if (p[0] == QLatin1String("count"))
            return QString::number(engine.GetEngineCount());
        if (p[0] == QLatin1String("index"))
            return QString::number(engine.GetEngineIndex(p.value(1)));
        if (p[0] == QLatin1String("url"))
            return engine.GetURL(p.value(1), p.value(2));
        if (p[0] == QLatin1String("post"))
            return engine.GetPostString(p.value(1).toInt(), p.value(2));
        // Trimming drops the trailing newline, so a row can match a single log line exactly.
        if (p[0] == QLatin1String("log"))
            return env.log().trimmed();
        // Any other first part is an accessor name followed by an index; an index that is not a
        // number becomes 0 through toInt.
        const auto it = accessors().find(p[0]);
        if (it == accessors().end())
            return QStringLiteral("unknown check ") + p[0];
        return it->second(engine, p.value(1).toInt());
    } catch (const platform::VbError& e) {
        return QStringLiteral("error %1").arg(e.number());
    }
}

QString section(const QString& name, const QStringList& lines)
{
    // For example, section("A", {"x=1", "y=2"}) gives "[A]\nx=1\ny=2\n".
    return QStringLiteral("[%1]\n%2\n").arg(name, lines.join(u'\n'));
}

// Europe: Alpha (GET), Beta (POST); Asia: Gamma (GET). extra is appended as it stands.
QString baseFile(const QString& extra = QString())
{
    // Market and engine keys run from 1 with no gaps, so the load yields Europe|Alpha,
    // Europe|Beta, Asia|Gamma as indexes 1 to 3. Rows expect Beta's POST address without its
    // QueryKeyword2 and its body with "en us" encoded.
    return QStringLiteral("[Markets]\n1=Europe\n2=Asia\n[Europe]\n1=Alpha\n2=Beta\n[Asia]\n1=Gamma\n") +
           section(QStringLiteral("Alpha"), {"EngineKey=alpha.test/ad", "EngineURL=http://alpha.test",
                                             "QueryKeyword1=/find?q=", "QueryKeyword2=&n=10",
                                             "SubmitMethod=GET", "Start=1", "PerPage=10"}) +
           section(QStringLiteral("Beta"),
                   {"EngineURL=http://beta.test", "QueryKeyword1=/post", "QueryKeyword2=&ignored=1",
                    "PostString=q=[KEYWORD]&lang=en us", "SubmitMethod=POST"}) +
           section(QStringLiteral("Gamma"), {"EngineURL=http://gamma.test", "QueryKeyword1=/s?q="}) + extra;
}

// One market "M" listing the given engines; each engine gets a small GET section
// followed by its extra lines.
QString oneMarket(const QStringList& engines, const QStringList& extra = {})
{
    QString text = QStringLiteral("[Markets]\n1=M\n[M]\n");
    for (int i = 0; i < engines.size(); ++i)
        text += QStringLiteral("%1=%2\n").arg(i + 1).arg(engines[i]);
    for (const QString& e : engines)
        text += section(e, QStringList{QStringLiteral("EngineURL=http://%1.test").arg(e.toLower()),
                                       QStringLiteral("QueryKeyword1=/?q=")} +
                               extra);
    return text;
}

// This is a marker, not file text: put() removes the engine file instead of writing this string.
const QString Missing = QStringLiteral("<missing>");

} // namespace

class TestEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void engineFiles_data();
    void engineFiles();
    void gettersReturnTheirOwnField_data();
    void gettersReturnTheirOwnField();
    void installedDefaultFile();
    void testEngineTemplate();
};

void TestEngine::engineFiles_data()
{
    QTest::addColumn<QString>("file");         // the engine file; Missing for none
    QTest::addColumn<QStringList>("switches"); // on/off values "Engine=value"
    QTest::addColumn<QString>("reload");       // a second file loaded after the first; "" none
    QTest::addColumn<bool>("result");          // of the last load
    QTest::addColumn<QStringList>("names");    // GetEngineNameCol; empty: none at all
    QTest::addColumn<int>("messages");         // "corrupted or missing" boxes over both loads
    QTest::addColumn<QStringList>("checks");   // "probe => expected"

    // This is the expected name list for baseFile when nothing is switched off.
    const QStringList all{"Europe|Alpha", "Europe|Beta", "Asia|Gamma"};

    // Indexes are 1-based in load order, so Gamma, read last, is 3.
    QTest::newRow("markets and engines in key order")
        << baseFile() << QStringList() << QString() << true << all << 0
        << QStringList{"count => 3",
                       "index|Gamma => 3",
                       "Market|3 => Asia",
                       "GetEnginName|2 => Beta",
                       "GetEngineURL|3 => http://gamma.test",
                       "GetEngineKey|1 => alpha.test/ad"};
    // Without [Markets] the load still returns true, but the table is empty: GetEngineNameCol
    // holds no value, an index lookup gives 0, GetURL gives an empty string, and a getter at index
    // 1 raises error 9.
    QTest::newRow("no Markets section")
        << section("Alpha", {"EngineURL=http://alpha.test"}) << QStringList() << QString() << true
        << QStringList() << 0
        << QStringList{"count => 0", "index|Alpha => 0", "url|Alpha|x => ", "GetEngineURL|1 => error 9"};
    // Market key 2 now names [Empty], which has no key 1, so its "2=Alpha" is never read; reading
    // continues with market key 3, Asia.
    QTest::newRow("market section without key 1: next market read")
        << baseFile().replace("2=Asia", "2=Empty\n3=Asia") + "[Empty]\n2=Alpha\n"
        << QStringList() << QString() << true << all << 0 << QStringList{"count => 3"};
    // Market key 1 names Nowhere, which has no section, yet keys 2 (Asia) and 3 (Europe) still
    // load in key order, so Asia's Gamma comes first.
    QTest::newRow("market without any section")
        << baseFile().replace("1=Europe", "1=Nowhere\n3=Europe") << QStringList() << QString() << true
        << QStringList{"Asia|Gamma", "Europe|Alpha", "Europe|Beta"} << 0 << QStringList{"Market|1 => Asia"};
    // The third engine name is empty, so reading of M stops there and Delta at key 4 never enters
    // the table.
    QTest::newRow("gap at engine key 3 skips later keys")
        << oneMarket({"Alpha", "Beta", "", "Delta"}) << QStringList() << QString() << true
        << QStringList{"M|Alpha", "M|Beta"} << 0 << QStringList{"index|Delta => 0"};
    // Without a market key 2, Asia under key 3 is never reached, so Gamma is absent.
    QTest::newRow("gap at market key 2 ends the markets")
        << baseFile().replace("2=Asia", "3=Asia") << QStringList() << QString() << true
        << QStringList{"Europe|Alpha", "Europe|Beta"} << 0 << QStringList();
    // Alpha=0 removes Alpha completely, so Beta becomes index 1 and no address is built for Alpha.
    QTest::newRow("switched off with 0: next engine takes its index")
        << baseFile() << QStringList{"Alpha=0"} << QString() << true
        << QStringList{"Europe|Beta", "Asia|Gamma"} << 0
        << QStringList{"index|Alpha => 0", "index|Beta => 1", "url|Alpha|x => "};
    // Gamma has no registry value at all and stays on, like the engines switched on with 1 and
    // True.
    QTest::newRow("switched on with 1, True or no value")
        << baseFile() << QStringList{"Alpha=1", "Beta=True"} << QString() << true << all << 0
        << QStringList{"count => 3"};
    // Beta is kept, and the failed conversion leaves exactly this line in the log.
    QTest::newRow("on/off value that is no Boolean counts as on")
        << baseFile() << QStringList{"Beta=maybe"} << QString() << true << all << 0
        << QStringList{"log => modCommon_IsEngineSelected error:  Type mismatch (Beta)"};
    // An engine listed in two markets appears twice, and both entries read the same [Alpha]
    // section. index|Alpha returns the first entry, 1.
    QTest::newRow("same engine in two markets")
        << baseFile().replace("[Asia]\n1=Gamma", "[Asia]\n1=Alpha\n2=Gamma") << QStringList() << QString()
        << true << QStringList{"Europe|Alpha", "Europe|Beta", "Asia|Alpha", "Asia|Gamma"} << 0
        << QStringList{"index|Alpha => 1", "Market|3 => Asia", "GetEngineURL|3 => http://alpha.test",
                       "url|Alpha|x => http://alpha.test/find?q=x&n=10"};
    // A listed name with no section still gets an entry: its strings are empty, its numbers are 0,
    // and its address is just the keyword.
    QTest::newRow("listed engine without a section")
        << baseFile().replace("1=Gamma", "1=Ghost") << QStringList() << QString() << true
        << QStringList{"Europe|Alpha", "Europe|Beta", "Asia|Ghost"} << 0
        << QStringList{"GetEngineURL|3 => ", "GetEnginName|3 => Ghost", "Start|3 => 0", "PerPage|3 => 0",
                       "url|Ghost|x => x"};

    // "Start" and "PerPage": the leading number, rounded halves to even, 16 bits.
    const QList<std::pair<QString, QString>> numbers{
        {"abc", "0"},         {"12abc", "12"},    {"\" 7\"", "7"}, {"2.5", "2"},   {"3.5", "4"},
        {"-32768", "-32768"}, {"32767", "32767"}, {"", "0"},       {"1e3", "1000"}};
    // Each pair is written to both Start and PerPage and must read back the same from both; for
    // example, "12abc" gives 12, "1e3" gives 1000, and "" gives 0.
    for (const auto& [text, value] : numbers) {
        QTest::addRow("Start %s", qPrintable(text))
            << oneMarket({"Alpha"}, {"Start=" + text, "PerPage=" + text}) << QStringList() << QString()
            << true << QStringList{"M|Alpha"} << 0
            << QStringList{"Start|1 => " + value, "PerPage|1 => " + value};
    }
    // 70000 does not fit in 16 bits, so the load returns false, shows one message and keeps no
    // table: the count is 0 and index 1 raises error 9.
    QTest::newRow("Start 70000 ends the load")
        << oneMarket({"Alpha", "Beta"}, {"Start=70000"}) << QStringList() << QString() << false
        << QStringList() << 1 << QStringList{"count => 0", "GetEngineURL|1 => error 9"};
    // -32769 is one below the 16-bit range, so it fails the same way.
    QTest::newRow("PerPage -32769 ends the load")
        << oneMarket({"Alpha"}, {"PerPage=-32769"}) << QStringList() << QString() << false << QStringList()
        << 1 << QStringList{"count => 0"};
    // A missing file fails the load with one message and leaves the table empty.
    QTest::newRow("missing file") << Missing << QStringList() << QString() << false << QStringList() << 1
                                  << QStringList{"count => 0"};

    // Reloads: the table is replaced only by a load that succeeds with engines.
    QTest::newRow("reload replaces a longer table")
        << baseFile() << QStringList() << oneMarket({"Delta"}) << true << QStringList{"M|Delta"} << 0
        << QStringList{"count => 1", "index|Alpha => 0", "GetEngineURL|2 => error 9"};
    // A Markets section holding only a comment yields no engines; the load returns true and the
    // earlier table stays.
    QTest::newRow("reload without engines keeps the table")
        << baseFile() << QStringList() << section("Markets", {"; none"}) << true << all << 0
        << QStringList{"count => 3"};
    // The new file has already given Alpha a new address and Start before Beta's PerPage fails.
    // The probes show that Alpha keeps its old address, Start and market.
    QTest::newRow("failed reload keeps the old table whole")
        << baseFile() << QStringList()
        << "[Markets]\n1=New\n[New]\n1=Alpha\n2=Beta\n[Alpha]\nEngineURL=http://new.test\nStart=5\n"
           "[Beta]\nPerPage=99999\n"
        << false << all << 1
        << QStringList{"count => 3", "GetEngineURL|1 => http://alpha.test", "Start|1 => 1",
                       "Market|1 => Europe", "GetEnginName|2 => Beta"};
    // A missing file on reload returns false and shows one message, but the loaded table stays.
    QTest::newRow("reload of a missing file keeps the table")
        << baseFile() << QStringList() << Missing << false << all << 1 << QStringList{"count => 3"};

    // Query addresses and bodies.
    QTest::newRow("GET and POST queries")
        << baseFile(section("Post lower", {"EngineURL=http://lower.test", "QueryKeyword1=/p?q=",
                                           "SubmitMethod=post", "PostString=k=[keyword]&q=[KEYWORD]"}))
               .replace("1=Gamma", "1=Gamma\n2=Post lower")
        << QStringList() << QString() << true << all + QStringList{"Asia|Post lower"} << 0
        << QStringList{
               "url|Alpha|red shoes => http://alpha.test/find?q=red+shoes&n=10",
               "url|Beta|red shoes => http://beta.test/post",
               "GetSubmitMethod|2 => POST",
               "post|2|red shoes => q=red%20shoes&lang=en%20us",
               // "post" in lower case is GET for the address; the placeholder must be exact.
               "url|Post lower|x => http://lower.test/p?q=x",
               "GetSubmitMethod|4 => post",
               "post|4|red shoes => k=[keyword]&q=red%20shoes",
               "post|1|x => ",
               "index|alpha => 0",
               "url|alpha|x => ",
               "url| Alpha|x => ",
           };
    // Reserved characters are percent-encoded and é becomes its UTF-8 bytes %C3%A9. "-_.*" stay as
    // they are but "~" becomes %7E. A trailing blank becomes "+". A keyword that is itself
    // "[KEYWORD]" is encoded, not substituted again.
    QTest::newRow("keywords are form-encoded")
        << baseFile() << QStringList() << QString() << true << all << 0
        << QStringList{
               "url|Alpha|c++ => http://alpha.test/find?q=c%2B%2B&n=10",
               "post|2|c++ => q=c%2B%2B&lang=en%20us",
               "url|Alpha|AT&T => http://alpha.test/find?q=AT%26T&n=10",
               "post|2|a&b=c => q=a%26b%3Dc&lang=en%20us",
               "url|Alpha|caf\u00e9 au lait => http://alpha.test/find?q=caf%C3%A9+au+lait&n=10",
               "url|Alpha|50% off#1 => http://alpha.test/find?q=50%25+off%231&n=10",
               "post|2|[KEYWORD] => q=%5BKEYWORD%5D&lang=en%20us",
               "url|Alpha|seo  => http://alpha.test/find?q=seo+&n=10",
               "url|Alpha|a-b_c.d*e~ => http://alpha.test/find?q=a-b_c.d*e%7E&n=10",
           };
    // Indexes 0, 4 and -1 lie outside the three entries and raise error 9, for the POST body too.
    // GetNextPage1 at a valid index is simply empty, because baseFile sets no NextPage keys.
    QTest::newRow("index outside the table")
        << baseFile() << QStringList() << QString() << true << all << 0
        << QStringList{"GetEngineURL|0 => error 9", "GetEngineKey|4 => error 9", "post|0|x => error 9",
                       "GetSubmitMethod|-1 => error 9", "GetNextPage1|3 => "};
}

void TestEngine::engineFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, switches);
    QFETCH(QString, reload);
    QFETCH(bool, result);
    QFETCH(QStringList, names);
    QFETCH(int, messages);
    QFETCH(QStringList, checks);

    TestEnv env;
    // Installed before any load, so every close caused by a corruption message is counted for this
    // row.
    auto splash = std::make_shared<RecordingSplash>();
    platform::ui::setSplash(splash);
    // The key is created even when a row has no switches. Each switch is split at its first "=",
    // so "Beta=True" sets value "True" under name "Beta".
    RegistryAPI::CreateRegistryKey(RegistryAPI::HKEY_CURRENT_USER, modStartUp::EngineKeyPath);
    for (const QString& s : switches) {
        RegistryAPI::SetRegistryValue(RegistryAPI::HKEY_CURRENT_USER, modStartUp::EngineKeyPath,
                                      s.section(u'=', 0, 0), RegistryAPI::REG_SZ, s.section(u'=', 1));
    }
    // Clearing the INI cache after each write makes the next load read the new text; without it,
    // the second load of a reload row could see the first file's values.
    auto put = [](const QString& text) {
        QFile::remove(modStartUp::EngineDataFile);
        if (text != Missing)
            TestEnv::writeFile(modStartUp::EngineDataFile, text.toUtf8());
        platform::IniFile::clearCache();
    };

    clsEngine engine;
    put(file);
    bool loaded = engine.loadEngineData();
    // A reload row only means something when the first file loaded, so a failed first load stops
    // the row here.
    if (!reload.isEmpty()) {
        QVERIFY2(loaded, "the first file of a reload row must load");
        put(reload);
        loaded = engine.loadEngineData();
    }
    QCOMPARE(loaded, result);

    const auto col = engine.GetEngineNameCol();
    // An empty expected list means no collection at all, not an empty one; otherwise the items
    // read "Market|Engine" in load order.
    if (names.isEmpty()) {
        QVERIFY(!col.has_value());
    } else {
        QVERIFY(col.has_value());
        QCOMPARE(col->items(), names);
    }
    QCOMPARE(engine.GetEngineCount(), int(names.size()));

    // Counted over both loads. Each message must be the corrupt-file box, in Information style and
    // titled "Error", and each one closes the splash once.
    QCOMPARE(env.messages().shown.size(), messages);
    for (const auto& m : env.messages().shown) {
        QCOMPARE(m.text, clsEngine::CorruptFileMessage);
        QCOMPARE(m.style, platform::mb::Information);
        QCOMPARE(m.title, QStringLiteral("Error"));
    }
    QCOMPARE(splash->closes, messages);

    for (const QString& check : checks) {
        // Split at the first " => ", so an expected value may be empty, as in "url|Alpha|x => ".
        const QString expr = check.section(QStringLiteral(" => "), 0, 0);
        const QString expected = check.section(QStringLiteral(" => "), 1);
        QCOMPARE(probe(engine, expr, env), expected);
    }
}

void TestEngine::gettersReturnTheirOwnField_data()
{
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("expected");
    // Each accessor is paired with the INI key it should read, spelled exactly as in the file (for
    // example "Sectionstart"). Because every key carries its own value "v-<key>", a getter that
    // read a neighbouring key would fail its row.
    const QList<std::pair<const char*, const char*>> rows{
        {"GetEngineKey", "EngineKey"},
        {"GetEngineURL", "EngineURL"},
        {"GetLoginURL", "LoginURL"},
        {"QueryKeyword1", "QueryKeyword1"},
        {"QueryKeyword2", "QueryKeyword2"},
        {"PostString", "PostString"},
        {"GetSubmitMethod", "SubmitMethod"},
        {"GetResultStartString", "ResultStartString"},
        {"GetResultEndString", "ResultEndString"},
        {"GetSectionStart", "Sectionstart"},
        {"GetSectionEnd", "SectionEnd"},
        {"NoFoundString", "NoFoundString"},
        {"FilterKeyword1", "FilterKeyword1"},
        {"FilterKeyword2", "FilterKeyword2"},
        {"HREF_KEYWORD1", "HREF_KEYWORD1"},
        {"HREF_KEYWORD2", "HREF_KEYWORD2"},
        {"GetNextPage1", "NextPage1"},
        {"GetNextPage2", "NextPage2"},
        {"GetNextPage3", "NextPage3"},
        {"GetNextPage4", "NextPage4"},
        {"LinkType", "LinkType"},
        {"GetBeginTitle", "beginTitle"},
        {"GetEndTitle", "endTitle"},
        {"GetBeginURL", "beginURL"},
        {"GetEndURL", "endURL"},
        {"GetbeginMatches", "beginMatches"},
        {"GetendMatches", "endMatches"},
        {"GetQuerySuggest1", "QuerySuggest1"},
        {"GetQuerySuggest2", "QuerySuggest2"},
        {"GetSuggestStartString", "SuggestStartString"},
        {"GetSuggestEndString", "SuggestEndString"},
        {"GetSuggestSectionStart", "SuggestSectionStart"},
        {"GetSuggestSectionEnd", "SuggestSectionEnd"},
        {"GetBeginCountSection", "beginCountSection"},
        {"GetEndCountSection", "endCountSection"},
        {"GetBegineKeywordSection", "begineKeywordSection"},
        {"GetEndKeywordSection", "endKeywordSection"},
    };
    for (const auto& [accessor, key] : rows)
        QTest::newRow(accessor) << QString::fromLatin1(accessor) << QStringLiteral("v-%1").arg(key);
    // Values lose their surrounding blanks; no key fills DTCURL.
    QTest::newRow("GetEnginName") << "GetEnginName"
                                  << "Every Key";
    QTest::newRow("GetDTCURL") << "GetDTCURL" << QString();
    QTest::newRow("Market") << "Market"
                            << "All";
    QTest::newRow("Start") << "Start"
                           << "42";
    QTest::newRow("PerPage") << "PerPage"
                             << "-7";
}

void TestEngine::gettersReturnTheirOwnField()
{
    QFETCH(QString, accessor);
    QFETCH(QString, expected);
    TestEnv env;
    QStringList lines;
    // Each line looks like EngineKey=  "  v-EngineKey"  . The expected "v-EngineKey" shows that
    // the outer blanks, the quotes and the blanks inside the quotes are all dropped. DTCURL is
    // written too, but GetDTCURL is expected to stay empty.
    for (const char* key : {"EngineKey",
                            "EngineURL",
                            "LoginURL",
                            "QueryKeyword1",
                            "QueryKeyword2",
                            "PostString",
                            "SubmitMethod",
                            "ResultStartString",
                            "ResultEndString",
                            "Sectionstart",
                            "SectionEnd",
                            "NoFoundString",
                            "FilterKeyword1",
                            "FilterKeyword2",
                            "HREF_KEYWORD1",
                            "HREF_KEYWORD2",
                            "NextPage1",
                            "NextPage2",
                            "NextPage3",
                            "NextPage4",
                            "LinkType",
                            "beginTitle",
                            "endTitle",
                            "beginURL",
                            "endURL",
                            "beginMatches",
                            "endMatches",
                            "QuerySuggest1",
                            "QuerySuggest2",
                            "SuggestStartString",
                            "SuggestEndString",
                            "SuggestSectionStart",
                            "SuggestSectionEnd",
                            "beginCountSection",
                            "endCountSection",
                            "begineKeywordSection",
                            "endKeywordSection",
                            "DTCURL"})
        lines << QStringLiteral("%1=  \"  v-%1\"  ").arg(QLatin1String(key));
    lines << "Start=42"
          << "PerPage=-7";
    // One market "All" with one engine whose name contains a blank, so GetEnginName must return
    // "Every Key" whole.
    TestEnv::writeFile(modStartUp::EngineDataFile,
                       ("[Markets]\n1=All\n[All]\n1=Every Key\n" + section("Every Key", lines)).toUtf8());
    clsEngine engine;
    QVERIFY(engine.loadEngineData());
    QCOMPARE(engine.GetEngineCount(), 1);
    QCOMPARE(accessors().at(accessor)(engine, 1), expected);
}

void TestEngine::installedDefaultFile()
{
    TestEnv env;
    // The installed default file must load without any message or log line and hold at least four
    // engines.
    QVERIFY(modStartUp::InstallEngineDataFile());
    clsEngine engine;
    QVERIFY(engine.loadEngineData());
    QCOMPARE(env.messages().shown.size(), 0);
    QCOMPARE(env.log(), QString());
    QVERIFY(engine.GetEngineCount() >= 4);

    bool sawPost = false;
    for (int i = 1; i <= engine.GetEngineCount(); ++i) {
        const QString name = engine.GetEnginName(i);
        const EngineRecord& r = engine.Record(i);
        const QUrl home(r.EngineURL);
        QVERIFY2(home.scheme() == QLatin1String("https") && !home.host().isEmpty(), qPrintable(name));
        // The main window refuses a home page whose first "." or "://" comes too early.
        QVERIFY2(r.EngineURL.indexOf(u'.') + 1 >= 9 && r.EngineURL.indexOf(QLatin1String("://")) + 1 >= 4,
                 qPrintable(name));
        for (const QString& marker : {r.EngineKey, r.ResultStartString, r.SectionStart, r.SectionEnd,
                                      r.beginTitle, r.endTitle, r.beginURL, r.endURL})
            QVERIFY2(!marker.isEmpty(), qPrintable(name));

        // Each address must pass strict URL parsing. POST engines must put the keyword in the body
        // with %20, GET engines in the address with "+"; at least one POST engine must exist.
        const QString url = engine.GetURL(name, QStringLiteral("red shoes"));
        QVERIFY2(QUrl(url, QUrl::StrictMode).isValid(), qPrintable(url));
        if (r.SubmitMethod == QLatin1String("POST")) {
            sawPost = true;
            QVERIFY2(
                engine.GetPostString(i, QStringLiteral("red shoes")).contains(QLatin1String("q=red%20shoes")),
                qPrintable(name));
        } else {
            QVERIFY2(url.contains(QLatin1String("red+shoes")), qPrintable(url));
        }
    }
    QVERIFY(sawPost);

    // Every keyword-builder entry names a section with a suggestion service.
    const QString file = modStartUp::EngineDataFile;
    int builders = 0;
    // Builder names are read from key 1 upward until the first empty one. Each name must point to
    // a section with an https suggestion address and all six suggestion markers, and at least one
    // builder must exist.
    for (int i = 1;; ++i) {
        const QString name = modCommon::ReadIni(file, QStringLiteral("KeywordBuilder"), QString::number(i));
        if (name.isEmpty())
            break;
        ++builders;
        QVERIFY2(modCommon::ReadIni(file, name, QStringLiteral("QuerySuggest1")).startsWith("https://"),
                 qPrintable(name));
        for (const char* key : {"SuggestSectionStart", "SuggestSectionEnd", "beginCountSection",
                                "endCountSection", "begineKeywordSection", "endKeywordSection"})
            QVERIFY2(!modCommon::ReadIni(file, name, QLatin1String(key)).isEmpty(), key);
    }
    QVERIFY(builders > 0);
}

void TestEngine::testEngineTemplate()
{
    TestEnv env;
    // The file is written at the engine data path with the port filled in, so no "@PORT@"
    // placeholder remains.
    const QString path = testsupport::writeTestEngineFile(45678);
    QCOMPARE(path, modStartUp::EngineDataFile);
    QVERIFY(!TestEnv::readFile(path).contains("@PORT@"));

    clsEngine engine;
    QVERIFY(engine.loadEngineData());
    namespace te = testsupport::engines;
    // The Shared engine is listed under two markets and so appears twice, in load order.
    QCOMPARE(engine.GetEngineNameCol()->items(),
             (QStringList{"Local|" + te::Get, "Local|" + te::Post, "Local|" + te::Shared,
                          "Local Two|" + te::Shared}));
    QCOMPARE(engine.GetURL(te::Get, QStringLiteral("red shoes")),
             QStringLiteral("http://127.0.0.1:45678/get/search?q=red+shoes&lang=en"));
    // The POST engine's address carries no query; its keyword travels only in the body, encoded
    // with %20.
    QCOMPARE(engine.GetURL(te::Post, QStringLiteral("red shoes")),
             QStringLiteral("http://127.0.0.1:45678/post/search"));
    QCOMPARE(engine.GetPostString(engine.GetEngineIndex(te::Post), QStringLiteral("red shoes")),
             QStringLiteral("q=red%20shoes&lang=en%20us"));
    for (int i = 1; i <= engine.GetEngineCount(); ++i) {
        const EngineRecord& r = engine.Record(i);
        // Unlike the default file, every test engine must also fill the end, matches and first
        // three next-page markers.
        for (const QString& marker : {r.EngineKey, r.ResultStartString, r.ResultEndString, r.SectionStart,
                                      r.SectionEnd, r.beginTitle, r.endTitle, r.beginURL, r.endURL,
                                      r.beginMatches, r.endMatches, r.NextPage1, r.NextPage2, r.NextPage3})
            QVERIFY2(!marker.isEmpty(), qPrintable(r.EngineName));
    }
    QCOMPARE(modCommon::ReadIni(path, QStringLiteral("KeywordBuilder"), QStringLiteral("1")), te::Suggest);
    QCOMPARE(modCommon::ReadIni(path, te::Suggest, QStringLiteral("QuerySuggest1")),
             QStringLiteral("http://127.0.0.1:45678/suggest?q="));
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_clsEngine.moc"
