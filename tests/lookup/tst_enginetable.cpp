/*
 * Tests how EngineTable reads the engine data INI file: which markets and engines it lists and in
 * what order, how registry switches hide engines, how Start and PerPage become numbers, what a
 * failed or empty load shows and keeps, and how query addresses and POST bodies encode keywords.
 * Rows build small files with baseFile and oneMarket. engineFiles writes each file to
 * startup::engineDataFile, clears the IniFile cache, loads it, and then runs the row's "probe =>
 * expected" checks through probe(). probe() reaches Engine fields by name through accessors().
 * Further tests check that each field reads its own key, check the installed file, and check the
 * test engine template.
 */
#include "foundation/IniValues.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "lookup/EngineTable.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QUrl>
#include <functional>
#include <map>

using testsupport::TestEnv;

namespace {

// Counts close() calls, so tests can require one splash close for each error message shown.
class RecordingSplash : public platform::SplashService
{
public:
    void show() override {}
    void close() override { ++closes; }
    int closes = 0;
};

using Accessor = std::function<QString(const EngineTable&, int)>;

// Every field of an engine by its name, for table rows.
const std::map<QString, Accessor>& accessors()
{
    // Built once, on the first call. Rows and fieldsReadTheirOwnKey look fields up by these exact
    // names.
    static const std::map<QString, Accessor> map = [] {
        std::map<QString, Accessor> m;
        // Registers a getter through a pointer to a QString member of Engine. start and perPage
        // are numbers and get their own getters below, which use QString::number.
        auto field = [&](const char* name, QString Engine::*f) {
            m[QLatin1String(name)] = [f](const EngineTable& e, int i) { return e.engine(i).*f; };
        };
        field("engineUrl", &Engine::engineUrl);
        field("loginUrl", &Engine::loginUrl);
        field("dtcUrl", &Engine::dtcUrl);
        field("name", &Engine::name);
        field("key", &Engine::key);
        field("resultStartString", &Engine::resultStartString);
        field("resultEndString", &Engine::resultEndString);
        field("beginTitle", &Engine::beginTitle);
        field("endTitle", &Engine::endTitle);
        field("beginUrl", &Engine::beginUrl);
        field("endUrl", &Engine::endUrl);
        field("beginMatches", &Engine::beginMatches);
        field("endMatches", &Engine::endMatches);
        field("querySuggest1", &Engine::querySuggest1);
        field("querySuggest2", &Engine::querySuggest2);
        field("suggestStartString", &Engine::suggestStartString);
        field("suggestEndString", &Engine::suggestEndString);
        field("suggestSectionStart", &Engine::suggestSectionStart);
        field("suggestSectionEnd", &Engine::suggestSectionEnd);
        field("beginCountSection", &Engine::beginCountSection);
        field("endCountSection", &Engine::endCountSection);
        field("beginKeywordSection", &Engine::beginKeywordSection);
        field("endKeywordSection", &Engine::endKeywordSection);
        field("sectionStart", &Engine::sectionStart);
        field("sectionEnd", &Engine::sectionEnd);
        field("nextPage1", &Engine::nextPage1);
        field("nextPage2", &Engine::nextPage2);
        field("nextPage3", &Engine::nextPage3);
        field("nextPage4", &Engine::nextPage4);
        field("submitMethod", &Engine::submitMethod);
        field("market", &Engine::market);
        field("queryKeyword1", &Engine::queryKeyword1);
        field("queryKeyword2", &Engine::queryKeyword2);
        field("postString", &Engine::postString);
        field("noFoundString", &Engine::noFoundString);
        field("filterKeyword1", &Engine::filterKeyword1);
        field("filterKeyword2", &Engine::filterKeyword2);
        field("hrefKeyword1", &Engine::hrefKeyword1);
        field("hrefKeyword2", &Engine::hrefKeyword2);
        field("linkType", &Engine::linkType);
        m[QStringLiteral("start")] = [](const EngineTable& e, int i) {
            return QString::number(e.engine(i).start);
        };
        m[QStringLiteral("perPage")] = [](const EngineTable& e, int i) {
            return QString::number(e.engine(i).perPage);
        };
        return m;
    }();
    return map;
}

// Evaluates one check of a table row: "count", "names", "index|Name", "url|Name|keyword",
// "post|i|keyword", "log", or "<accessor>|i". A trapped error reads "error <number>".
QString probe(const EngineTable& table, const QString& expr, const TestEnv& env)
{
    // p.value gives "" for a missing part, and toInt turns a non-number into 0. So "engineUrl"
    // with no index probes index 0 and reads "error 9".
    const QStringList p = expr.split(u'|');
    // Any AppError raised while probing becomes "error <number>". Rows expect "error 9" for an
    // index outside the table.
    try {
        if (p[0] == QLatin1String("count"))
            return QString::number(table.count());
        if (p[0] == QLatin1String("index"))
            return QString::number(table.indexOf(p.value(1)));
        if (p[0] == QLatin1String("url"))
            return table.queryUrl(p.value(1), p.value(2));
        if (p[0] == QLatin1String("post"))
            return table.postBody(p.value(1).toInt(), p.value(2));
        // Trimmed, so expectations can leave out the log's trailing line break.
        if (p[0] == QLatin1String("log"))
            return env.log().trimmed();
        const auto it = accessors().find(p[0]);
        if (it == accessors().end())
            return QStringLiteral("unknown check ") + p[0];
        return it->second(table, p.value(1).toInt());
    } catch (const platform::AppError& e) {
        return QStringLiteral("error %1").arg(e.number());
    }
}

// For example, section("A", {"x=1", "y=2"}) gives "[A]\nx=1\ny=2\n".
QString section(const QString& name, const QStringList& lines)
{
    return QStringLiteral("[%1]\n%2\n").arg(name, lines.join(u'\n'));
}

// Europe: Alpha (GET), Beta (POST); Asia: Gamma (GET). extra is appended as it stands.
QString baseFile(const QString& extra = QString())
{
    // Alpha is the only engine with a key, Start and PerPage. Beta's QueryKeyword2 does not appear
    // in its address. Rows edit this text with replace, so the substrings "1=Europe", "2=Asia",
    // "1=Gamma" and "[Asia]\n1=Gamma" must stay as written.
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

// put() removes the data file and writes nothing for this value, so load finds no file.
const QString Missing = QStringLiteral("<missing>");

} // namespace

class TestEngineTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void engineFiles_data();
    void engineFiles();
    void fileWithoutEngines_data();
    void fileWithoutEngines();
    void fieldsReadTheirOwnKey_data();
    void fieldsReadTheirOwnKey();
    void installedDefaultFile();
    void testEngineTemplate();
};

