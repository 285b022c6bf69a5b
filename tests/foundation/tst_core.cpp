/*
 * Tests the foundation helpers. They cover the error log's run header, its size trimming and
 * appending, start-up and the data-folder lock, registry-backed preferences with defaults,
 * first-run detection and password storage, and INI reads and writes. Small text tables come last:
 * whitespace, hosts, domains and email, list splitting, keyword count suffixes, desktop opening,
 * Base64 and quoted-printable. Tests that touch files or settings first create a TestEnv, which
 * also captures logged text, shown messages, desktop calls and the cursor for checks.
 * ErrorLog::close marks the end of a process, so the next startup::run opens the log afresh.
 */
#include "foundation/AddressChecks.h"
#include "foundation/Base64.h"
#include "foundation/DataFolderStart.h"
#include "foundation/Desktop.h"
#include "foundation/ErrorLog.h"
#include "foundation/HtmlText.h"
#include "foundation/IniValues.h"
#include "foundation/KeywordList.h"
#include "foundation/Preferences.h"
#include "foundation/QuotedPrintable.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "foundation/TextList.h"
#include "foundation/UrlParts.h"
#include "foundation/WindowPlacement.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/RegistryStore.h"
#include "platform/SingleInstance.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using testsupport::TestEnv;

namespace {

// RFC 2045 decoding, to check that what we encode decodes back exactly.
QByteArray decodeQuotedPrintable(const QString& text)
{
    // Latin-1 makes each character one byte. An "=" followed by CRLF is a soft break and is
    // dropped. Any other "=" takes the next two hex digits as one byte, so "=3D" gives "=", and
    // all other bytes pass through unchanged.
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
    return platform::RegistryStore::value(startup::preferenceKeyPath, name)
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
    void copyThatDoesNotAnswerIsTold();
    void registryDefaults();
    void firstRunAndVersion();
    void emptySavedValueReadsDefault();
    void passwordStoredProtected();
    void badValueDoesNotSpoilOthers();
    void engineSelected_data();
    void engineSelected();
    void iniValues();
    void commonTables();
    void emailChecks_data();
    void emailChecks();
    void stripCountSuffix_data();
    void stripCountSuffix();
    void listFiles();
    void desktopOpen();
    void base64Vectors_data();
    void base64Vectors();
    void quotedPrintableRoundTrip();
    void quotedPrintableRules();
};

// A log of exactly 32000 bytes is kept and appended to, while one byte more gets it deleted and
// restarted. The name matches regardless of letter case. The final check finds only one .log file,
// so no second log appears beside an existing one.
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
    QCOMPARE(startup::run(), 0);
    ErrorLog::close();
    const QByteArray bytes = TestEnv::readFile(env.path(name));
    if (kept) {
        QVERIFY(bytes.startsWith(QByteArray(size, 'x')));
        QVERIFY(bytes.mid(size).startsWith("\r\nZenthal Orvanta - Version: "));
    } else {
        // The deleted file may be gone, or recreated as the new log under that spelling, hence
        // empty or starting with the header.
        QVERIFY(bytes.isEmpty() || bytes.startsWith("\r\nZenthal Orvanta"));
        QVERIFY(TestEnv::readFile(ErrorLog::path()).startsWith("\r\nZenthal Orvanta - Version: "));
    }
    QCOMPARE(QDir(env.dataRoot()).entryList({"*.log"}, QDir::Files, QDir::IgnoreCase).size(), 1);
}

