#include "foundation/RegistryAPI.h"
#include "foundation/clsPreference.h"
#include "foundation/modBase64Encode.h"
#include "foundation/modCommon.h"
#include "foundation/modStartUp.h"
#include "foundation/uucode.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/RegistryStore.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using testsupport::TestEnv;

namespace {

// RFC 2045 decoding, to check that what we encode decodes back exactly.
QByteArray decodeQuotedPrintable(const QString& text)
{
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '=') {
            out += in[i];
            continue;
        }
        if (in.mid(i + 1, 2) == "\r\n") {
            i += 2;
            continue;
        }
        out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
        i += 2;
    }
    return out;
}

QString pref(const QString& name)
{
    return platform::RegistryStore::value(modStartUp::PreferenceKeyPath, name)
        .value_or(QStringLiteral("<none>"));
}

} // namespace

class TestCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logTrim_data();
    void logTrim();
    void runHeaderBytes();
    void twoRunsAppend();
    void logRetriesAfterFailedOpen();
    void startUpFailureIsReported();
    void registryDefaults();
    void firstRunAndVersion();
    void emptySavedValueReadsDefault();
    void passwordStoredProtected();
    void badValueDoesNotSpoilOthers();
    void engineSelected_data();
    void engineSelected();
    void iniThroughModCommon();
    void commonTables();
    void emailChecks_data();
    void emailChecks();
    void stripCountSuffix_data();
    void stripCountSuffix();
    void listFiles();
    void shellOpen();
    void base64Vectors_data();
    void base64Vectors();
    void quotedPrintableRoundTrip();
    void quotedPrintableRules();
};

void TestCore::logTrim_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("exactly 32000 stays") << "Error.log" << 32000 << true;
    QTest::newRow("32001 is deleted") << "Error.log" << 32001 << false;
    QTest::newRow("other letter case is the log") << "ERROR.LOG" << 32001 << false;
    QTest::newRow("other letter case, small, is appended to") << "error.Log" << 100 << true;
}

void TestCore::logTrim()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(bool, kept);
    TestEnv env;
    TestEnv::writeFile(env.path(name), QByteArray(size, 'x'));
    QCOMPARE(modStartUp::Main(), 0);
    modCommon::CloseErrorLog();
    const QByteArray bytes = TestEnv::readFile(env.path(name));
    if (kept) {
        QVERIFY(bytes.startsWith(QByteArray(size, 'x')));
        QVERIFY(bytes.mid(size).startsWith("\r\nZenthal Orvanta - Version: "));
    } else {
        QVERIFY(bytes.isEmpty() || bytes.startsWith("\r\nZenthal Orvanta"));
        QVERIFY(TestEnv::readFile(modCommon::ErrorLogPath()).startsWith("\r\nZenthal Orvanta - Version: "));
    }
    QCOMPARE(QDir(env.dataRoot()).entryList({"*.log"}, QDir::Files, QDir::IgnoreCase).size(), 1);
}

void TestCore::runHeaderBytes()
{
    TestEnv env;
    const QDateTime at(QDate(2026, 3, 5), QTime(9, 7, 3));
    const QString time = platform::generalDate(at);
    QCOMPARE(modStartUp::RunHeader({4, 0, 5}, at),
             "\r\nZenthal Orvanta - Version: 4.0.05\r\n Time: " + time + "\r\n" + QString(36, u'-'));
    QVERIFY(modStartUp::RunHeader({4, 0, 10}, at).startsWith("\r\nZenthal Orvanta - Version: 4.0.10\r\n"));
    QVERIFY(modStartUp::RunHeader({4, 1, 123}, at).startsWith("\r\nZenthal Orvanta - Version: 4.1.123\r\n"));

    platform::Clock::setNowForTest(at);
    QCOMPARE(modStartUp::Main(), 0);
    modCommon::WriteErrorLog(QStringLiteral("clsX_Y error:  ") + QStringLiteral("Type mismatch"));
    QCOMPARE(env.log(), modStartUp::RunHeader() + "\r\nclsX_Y error:  Type mismatch\r\n");
}

void TestCore::twoRunsAppend()
{
    TestEnv env;
    QCOMPARE(modStartUp::Main(), 0);
    modCommon::WriteErrorLog("first run entry");
    modCommon::CloseErrorLog(); // the process ends
    QCOMPARE(modStartUp::Main(), 0);
    modCommon::CloseErrorLog();
    const QString log = env.log();
    QCOMPARE(log.count("Zenthal Orvanta - Version: "), 2);
    QVERIFY(log.contains("first run entry\r\n\r\nZenthal Orvanta - Version: "));
    QVERIFY(log.endsWith(QString(36, u'-') + "\r\n"));
}