void TestEngineTable::engineFiles_data()
{
    QTest::addColumn<QString>("file");         // the engine file; Missing for none
    QTest::addColumn<QStringList>("switches"); // on/off values "Engine=value"
    QTest::addColumn<QString>("reload");       // a second file loaded after the first; "" none
    QTest::addColumn<bool>("result");          // of the last load
    QTest::addColumn<QStringList>("names");    // marketEngineNames; empty: none at all
    QTest::addColumn<int>("messages");         // "corrupted or missing" boxes over both loads
    QTest::addColumn<QStringList>("checks");   // "probe => expected"

    // The full listing: markets in key order, each market's engines in key order, written as
    // "market|engine".
    const QStringList all{"Europe|Alpha", "Europe|Beta", "Asia|Gamma"};

    QTest::newRow("markets and engines in key order")
        << baseFile() << QStringList() << QString() << true << all << 0
        << QStringList{"count => 3",
                       "index|Gamma => 3",
                       "market|3 => Asia",
                       "name|2 => Beta",
                       "engineUrl|3 => http://gamma.test",
                       "key|1 => alpha.test/ad"};
    // A market section without key 1 lists no engines, and reading goes on with the next market
    // key.
    QTest::newRow("market section without key 1: next market read")
        << baseFile().replace("2=Asia", "2=Empty\n3=Asia") + "[Empty]\n2=Alpha\n"
        << QStringList() << QString() << true << all << 0 << QStringList{"count => 3"};
    QTest::newRow("market without any section")
        << baseFile().replace("1=Europe", "1=Nowhere\n3=Europe") << QStringList() << QString() << true
        << QStringList{"Asia|Gamma", "Europe|Alpha", "Europe|Beta"} << 0 << QStringList{"market|1 => Asia"};
    // Engine keys are read upward from 1 until the first empty value, so Delta at key 4 is never
    // listed.
    QTest::newRow("gap at engine key 3 skips later keys")
        << oneMarket({"Alpha", "Beta", "", "Delta"}) << QStringList() << QString() << true
        << QStringList{"M|Alpha", "M|Beta"} << 0 << QStringList{"index|Delta => 0"};
    // Market keys stop at the first one that is absent, so Asia at key 3 is never read.
    QTest::newRow("gap at market key 2 ends the markets")
        << baseFile().replace("2=Asia", "3=Asia") << QStringList() << QString() << true
        << QStringList{"Europe|Alpha", "Europe|Beta"} << 0 << QStringList();
    // A registry value "0" under the engine's name hides it. Later engines move down an index, and
    // Alpha gets an empty query address.
    QTest::newRow("switched off with 0: next engine takes its index")
        << baseFile() << QStringList{"Alpha=0"} << QString() << true
        << QStringList{"Europe|Beta", "Asia|Gamma"} << 0
        << QStringList{"index|Alpha => 0", "index|Beta => 1", "url|Alpha|x => "};
    // The load still succeeds, with no message and no log, unlike fileWithoutEngines, where
    // nothing can be read.
    QTest::newRow("every engine switched off: nothing to tell")
        << baseFile() << QStringList{"Alpha=0", "Beta=0", "Gamma=0"} << QString() << true << QStringList()
        << 0 << QStringList{"count => 0", "log => "};
    QTest::newRow("switched on with 1, True or no value")
        << baseFile() << QStringList{"Alpha=1", "Beta=True"} << QString() << true << all << 0
        << QStringList{"count => 3"};
    // A value that is not Boolean leaves the engine on but writes this line to the log.
    QTest::newRow("on/off value that is no Boolean counts as on")
        << baseFile() << QStringList{"Beta=maybe"} << QString() << true << all << 0
        << QStringList{"log => modCommon_IsEngineSelected error:  Type mismatch (Beta)"};
    // The engine is listed once in each market. indexOf returns the first listing, and both
    // listings carry the same section's fields.
    QTest::newRow("same engine in two markets")
        << baseFile().replace("[Asia]\n1=Gamma", "[Asia]\n1=Alpha\n2=Gamma") << QStringList() << QString()
        << true << QStringList{"Europe|Alpha", "Europe|Beta", "Asia|Alpha", "Asia|Gamma"} << 0
        << QStringList{"index|Alpha => 1", "market|3 => Asia", "engineUrl|3 => http://alpha.test",
                       "url|Alpha|x => http://alpha.test/find?q=x&n=10"};
    // A listed name without a section still gets an entry, with empty fields and zero numbers. Its
    // query address is just the keyword.
    QTest::newRow("listed engine without a section")
        << baseFile().replace("1=Gamma", "1=Ghost") << QStringList() << QString() << true
        << QStringList{"Europe|Alpha", "Europe|Beta", "Asia|Ghost"} << 0
        << QStringList{"engineUrl|3 => ", "name|3 => Ghost", "start|3 => 0", "perPage|3 => 0",
                       "url|Ghost|x => x"};

    // "Start" and "PerPage": the leading number, rounded halves to even, 16 bits.
    const QList<std::pair<QString, QString>> numbers{
        {"abc", "0"},         {"12abc", "12"},    {"\" 7\"", "7"}, {"2.5", "2"},   {"3.5", "4"},
        {"-32768", "-32768"}, {"32767", "32767"}, {"", "0"},       {"1e3", "1000"}};
    // Each text is written as both Start and PerPage. For example "12abc" gives 12, "2.5" gives 2,
    // "3.5" gives 4 and "1e3" gives 1000. The quoted " 7" loses its quotes and its blank and gives
    // 7.
    for (const auto& [text, value] : numbers) {
        QTest::addRow("Start %s", qPrintable(text))
            << oneMarket({"Alpha"}, {"Start=" + text, "PerPage=" + text}) << QStringList() << QString()
            << true << QStringList{"M|Alpha"} << 0
            << QStringList{"start|1 => " + value, "perPage|1 => " + value};
    }
    // 70000 is above the 16-bit maximum of 32767. The load then returns false and keeps no engine,
    // Beta included, and index 1 reads "error 9".
    QTest::newRow("Start 70000 ends the load")
        << oneMarket({"Alpha", "Beta"}, {"Start=70000"}) << QStringList() << QString() << false
        << QStringList() << 1 << QStringList{"count => 0", "engineUrl|1 => error 9"};
    // -32769 is one below the 16-bit minimum of -32768.
    QTest::newRow("PerPage -32769 ends the load")
        << oneMarket({"Alpha"}, {"PerPage=-32769"}) << QStringList() << QString() << false << QStringList()
        << 1 << QStringList{"count => 0"};
    QTest::newRow("missing file") << Missing << QStringList() << QString() << false << QStringList() << 1
                                  << QStringList{"count => 0"};

    // Reloads: the table is replaced only by a load that succeeds with engines.
    QTest::newRow("reload replaces a longer table")
        << baseFile() << QStringList() << oneMarket({"Delta"}) << true << QStringList{"M|Delta"} << 0
        << QStringList{"count => 1", "index|Alpha => 0", "engineUrl|2 => error 9"};
    // Both engines of the second file are switched off. That load succeeds with no engines, so the
    // first table stays.
    QTest::newRow("reload with every engine switched off keeps the table")
        << baseFile() << QStringList{"Off=0", "Out=0"} << oneMarket({"Off", "Out"}) << true << all << 0
        << QStringList{"count => 3"};
    // The second file fails on Beta's PerPage of 99999. The checks show that Alpha's new address
    // and Start=5 never reached the table.
    QTest::newRow("failed reload keeps the old table whole")
        << baseFile() << QStringList()
        << "[Markets]\n1=New\n[New]\n1=Alpha\n2=Beta\n[Alpha]\nEngineURL=http://new.test\nStart=5\n"
           "[Beta]\nPerPage=99999\n"
        << false << all << 1
        << QStringList{"count => 3", "engineUrl|1 => http://alpha.test", "start|1 => 1", "market|1 => Europe",
                       "name|2 => Beta"};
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
               "submitMethod|2 => POST",
               "post|2|red shoes => q=red%20shoes&lang=en%20us",
               // "post" in lower case is GET for the address; the placeholder must be exact.
               "url|Post lower|x => http://lower.test/p?q=x",
               "submitMethod|4 => post",
               "post|4|red shoes => k=[keyword]&q=red%20shoes",
               "post|1|x => ",
               "index|alpha => 0",
               "url|alpha|x => ",
               "url| Alpha|x => ",
           };
    // Spaces become "+" in GET addresses and %20 in POST bodies. "+", "&", "=", "#", "%", "[", "]"
    // and "~" are escaped, while "-", "_", "." and "*" are kept. UTF-8 bytes are written in
    // uppercase hex. A trailing blank survives as "+".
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
    // Indices 0, 4 and -1 all raise error 9. Index 3 is inside the table, so Gamma's unset
    // nextPage1 reads "".
    QTest::newRow("index outside the table")
        << baseFile() << QStringList() << QString() << true << all << 0
        << QStringList{"engineUrl|0 => error 9", "key|4 => error 9", "post|0|x => error 9",
                       "submitMethod|-1 => error 9", "nextPage1|3 => "};
}