// The version's last part is padded to at least two digits: 5 gives 05, while 10 and 123 stay as
// they are. After the version come CRLF, " Time: " with the general date, CRLF and 36 dashes. The
// log comparison shows run writes this header plus CRLF, and each entry is its text plus CRLF.
void TestCore::runHeaderBytes()
{
    TestEnv env;
    const QDateTime at(QDate(2026, 3, 5), QTime(9, 7, 3));
    const QString time = platform::generalDate(at);
    QCOMPARE(startup::runHeader({4, 0, 5}, at),
             "\r\nZenthal Orvanta - Version: 4.0.05\r\n Time: " + time + "\r\n" + QString(36, u'-'));
    QVERIFY(startup::runHeader({4, 0, 10}, at).startsWith("\r\nZenthal Orvanta - Version: 4.0.10\r\n"));
    QVERIFY(startup::runHeader({4, 1, 123}, at).startsWith("\r\nZenthal Orvanta - Version: 4.1.123\r\n"));

    platform::Clock::setNowForTest(at);
    QCOMPARE(startup::run(), 0);
    ErrorLog::write(QStringLiteral("clsX_Y error:  ") + QStringLiteral("Type mismatch"));
    QCOMPARE(env.log(), startup::runHeader() + "\r\nclsX_Y error:  Type mismatch\r\n");
}

// The header's leading CRLF leaves a blank line after the previous run's last entry, and a run
// with no entries ends on the dash line.
void TestCore::twoRunsAppend()
{
    TestEnv env;
    QCOMPARE(startup::run(), 0);
    ErrorLog::write("first run entry");
    ErrorLog::close(); // the process ends
    QCOMPARE(startup::run(), 0);
    ErrorLog::close();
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
    ErrorLog::write("lost");
    QDir(env.path("Error.log")).removeRecursively();
    ErrorLog::write("kept");
    // The entry written while the open failed is lost, not kept for later.
    QCOMPARE(env.log(), QStringLiteral("kept\r\n"));
}

void TestCore::startUpFailureIsReported()
{
    TestEnv env;
    // A file where the data folder should be: the program folder cannot exist.
    const QString blocker = QDir::cleanPath(env.dataRoot() + "/../blocker");
    TestEnv::writeFile(blocker, "x");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    QCOMPARE(startup::run(), 1);
    // Exactly one message is shown, under the program's title.
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].style, 16);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Zenthal Orvanta"));
}

// The folder's lock is held by a live copy whose socket is gone: the start says so and ends.
void TestCore::copyThatDoesNotAnswerIsTold()
{
    TestEnv env;
    const QString folder = platform::dataRoot();
    platform::SingleInstance holder(folder);
    // Nothing else holds the lock, so this holder is first.
    QCOMPARE(holder.start(), platform::SingleInstance::Outcome::First);

    // The holder's thread is this one, busy with the claim: the question waits unanswered.
    int status = -1;
    // The claim fails and sets status to 1, with a single exclamation message naming the folder.
    QVERIFY(!startup::claimDataFolder(status, {200, 200}));
    QCOMPARE(status, 1);
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Zenthal Orvanta"));
    QCOMPARE(env.messages().shown[0].style, platform::mb::Exclamation);
    QCOMPARE(
        env.messages().shown[0].text,
        QStringLiteral("Zenthal Orvanta is already running with the program folder ") + folder +
            QStringLiteral(", but it does not answer. Close it, or end it, and start the program again."));
    // No run began: nothing was logged.
    QVERIFY(!QFileInfo::exists(ErrorLog::path()));
}

// value returns the default when the value is missing or empty. setValue on a key that does not
// exist writes nothing and does not create the key. createKey returns false on the call that makes
// the key and true once it exists. Value names match regardless of case ("long" finds "Long"), and
// a 3000-character value comes back whole.
void TestCore::registryDefaults()
{
    TestEnv env;
    const QString key = startup::preferenceKeyPath;
    QCOMPARE(Registry::value(key, "Port", "8080"), QStringLiteral("8080"));
    Registry::setValue(key, "Port", "1"); // no key yet: nothing written
    QVERIFY(!platform::RegistryStore::keyExists(key));
    QVERIFY(!Registry::createKey(key));
    QVERIFY(Registry::createKey(key));
    Registry::setValue(key, "Port", "");
    QCOMPARE(Registry::value(key, "Port", "8080"), QStringLiteral("8080"));
    const QString longValue(3000, u'v'); // read back whole
    Registry::setValue(key, "Long", longValue);
    QCOMPARE(Registry::value(key, "long", "d"), longValue);
}