void TestCore::logRetriesAfterFailedOpen()
{
    TestEnv env;
    // A folder in the log's place makes the open fail; the next entry after it is fixed
    // must still reach the log.
    QDir().mkpath(env.path("Error.log"));
    modCommon::WriteErrorLog("lost");
    QDir(env.path("Error.log")).removeRecursively();
    modCommon::WriteErrorLog("kept");
    QCOMPARE(env.log(), QStringLiteral("kept\r\n"));
}

void TestCore::startUpFailureIsReported()
{
    TestEnv env;
    // A file where the data folder should be: the program folder cannot exist.
    const QString blocker = QDir::cleanPath(env.dataRoot() + "/../blocker");
    TestEnv::writeFile(blocker, "x");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    QCOMPARE(modStartUp::Main(), 1);
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].style, 16);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Zenthal Orvanta"));
}

void TestCore::registryDefaults()
{
    TestEnv env;
    using namespace RegistryAPI;
    const QString key = modStartUp::PreferenceKeyPath;
    QCOMPARE(GetRegistryValue(HKEY_CURRENT_USER, key, "Port", REG_SZ, "8080"), QStringLiteral("8080"));
    SetRegistryValue(HKEY_CURRENT_USER, key, "Port", REG_SZ, "1"); // no key yet: nothing written
    QVERIFY(!platform::RegistryStore::keyExists(key));
    QVERIFY(!CreateRegistryKey(HKEY_CURRENT_USER, key));
    QVERIFY(CreateRegistryKey(HKEY_CURRENT_USER, key));
    SetRegistryValue(HKEY_CURRENT_USER, key, "Port", REG_SZ, "");
    QCOMPARE(GetRegistryValue(HKEY_CURRENT_USER, key, "Port", REG_SZ, "8080"), QStringLiteral("8080"));
    const QString longValue(3000, u'v'); // read back whole
    SetRegistryValue(HKEY_CURRENT_USER, key, "Long", REG_SZ, longValue);
    QCOMPARE(GetRegistryValue(HKEY_CURRENT_USER, key, "long", REG_SZ, "d"), longValue);
}

void TestCore::firstRunAndVersion()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    clsPreference p;
    p.GetSettings();
    QVERIFY(modStartUp::FirstRun);
    QCOMPARE(pref("Version"), modStartUp::VersionText());
    QCOMPARE(pref("LastUpdate"), platform::shortDate(QDate(2026, 12, 14)));
    QCOMPARE(p.Port(), QStringLiteral("8080"));
    QCOMPARE(p.TimeOut(), QStringLiteral("30"));
    QCOMPARE(p.AccessType(), 1);
    QCOMPARE(p.LogoPosition(), QStringLiteral("Top"));
    QVERIFY(p.SchedulerEnable());
    QCOMPARE(p.HTTPLogin(), QString());

    // A second read in the same run keeps FirstRun and rewrites nothing.
    const QByteArray before = TestEnv::readFile(platform::RegistryStore::storePath());
    clsPreference again;
    again.GetSettings();
    QVERIFY(modStartUp::FirstRun);
    QCOMPARE(TestEnv::readFile(platform::RegistryStore::storePath()), before);

    // A stored version of another release is replaced; FirstRun stays False in a new run.
    modStartUp::FirstRun = false;
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "Version", "3.1.2");
    clsPreference later;
    later.GetSettings();
    QVERIFY(!modStartUp::FirstRun);
    QCOMPARE(pref("Version"), modStartUp::VersionText());
}

void TestCore::emptySavedValueReadsDefault()
{
    TestEnv env;
    clsPreference p;
    p.GetSettings();
    p.setPort("");
    p.setTimeOut("");
    p.setLogoPosition("");
    QVERIFY(p.SaveSettings());
    QCOMPARE(pref("Port"), QString());
    clsPreference q;
    q.GetSettings();
    QCOMPARE(q.Port(), QStringLiteral("8080"));
    QCOMPARE(q.TimeOut(), QStringLiteral("30"));
    QCOMPARE(q.LogoPosition(), QStringLiteral("Top"));
    QCOMPARE(pref("Location"), env.dataRoot());
}