void TestEngineTable::engineFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, switches);
    QFETCH(QString, reload);
    QFETCH(bool, result);
    QFETCH(QStringList, names);
    QFETCH(int, messages);
    QFETCH(QStringList, checks);

    TestEnv env;
    // The recording splash is set before any load, so every close is counted.
    auto splash = std::make_shared<RecordingSplash>();
    platform::ui::setSplash(splash);
    Registry::createKey(startup::engineKeyPath);
    for (const QString& s : switches) {
        // Each switch is stored under the engine key path. The name is the text before the first
        // "=", and the value is everything after it.
        Registry::setValue(startup::engineKeyPath, s.section(u'=', 0, 0), s.section(u'=', 1));
    }
    // The IniFile cache is cleared after each write, so the next load reads the new text rather
    // than values cached from the earlier file.
    auto put = [](const QString& text) {
        QFile::remove(startup::engineDataFile);
        if (text != Missing)
            TestEnv::writeFile(startup::engineDataFile, text.toUtf8());
        platform::IniFile::clearCache();
    };

    EngineTable table;
    put(file);
    bool loaded = table.load();
    // A reload row tests what a second load keeps, so its first load must succeed.
    if (!reload.isEmpty()) {
        QVERIFY2(loaded, "the first file of a reload row must load");
        put(reload);
        loaded = table.load();
    }
    QCOMPARE(loaded, result);

    const auto col = table.marketEngineNames();
    // An empty names column means the optional must be empty, not an empty list.
    if (names.isEmpty()) {
        QVERIFY(!col.has_value());
    } else {
        QVERIFY(col.has_value());
        QCOMPARE(*col, names);
    }
    QCOMPARE(table.count(), int(names.size()));

    // Messages are counted over both loads. Each must be the corrupt-file Information box titled
    // "Error", and the splash must close once for each.
    QCOMPARE(env.messages().shown.size(), messages);
    for (const auto& m : env.messages().shown) {
        QCOMPARE(m.text, EngineTable::corruptFileMessage);
        QCOMPARE(m.style, platform::mb::Information);
        QCOMPARE(m.title, QStringLiteral("Error"));
    }
    QCOMPARE(splash->closes, messages);

    for (const QString& check : checks) {
        // The check is split at its first " => ". The expected part may be empty, as in
        // "url|Alpha|x => ".
        const QString expr = check.section(QStringLiteral(" => "), 0, 0);
        const QString expected = check.section(QStringLiteral(" => "), 1);
        QCOMPARE(probe(table, expr, env), expected);
    }
}