void TestCore::firstRunAndVersion()
{
    TestEnv env;
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    Preferences p;
    // The first load from an empty store sets firstRun and writes the version and today's short
    // date as LastUpdate.
    p.load();
    QVERIFY(startup::firstRun);
    QCOMPARE(pref("Version"), startup::versionText());
    QCOMPARE(pref("LastUpdate"), platform::shortDate(QDate(2026, 12, 14)));
    QCOMPARE(p.port(), QStringLiteral("8080"));
    QCOMPARE(p.timeOut(), QStringLiteral("30"));
    QCOMPARE(p.accessType(), 1);
    QCOMPARE(p.logoPosition(), QStringLiteral("Top"));
    QVERIFY(p.schedulerEnabled());
    QCOMPARE(p.httpLogin(), QString());

    // A second read in the same run keeps firstRun and rewrites nothing.
    const QByteArray before = TestEnv::readFile(platform::RegistryStore::storePath());
    Preferences again;
    again.load();
    QVERIFY(startup::firstRun);
    QCOMPARE(TestEnv::readFile(platform::RegistryStore::storePath()), before);

    // A stored version of another release is replaced; firstRun stays false in a new run.
    startup::firstRun = false;
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "Version", "3.1.2");
    Preferences later;
    later.load();
    QVERIFY(!startup::firstRun);
    QCOMPARE(pref("Version"), startup::versionText());
}

// Saving empty strings stores them empty, so Port reads back as empty rather than absent. Load
// still maps an empty stored value to its default. Save also records the data root as Location.
void TestCore::emptySavedValueReadsDefault()
{
    TestEnv env;
    Preferences p;
    p.load();
    p.setPort("");
    p.setTimeOut("");
    p.setLogoPosition("");
    QVERIFY(p.save());
    QCOMPARE(pref("Port"), QString());
    Preferences q;
    q.load();
    QCOMPARE(q.port(), QStringLiteral("8080"));
    QCOMPARE(q.timeOut(), QStringLiteral("30"));
    QCOMPARE(q.logoPosition(), QStringLiteral("Top"));
    QCOMPARE(pref("Location"), env.dataRoot());
}

// A password stored as clear text is accepted on load. Save rewrites it so that neither the store
// file nor the log contains the clear text, and load turns the stored form back into the same
// password.
void TestCore::passwordStoredProtected()
{
    TestEnv env;
    Registry::createKey(startup::preferenceKeyPath);
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "Auth_Username", "alice");
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "Auth_Password", "clear-secret");
    Preferences p;
    p.load();
    QCOMPARE(p.httpPassword(), QStringLiteral("clear-secret"));
    QCOMPARE(p.httpLogin(), QStringLiteral("YWjvN5K2A9cgAJDsc9IxooX1")); // alice:clear-secret
    QVERIFY(p.save());
    const QByteArray store = TestEnv::readFile(platform::RegistryStore::storePath());
    QVERIFY(!store.contains("clear-secret"));
    QVERIFY(pref("Auth_Password") != "clear-secret");
    Preferences q;
    q.load();
    QCOMPARE(q.httpPassword(), QStringLiteral("clear-secret"));
    QVERIFY(!env.log().contains("clear-secret"));

    // Only one of user name and password: no log-in text.
    q.setHttpUserName("");
    QVERIFY(q.save());
    Preferences r;
    r.load();
    QCOMPARE(r.httpLogin(), QString());
}