void TestCore::passwordStoredProtected()
{
    TestEnv env;
    RegistryAPI::CreateRegistryKey(RegistryAPI::HKEY_CURRENT_USER, modStartUp::PreferenceKeyPath);
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "Auth_Username", "alice");
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "Auth_Password", "clear-secret");
    clsPreference p;
    p.GetSettings();
    QCOMPARE(p.HTTPPassword(), QStringLiteral("clear-secret"));
    QCOMPARE(p.HTTPLogin(), QStringLiteral("YWxpY2U6Y2xlYXItc2VjcmV0")); // alice:clear-secret
    QVERIFY(p.SaveSettings());
    const QByteArray store = TestEnv::readFile(platform::RegistryStore::storePath());
    QVERIFY(!store.contains("clear-secret"));
    QVERIFY(pref("Auth_Password") != "clear-secret");
    clsPreference q;
    q.GetSettings();
    QCOMPARE(q.HTTPPassword(), QStringLiteral("clear-secret"));
    QVERIFY(!env.log().contains("clear-secret"));

    // Only one of user name and password: no log-in text.
    q.setHTTPUserName("");
    QVERIFY(q.SaveSettings());
    clsPreference r;
    r.GetSettings();
    QCOMPARE(r.HTTPLogin(), QString());
}

void TestCore::badValueDoesNotSpoilOthers()
{
    TestEnv env;
    RegistryAPI::CreateRegistryKey(RegistryAPI::HKEY_CURRENT_USER, modStartUp::PreferenceKeyPath);
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "AccessType", "abc");
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "SchedlerEnable", "maybe");
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "Proxy", "proxy.local");
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "UpdateEngineData", "1");
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "LogoPosition", "Bottom");
    clsPreference p;
    p.GetSettings();
    QCOMPARE(p.AccessType(), 1);
    QVERIFY(p.SchedulerEnable());
    QCOMPARE(p.Proxy(), QStringLiteral("proxy.local"));
    QCOMPARE(p.UpdateEngineData(), 1);
    QCOMPARE(p.LogoPosition(), QStringLiteral("Bottom"));
    QCOMPARE(env.messages().shown.size(), 1); // once per run
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("GetSetting Preference"));
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Type mismatch"));
    QVERIFY(env.log().contains("clsPreference_GetsettingType mismatch"));
    QCOMPARE(env.log().count("clsPreference_Getsetting"), 2);

    // "false" in any letter case is off.
    platform::RegistryStore::setValue(modStartUp::PreferenceKeyPath, "SchedlerEnable", "false");
    clsPreference q;
    q.GetSettings();
    QVERIFY(!q.SchedulerEnable());
    QCOMPARE(env.messages().shown.size(), 1);
}

void TestCore::engineSelected_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("logged");
    QTest::newRow("absent") << "<none>" << true << false;
    QTest::newRow("empty") << "" << true << false;
    QTest::newRow("one") << "1" << true << false;
    QTest::newRow("zero") << "0" << false << false;
    QTest::newRow("False") << "False" << false << false;
    QTest::newRow("true") << "true" << true << false;
    QTest::newRow("no Boolean") << "perhaps" << true << true;
}

void TestCore::engineSelected()
{
    QFETCH(QString, stored);
    QFETCH(bool, selected);
    QFETCH(bool, logged);
    TestEnv env;
    RegistryAPI::CreateRegistryKey(RegistryAPI::HKEY_CURRENT_USER, modStartUp::EngineKeyPath);
    if (stored != "<none>")
        platform::RegistryStore::setValue(modStartUp::EngineKeyPath, "Example (US)", stored);
    QCOMPARE(modCommon::IsEngineSelected("Example (US)"), selected);
    QCOMPARE(env.log().contains("modCommon_IsEngineSelected"), logged);
}

void TestCore::iniThroughModCommon()
{
    TestEnv env;
    const QString file = env.path("project.dat");
    QCOMPARE(modCommon::WriteIni(file, "Accounts", "1", "  My Project  "), QStringLiteral("1"));
    QCOMPARE(modCommon::ReadIni(file, "ACCOUNTS", "1"), QStringLiteral("My Project"));
    QCOMPARE(modCommon::ReadIni(file, "Accounts", "2"), QString());
    QCOMPARE(modCommon::ReadIni(env.path("missing.dat"), "Accounts", "1"), QString());
    QCOMPARE(modCommon::WriteIni(file, "Accounts", "x\r\n[Evil]", "v"), QStringLiteral("0"));
    QVERIFY(env.log().contains("modCommon_WriteIni error:  "));
    QCOMPARE(modCommon::ReadIni(file, "Evil", "x"), QString());
    QVERIFY(modCommon::GetWindowsDir().endsWith(u'/'));
    QCOMPARE(modStartUp::EngineDataFile, modCommon::GetWindowsDir() + "zoreng4.dat");
    QCOMPARE(modStartUp::PreferenceKeyPath,
             QStringLiteral("Software\\Nurvo Loramid\\Zenthal Orvanta V4\\Preference"));
}