void TestEngineTable::fileWithoutEngines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("reload"); // loaded after a good file
    QByteArray random(8192, Qt::Uninitialized);
    // A fixed seed gives the same 8192 bytes on every run.
    QRandomGenerator bytes(37);
    for (char& c : random)
        c = char(bytes.bounded(256));
    QTest::newRow("8 KB of random bytes") << random << false;
    QTest::newRow("8 KB of random bytes after a good file") << random << true;
    QTest::newRow("no Markets section")
        << section("Alpha", {"EngineURL=http://alpha.test"}).toUtf8() << false;
    // This row loads baseFile first and then a Markets section that holds only a comment line.
    QTest::newRow("no market") << section("Markets", {"; none"}).toUtf8() << true;
    QTest::newRow("markets listing no engine")
        << QByteArray("[Markets]\n1=Europe\n2=Asia\n[Europe]\n; none\n[Alpha]\nEngineURL=http://alpha.test\n")
        << false;
}

// A file from which no engine can be read is told and logged, and left as it is; a table
// loaded before stays.
void TestEngineTable::fileWithoutEngines()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, reload);
    TestEnv env;
    auto splash = std::make_shared<RecordingSplash>();
    platform::ui::setSplash(splash);
    EngineTable table;
    // The good file is loaded and the cache cleared before the bad file is written, so the second
    // load reads the bad bytes.
    if (reload) {
        TestEnv::writeFile(startup::engineDataFile, baseFile().toUtf8());
        QVERIFY(table.load());
        platform::IniFile::clearCache();
    }
    TestEnv::writeFile(startup::engineDataFile, file);
    // Unlike an out-of-range Start, a file with no engines still makes load() return true.
    QVERIFY(table.load());
    QCOMPARE(table.count(), reload ? 3 : 0);
    if (!reload) {
        QVERIFY(!table.marketEngineNames().has_value());
        // With no table, indexOf gives 0, the query address is "" and index 1 raises error 9.
        QCOMPARE(probe(table, "index|Alpha", env), QStringLiteral("0"));
        QCOMPARE(probe(table, "url|Alpha|x", env), QString());
        QCOMPARE(probe(table, "engineUrl|1", env), QStringLiteral("error 9"));
    }
    // Exactly one Exclamation box titled "Open File" names the file. The splash closes once, and
    // one log line is written.
    QCOMPARE(env.messages().shown.size(), 1);
    const testsupport::ShownMessage m = env.messages().shown[0];
    QCOMPARE(m.text,
             "No search engine could be read from the engine data file " + startup::engineDataFile +
                 ", so no engines are shown. The file is left as it is. To replace it, choose File > Update "
                 "Engine Data File; or close the program, move that file away and start the program again, "
                 "which copies the installed engine data file in its place.");
    QCOMPARE(m.style, platform::mb::Exclamation);
    QCOMPARE(m.title, QStringLiteral("Open File"));
    QCOMPARE(splash->closes, 1);
    QCOMPARE(env.log().trimmed(),
             "clsEngine_loadEngineData error:  no engine could be read from " + startup::engineDataFile);
    // The file stays byte for byte, and the config directory holds no other file beginning
    // "zoreng4" beside it.
    QCOMPARE(TestEnv::readFile(startup::engineDataFile), file);
    QCOMPARE(QDir(platform::configDir()).entryList({"zoreng4*"}, QDir::Files), QStringList{"zoreng4.dat"});
}