// A non-numeric AccessType and a non-Boolean SchedlerEnable fall back to 1 and on, while the other
// values load normally. Both bad values are logged, but the message box appears only once per run.
void TestCore::badValueDoesNotSpoilOthers()
{
    TestEnv env;
    Registry::createKey(startup::preferenceKeyPath);
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "AccessType", "abc");
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "SchedlerEnable", "maybe");
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "Proxy", "proxy.local");
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "UpdateEngineData", "1");
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "LogoPosition", "Bottom");
    Preferences p;
    p.load();
    QCOMPARE(p.accessType(), 1);
    QVERIFY(p.schedulerEnabled());
    QCOMPARE(p.proxy(), QStringLiteral("proxy.local"));
    QCOMPARE(p.updateEngineData(), 1);
    QCOMPARE(p.logoPosition(), QStringLiteral("Bottom"));
    QCOMPARE(env.messages().shown.size(), 1); // once per run
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("GetSetting Preference"));
    QCOMPARE(env.messages().shown[0].text, QStringLiteral("Type mismatch"));
    QVERIFY(env.log().contains("clsPreference_GetsettingType mismatch"));
    QCOMPARE(env.log().count("clsPreference_Getsetting"), 2);

    // "false" in any letter case is off.
    platform::RegistryStore::setValue(startup::preferenceKeyPath, "SchedlerEnable", "false");
    Preferences q;
    q.load();
    QVERIFY(!q.schedulerEnabled());
    QCOMPARE(env.messages().shown.size(), 1);
}

// An absent or empty engine value counts as selected, and "0" or False deselects. Text that is no
// Boolean still counts as selected but is logged.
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
    Registry::createKey(startup::engineKeyPath);
    if (stored != "<none>")
        platform::RegistryStore::setValue(startup::engineKeyPath, "Example (US)", stored);
    QCOMPARE(Preferences::isEngineSelected("Example (US)"), selected);
    QCOMPARE(env.log().contains("modCommon_IsEngineSelected"), logged);
}

// Section names match regardless of case and values are trimmed. A missing key or file reads
// empty. A key holding a line break and a section header is refused and logged, so no new section
// appears. The engine data file sits directly in the config folder, whose path ends with a slash.
void TestCore::iniValues()
{
    TestEnv env;
    const QString file = env.path("project.dat");
    QVERIFY(IniValues::write(file, "Accounts", "1", "  My Project  "));
    QCOMPARE(IniValues::read(file, "ACCOUNTS", "1"), QStringLiteral("My Project"));
    QCOMPARE(IniValues::read(file, "Accounts", "2"), QString());
    QCOMPARE(IniValues::read(env.path("missing.dat"), "Accounts", "1"), QString());
    QVERIFY(!IniValues::write(file, "Accounts", "x\r\n[Evil]", "v"));
    QVERIFY(env.log().contains("modCommon_WriteIni error:  "));
    QCOMPARE(IniValues::read(file, "Evil", "x"), QString());
    QVERIFY(platform::configDir().endsWith(u'/'));
    QCOMPARE(startup::engineDataFile, platform::configDir() + "zoreng4.dat");
    QCOMPARE(startup::preferenceKeyPath,
             QStringLiteral("Software\\Nurvo Loramid\\Zenthal Orvanta V4\\Preference"));
}