void TestCore::commonTables()
{
    QCOMPARE(modCommon::CleanWhitespace("a\r\nb"), QStringLiteral("a b"));
    QCOMPARE(modCommon::CleanWhitespace("a\r\n\r\nb"), QStringLiteral("a  b"));
    QCOMPARE(modCommon::CleanWhitespace(QString("a\tb\rc\nd") + QChar(0xA0) + "e"),
             QStringLiteral("a b c de"));

    QCOMPARE(modCommon::GetHostFromURL("http://www.example.com/a/b"), QStringLiteral("www.example.com"));
    QCOMPARE(modCommon::GetHostFromURL("www.example.com/a"), QStringLiteral("www.example.com"));
    QCOMPARE(modCommon::GetHostFromURL("https://user@host:81"), QStringLiteral("user@host:81"));
    QCOMPARE(modCommon::GetHostFromURL("plain"), QStringLiteral("plain"));

    QVERIFY(modCommon::IsValidDomain("x.yz"));
    QVERIFY(modCommon::IsValidDomain(".com"));
    QVERIFY(!modCommon::IsValidDomain("x.y"));
    QVERIFY(!modCommon::IsValidDomain("x."));
    QVERIFY(!modCommon::IsValidDomain("xyz"));
    QVERIFY(!modCommon::IsValidDomain("a..com"));

    const Collection parts = modCommon::SplitToCollection("a, B ,b,,c", ",");
    QCOMPARE(parts.items(), (QStringList{"a", "B", "c"}));
    QVERIFY(modCommon::SplitToCollection("", ",").isEmpty());
    QCOMPARE(modCommon::SplitToCollection("xANDyandz", "and").items(), (QStringList{"x", "y", "z"}));

    Collection engines;
    engines.add(" google ", "g");
    QVERIFY(modCommon::IsCollectionItem("Google", &engines));
    QVERIFY(!modCommon::IsCollectionItem(" google", &engines));
    QVERIFY(!modCommon::IsCollectionItem("google", nullptr));

    QVERIFY(modCommon::StrToBool("TRUE"));
    QVERIFY(modCommon::StrToBool("-1"));
    QVERIFY(!modCommon::StrToBool("1"));
    QVERIFY(!modCommon::StrToBool("yes"));

    QCOMPARE(modCommon::CenterForm(QSize(400, 300), QSize(1000, 800)), QPoint(300, 210));
    QCOMPARE(modCommon::TrimNull(QString("ab") + QChar(0) + "cd"), QStringLiteral("ab"));
}

void TestCore::emailChecks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "ab@cd.ef" << true;
    QTest::newRow("one before @") << "a@cd.ef" << false;
    QTest::newRow("one between @ and dot") << "ab@c.ef" << false;
    QTest::newRow("no dot after @") << "ab.cd@ef" << false;
    QTest::newRow("double @") << "ab@@cd.ef" << false;
    QTest::newRow("double dot") << "ab@cd..ef" << false;
    QTest::newRow("slash") << "ab@cd.ef/x" << false;
    QTest::newRow("percent") << "a%b@cd.ef" << false;
    QTest::newRow("second @ apart") << "ab@cd.ef@gh" << true;
}

void TestCore::emailChecks()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(modCommon::IsValidEmail(address), valid);
}

void TestCore::stripCountSuffix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stripped");
    QTest::addColumn<QString>("after");
    QTest::newRow("blank stays") << "seo tools (2)" << true << "seo tools ";
    QTest::newRow("two digits") << "kw(12)" << true << "kw";
    QTest::newRow("three digits too long") << "kw(123)" << false << "kw(123)";
    QTest::newRow("unclosed") << "kw(1" << false << "kw(1";
    QTest::newRow("none") << "word" << false << "word";
    QTest::newRow("letters not examined") << "a (xy)" << true << "a ";
}

void TestCore::stripCountSuffix()
{
    QFETCH(QString, text);
    QFETCH(bool, stripped);
    QFETCH(QString, after);
    QCOMPARE(modCommon::StripCountSuffix(text), stripped);
    QCOMPARE(text, after);
}

void TestCore::listFiles()
{
    TestEnv env;
    QVERIFY(!modCommon::LoadListFile(env.path("missing.dat")).has_value());
    TestEnv::writeFile(env.path("empty.dat"), "");
    QVERIFY(!modCommon::LoadListFile(env.path("empty.dat")).has_value());
    TestEnv::writeFile(env.path("blank.dat"), "\r\n\r\n");
    const auto blank = modCommon::LoadListFile(env.path("blank.dat"));
    QVERIFY(blank.has_value() && blank->isEmpty());
    TestEnv::writeFile(env.path("list.dat"), " one.com \r\nTwo.com\nONE.COM\rthree.com");
    QCOMPARE(modCommon::LoadListFile(env.path("list.dat"))->items(),
             (QStringList{"one.com", "Two.com", "three.com"}));
}