void TestEngineTable::fieldsReadTheirOwnKey_data()
{
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("expected");
    // Each accessor is paired with the INI key it must read. Keys are spelled as the file spells
    // them, for example "Sectionstart", "begineKeywordSection" and "HREF_KEYWORD1", so a misspelt
    // key fails its row.
    const QList<std::pair<const char*, const char*>> rows{
        {"key", "EngineKey"},
        {"engineUrl", "EngineURL"},
        {"loginUrl", "LoginURL"},
        {"queryKeyword1", "QueryKeyword1"},
        {"queryKeyword2", "QueryKeyword2"},
        {"postString", "PostString"},
        {"submitMethod", "SubmitMethod"},
        {"resultStartString", "ResultStartString"},
        {"resultEndString", "ResultEndString"},
        {"sectionStart", "Sectionstart"},
        {"sectionEnd", "SectionEnd"},
        {"noFoundString", "NoFoundString"},
        {"filterKeyword1", "FilterKeyword1"},
        {"filterKeyword2", "FilterKeyword2"},
        {"hrefKeyword1", "HREF_KEYWORD1"},
        {"hrefKeyword2", "HREF_KEYWORD2"},
        {"nextPage1", "NextPage1"},
        {"nextPage2", "NextPage2"},
        {"nextPage3", "NextPage3"},
        {"nextPage4", "NextPage4"},
        {"linkType", "LinkType"},
        {"beginTitle", "beginTitle"},
        {"endTitle", "endTitle"},
        {"beginUrl", "beginURL"},
        {"endUrl", "endURL"},
        {"beginMatches", "beginMatches"},
        {"endMatches", "endMatches"},
        {"querySuggest1", "QuerySuggest1"},
        {"querySuggest2", "QuerySuggest2"},
        {"suggestStartString", "SuggestStartString"},
        {"suggestEndString", "SuggestEndString"},
        {"suggestSectionStart", "SuggestSectionStart"},
        {"suggestSectionEnd", "SuggestSectionEnd"},
        {"beginCountSection", "beginCountSection"},
        {"endCountSection", "endCountSection"},
        {"beginKeywordSection", "begineKeywordSection"},
        {"endKeywordSection", "endKeywordSection"},
    };
    for (const auto& [accessor, key] : rows)
        QTest::newRow(accessor) << QString::fromLatin1(accessor) << QStringLiteral("v-%1").arg(key);
    // Values lose their surrounding blanks; no key fills dtcUrl.
    QTest::newRow("name") << "name"
                          << "Every Key";
    // The section also carries a DTCURL line, yet dtcUrl stays empty.
    QTest::newRow("dtcUrl") << "dtcUrl" << QString();
    QTest::newRow("market") << "market"
                            << "All";
    QTest::newRow("start") << "start"
                           << "42";
    QTest::newRow("perPage") << "perPage"
                             << "-7";
}