void TestCore::commonTables()
{
    // A CR and LF pair becomes one blank, as does a lone CR, a lone LF or a tab, while a
    // non-breaking space is removed. So two line breaks give two blanks.
    QCOMPARE(HtmlText::cleanWhitespace("a\r\nb"), QStringLiteral("a b"));
    QCOMPARE(HtmlText::cleanWhitespace("a\r\n\r\nb"), QStringLiteral("a  b"));
    QCOMPARE(HtmlText::cleanWhitespace(QString("a\tb\rc\nd") + QChar(0xA0) + "e"),
             QStringLiteral("a b c de"));

    // host drops the scheme and any path but keeps user and port. Text without a slash comes back
    // whole.
    QCOMPARE(UrlParts::host("http://www.example.com/a/b"), QStringLiteral("www.example.com"));
    QCOMPARE(UrlParts::host("www.example.com/a"), QStringLiteral("www.example.com"));
    QCOMPARE(UrlParts::host("https://user@host:81"), QStringLiteral("user@host:81"));
    QCOMPARE(UrlParts::host("plain"), QStringLiteral("plain"));

    // A domain needs at least two characters after its last dot and no empty part between dots. An
    // empty part before the first dot is accepted, as ".com" shows.
    QVERIFY(AddressChecks::isValidDomain("x.yz"));
    QVERIFY(AddressChecks::isValidDomain(".com"));
    QVERIFY(!AddressChecks::isValidDomain("x.y"));
    QVERIFY(!AddressChecks::isValidDomain("x."));
    QVERIFY(!AddressChecks::isValidDomain("xyz"));
    QVERIFY(!AddressChecks::isValidDomain("a..com"));

    // Parts are trimmed, empty ones are dropped, and duplicates that differ only in case keep
    // their first spelling. The separator also matches regardless of case.
    QCOMPARE(TextList::splitUnique("a, B ,b,,c", ","), (QStringList{"a", "B", "c"}));
    QVERIFY(TextList::splitUnique("", ",").isEmpty());
    QCOMPARE(TextList::splitUnique("xANDyandz", "and"), (QStringList{"x", "y", "z"}));

    const QStringList engines{" google "};
    // List entries are trimmed before a case-insensitive comparison, but the text searched for is
    // not trimmed.
    QVERIFY(TextList::containsTrimmed(engines, "Google"));
    QVERIFY(!TextList::containsTrimmed(engines, " google"));
    QVERIFY(!TextList::containsTrimmed(QStringList(), "google"));

    QVERIFY(IniValues::isTrueText("TRUE"));
    QVERIFY(IniValues::isTrueText("-1"));
    QVERIFY(!IniValues::isTrueText("1"));
    QVERIFY(!IniValues::isTrueText("yes"));

    // The horizontal offset is half the spare width, (1000 - 400) / 2 = 300.
    QCOMPARE(WindowPlacement::centered(QSize(400, 300), QSize(1000, 800)), QPoint(300, 210));
    // The text is cut at its first NUL character.
    QCOMPARE(IniValues::trimNull(QString("ab") + QChar(0) + "cd"), QStringLiteral("ab"));
}

void TestCore::emailChecks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    // Valid needs at least two characters before the @ and between the @ and the next dot, with no
    // doubled @ or dot and no slash or percent. A second @ after the domain's dot is not rejected.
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
    QCOMPARE(AddressChecks::isValidEmail(address), valid);
}

void TestCore::stripCountSuffix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("stripped");
    QTest::addColumn<QString>("after");
    // A trailing bracket holding at most two characters is removed and true returned. The blank
    // before it stays, and what is inside is not checked for digits. Three characters, or no
    // closing bracket, leave the text unchanged.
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
    QCOMPARE(KeywordList::stripCountSuffix(text), stripped);
    QCOMPARE(text, after);
}

// A missing or empty file gives no value, while a file of only line breaks gives an empty list.
// Lines split on CRLF, LF or a lone CR and are trimmed. Duplicates that differ only in case keep
// their first spelling.
void TestCore::listFiles()
{
    TestEnv env;
    QVERIFY(!TextList::loadFile(env.path("missing.dat")).has_value());
    TestEnv::writeFile(env.path("empty.dat"), "");
    QVERIFY(!TextList::loadFile(env.path("empty.dat")).has_value());
    TestEnv::writeFile(env.path("blank.dat"), "\r\n\r\n");
    const auto blank = TextList::loadFile(env.path("blank.dat"));
    QVERIFY(blank.has_value() && blank->isEmpty());
    TestEnv::writeFile(env.path("list.dat"), " one.com \r\nTwo.com\nONE.COM\rthree.com");
    QCOMPARE(*TextList::loadFile(env.path("list.dat")), (QStringList{"one.com", "Two.com", "three.com"}));
}