void TestCore::shellOpen()
{
    TestEnv env;
    QCOMPARE(modCommon::ShellOpen("www.example.com", 1), 1);
    QCOMPARE(modCommon::ShellOpen("javascript:alert(1)", 1), 0);
    TestEnv::writeFile(env.path("reports/menu.html"), "<html></html>");
    QCOMPARE(modCommon::ShellOpen(env.path("reports/menu.html"), 10), 1);
    QCOMPARE(modCommon::ShellOpen(env.path("reports/none.html"), 10), 0);
    QCOMPARE(env.desktop().urls, QStringList{"http://www.example.com"});
    QCOMPARE(env.desktop().files, QStringList{env.path("reports/menu.html")});
    QVERIFY(!env.cursor().busy);
}

void TestCore::base64Vectors_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("f") << "f"
                       << "Zg==";
    QTest::newRow("fo") << "fo"
                        << "Zm8=";
    QTest::newRow("foo") << "foo"
                         << "Zm9v";
    QTest::newRow("foob") << "foob"
                          << "Zm9vYg==";
    QTest::newRow("fooba") << "fooba"
                           << "Zm9vYmE=";
    QTest::newRow("foobar") << "foobar"
                            << "Zm9vYmFy";
    QTest::newRow("login") << "Aladdin:open sesame"
                           << "QWxhZGRpbjpvcGVuIHNlc2FtZQ==";
}

void TestCore::base64Vectors()
{
    QFETCH(QString, plain);
    QFETCH(QString, encoded);
    QCOMPARE(modBase64Encode::Base64Encode(plain), encoded);
    // Chunking never shows: long texts are one standard line.
    const QString longText(55, u'x');
    QCOMPARE(modBase64Encode::Base64Encode(longText).size(), 76);
    QVERIFY(modBase64Encode::Base64Encode(longText).endsWith("=="));
    QCOMPARE(modBase64Encode::Base64Encode(QString(54, u'x')).size(), 72);
    QCOMPARE(modBase64Encode::Base64Encode(longText), QString::fromLatin1(longText.toUtf8().toBase64()));
}

void TestCore::quotedPrintableRoundTrip()
{
    QByteArray all;
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < 256; ++c) {
            if (c != '\r' && c != '\n')
                all += char(c);
        }
        all += "\r\n";
        all += QByteArray(80, ' ') + "\r\n" + QByteArray(74, 'a') + " b\t\r\n";
    }
    const QString encoded = uucode::QuotedPrintableEncodeBytes(all);
    for (const QString& line : encoded.split("\r\n"))
        QVERIFY2(line.size() <= 76, qPrintable(line));
    QCOMPARE(decodeQuotedPrintable(encoded), all);
    // No blank or tab right before a line break.
    QVERIFY(!encoded.contains(" \r\n"));
    QVERIFY(!encoded.contains("\t\r\n"));
}

void TestCore::quotedPrintableRules()
{
    QCOMPARE(uucode::QuotedPrintableEncode("a=b"), QStringLiteral("a=3Db"));
    QCOMPARE(uucode::QuotedPrintableEncode("tab\there"), QStringLiteral("tab\there"));
    QCOMPARE(uucode::QuotedPrintableEncode("x\x0b\x0cy"), QStringLiteral("x=0B=0Cy"));
    QCOMPARE(uucode::QuotedPrintableEncode("lone\rcr\nlf"), QStringLiteral("lone\r\ncr\r\nlf"));
    QCOMPARE(uucode::QuotedPrintableEncode("end "), QStringLiteral("end=20"));
    QCOMPARE(uucode::QuotedPrintableEncode("last line"), QStringLiteral("last line"));
    QCOMPARE(uucode::QuotedPrintableEncode(QString::fromUtf8("caf\xc3\xa9")), QStringLiteral("caf=C3=A9"));
    QCOMPARE(uucode::QPHexEscape('='), QStringLiteral("=3D"));
    QCOMPARE(uucode::CharSet("plain\r\ntext"), QStringLiteral("7bit"));
    QCOMPARE(uucode::CharSet(QString::fromUtf8("caf\xc3\xa9")), QStringLiteral("8bit"));
    QCOMPARE(uucode::CharSet(""), QStringLiteral("7bit"));
}

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