void TestEngineTable::fieldsReadTheirOwnKey()
{
    QFETCH(QString, accessor);
    QFETCH(QString, expected);
    TestEnv env;
    QStringList lines;
    // Each key's value is written as `  "  v-<key>"  `. The expected "v-<key>" shows that the
    // quotes are dropped, along with the blanks outside and inside them.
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
    TestEnv::writeFile(startup::engineDataFile,
                       ("[Markets]\n1=All\n[All]\n1=Every Key\n" + section("Every Key", lines)).toUtf8());
    EngineTable table;
    QVERIFY(table.load());
    QCOMPARE(table.count(), 1);
    // at() throws for a name that is not in the map, so rows may only use accessor names.
    QCOMPARE(accessors().at(accessor)(table, 1), expected);
}

// The shipped file must load with no message and no log, and must hold at least four engines. Each
// engine needs an https home page with a host and its page markers, and must build a strictly
// valid query address. At least one engine must use POST.
void TestEngineTable::installedDefaultFile()
{
    TestEnv env;
    QVERIFY(startup::installEngineDataFile());
    EngineTable table;
    QVERIFY(table.load());
    QCOMPARE(env.messages().shown.size(), 0);
    QCOMPARE(env.log(), QString());
    QVERIFY(table.count() >= 4);

    bool sawPost = false;
    for (int i = 1; i <= table.count(); ++i) {
        const QString name = table.engine(i).name;
        const Engine& r = table.engine(i);
        const QUrl home(r.engineUrl);
        QVERIFY2(home.scheme() == QLatin1String("https") && !home.host().isEmpty(), qPrintable(name));
        // The main window refuses a home page whose first "." or "://" comes too early.
        QVERIFY2(r.engineUrl.indexOf(u'.') + 1 >= 9 && r.engineUrl.indexOf(QLatin1String("://")) + 1 >= 4,
                 qPrintable(name));
        for (const QString& marker : {r.key, r.resultStartString, r.sectionStart, r.sectionEnd, r.beginTitle,
                                      r.endTitle, r.beginUrl, r.endUrl})
            QVERIFY2(!marker.isEmpty(), qPrintable(name));

        const QString url = table.queryUrl(name, QStringLiteral("red shoes"));
        QVERIFY2(QUrl(url, QUrl::StrictMode).isValid(), qPrintable(url));
        // A POST engine carries the keyword in its body as %20. A GET engine carries it in its
        // address as "+".
        if (r.submitMethod == QLatin1String("POST")) {
            sawPost = true;
            QVERIFY2(table.postBody(i, QStringLiteral("red shoes")).contains(QLatin1String("q=red%20shoes")),
                     qPrintable(name));
        } else {
            QVERIFY2(url.contains(QLatin1String("red+shoes")), qPrintable(url));
        }
    }
    QVERIFY(sawPost);

    // Every keyword-builder entry names a section with a suggestion service.
    const QString file = startup::engineDataFile;
    int builders = 0;
    // KeywordBuilder keys are read from 1 until the first empty value. Each names a section that
    // needs an https QuerySuggest1 and all six suggestion markers.
    for (int i = 1;; ++i) {
        const QString name = IniValues::read(file, QStringLiteral("KeywordBuilder"), QString::number(i));
        if (name.isEmpty())
            break;
        ++builders;
        QVERIFY2(IniValues::read(file, name, QStringLiteral("QuerySuggest1")).startsWith("https://"),
                 qPrintable(name));
        for (const char* key : {"SuggestSectionStart", "SuggestSectionEnd", "beginCountSection",
                                "endCountSection", "begineKeywordSection", "endKeywordSection"})
            QVERIFY2(!IniValues::read(file, name, QLatin1String(key)).isEmpty(), key);
    }
    // The shipped file must name at least one keyword builder.
    QVERIFY(builders > 0);
}