void TestCore::desktopOpen()
{
    TestEnv env;
    QVERIFY(Desktop::open("www.example.com"));
    QVERIFY(!Desktop::open("javascript:alert(1)"));
    TestEnv::writeFile(env.path("reports/menu.html"), "<html></html>");
    QVERIFY(Desktop::open(env.path("reports/menu.html")));
    QVERIFY(!Desktop::open(env.path("reports/none.html")));
    // An existing file outside the program's folders is not opened, however the path is spelt.
    TestEnv::writeFile(env.path("../outside.html"), "<html></html>");
    QVERIFY(QFileInfo::exists(env.path("../outside.html")));
    QVERIFY(!Desktop::open(env.path("../outside.html")));
    QVERIFY(!Desktop::open(env.path("reports/../../outside.html")));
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
    QCOMPARE(Base64::encode(plain), encoded);
    // Chunking never shows: long texts are one standard line.
    const QString longText(55, u'x');
    QCOMPARE(Base64::encode(longText).size(), 76);
    QVERIFY(Base64::encode(longText).endsWith("=="));
    QCOMPARE(Base64::encode(QString(54, u'x')).size(), 72);
    QCOMPARE(Base64::encode(longText), QString::fromLatin1(longText.toUtf8().toBase64()));
}

void TestCore::quotedPrintableRoundTrip()
{
    // Each of three rounds holds every byte value except CR and LF, then an 80-blank line and a
    // line ending in a blank, "b" and a tab. This forces soft breaks and the escaping of trailing
    // white space.
    QByteArray all;
    for (int round = 0; round < 3; ++round) {
        for (int c = 0; c < 256; ++c) {
            if (c != '\r' && c != '\n')
                all += char(c);
        }
        all += "\r\n";
        all += QByteArray(80, ' ') + "\r\n" + QByteArray(74, 'a') + " b\t\r\n";
    }
    const QString encoded = QuotedPrintable::encodeBytes(all);
    for (const QString& line : encoded.split("\r\n"))
        QVERIFY2(line.size() <= 76, qPrintable(line));
    QCOMPARE(decodeQuotedPrintable(encoded), all);
    // No blank or tab right before a line break.
    QVERIFY(!encoded.contains(" \r\n"));
    QVERIFY(!encoded.contains("\t\r\n"));
}

void TestCore::quotedPrintableRules()
{
    // "=" and other control bytes are escaped in upper-case hex, while a tab inside the text
    // stays. A lone CR or LF becomes CRLF, and a blank at the very end becomes =20. Text encodes
    // as UTF-8, one escape per byte. The transfer encoding is 7bit for ASCII or empty text and
    // 8bit once a non-ASCII character appears.
    QCOMPARE(QuotedPrintable::encode("a=b"), QStringLiteral("a=3Db"));
    QCOMPARE(QuotedPrintable::encode("tab\there"), QStringLiteral("tab\there"));
    QCOMPARE(QuotedPrintable::encode("x\x0b\x0cy"), QStringLiteral("x=0B=0Cy"));
    QCOMPARE(QuotedPrintable::encode("lone\rcr\nlf"), QStringLiteral("lone\r\ncr\r\nlf"));
    QCOMPARE(QuotedPrintable::encode("end "), QStringLiteral("end=20"));
    QCOMPARE(QuotedPrintable::encode("last line"), QStringLiteral("last line"));
    QCOMPARE(QuotedPrintable::encode(QString::fromUtf8("caf\xc3\xa9")), QStringLiteral("caf=C3=A9"));
    QCOMPARE(QuotedPrintable::hexEscape('='), QStringLiteral("=3D"));
    QCOMPARE(QuotedPrintable::transferEncoding("plain\r\ntext"), QStringLiteral("7bit"));
    QCOMPARE(QuotedPrintable::transferEncoding(QString::fromUtf8("caf\xc3\xa9")), QStringLiteral("8bit"));
    QCOMPARE(QuotedPrintable::transferEncoding(""), QStringLiteral("7bit"));
}

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