void TestEngineTable::testEngineTemplate()
{
    TestEnv env;
    // The template is written to the engine data file, with every @PORT@ replaced by the given
    // port.
    const QString path = testsupport::writeTestEngineFile(45678);
    QCOMPARE(path, startup::engineDataFile);
    QVERIFY(!TestEnv::readFile(path).contains("@PORT@"));

    EngineTable table;
    QVERIFY(table.load());
    namespace te = testsupport::engines;
    // Shared is listed once in each of the two markets, so it appears twice.
    QCOMPARE(*table.marketEngineNames(), (QStringList{"Local|" + te::Get, "Local|" + te::Post,
                                                      "Local|" + te::Shared, "Local Two|" + te::Shared}));
    QCOMPARE(table.queryUrl(te::Get, QStringLiteral("red shoes")),
             QStringLiteral("http://127.0.0.1:45678/get/search?q=red+shoes&lang=en"));
    QCOMPARE(table.queryUrl(te::Post, QStringLiteral("red shoes")),
             QStringLiteral("http://127.0.0.1:45678/post/search"));
    // postBody takes a table index, so the POST engine's index is looked up first.
    QCOMPARE(table.postBody(table.indexOf(te::Post), QStringLiteral("red shoes")),
             QStringLiteral("q=red%20shoes&lang=en%20us"));
    for (int i = 1; i <= table.count(); ++i) {
        const Engine& r = table.engine(i);
        // Every template engine sets these markers, nextPage1 to nextPage3 included, but nextPage4
        // is not required.
        for (const QString& marker : {r.key, r.resultStartString, r.resultEndString, r.sectionStart,
                                      r.sectionEnd, r.beginTitle, r.endTitle, r.beginUrl, r.endUrl,
                                      r.beginMatches, r.endMatches, r.nextPage1, r.nextPage2, r.nextPage3})
            QVERIFY2(!marker.isEmpty(), qPrintable(r.name));
    }
    QCOMPARE(IniValues::read(path, QStringLiteral("KeywordBuilder"), QStringLiteral("1")), te::Suggest);
    QCOMPARE(IniValues::read(path, te::Suggest, QStringLiteral("QuerySuggest1")),
             QStringLiteral("http://127.0.0.1:45678/suggest?q="));
}

QTEST_GUILESS_MAIN(TestEngineTable)
#include "tst_enginetable.moc"
