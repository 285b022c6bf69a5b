/*
 * Checks how DealerSettings fills its ten values from an INI file in the config folder and when it
 * falls back to built-in values. The data-driven test either writes no file, the full kFull text,
 * or kFull with one key removed. It then loads a fresh DealerSettings and compares the values, in
 * the fixed order of values(), with the expected list, and demands an empty log. A second test
 * checks that startup::run() fills the shared startup::dealerSettings from the same text.
 */
#include "foundation/DealerSettings.h"
#include "foundation/Startup.h"
#include "support/TestEnv.h"

#include <QTest>

using testsupport::TestEnv;

namespace {
const QByteArray kFull = "[Dealer]\r\nName=Acme Resale\r\nEmail=sales@acme.example\r\n"
                         "WebSite=www.acme.example\r\nHome=https://acme.example/\r\n"
                         "UpdateURL=https://acme.example/up\r\nSupportURL=https://acme.example/help\r\n"
                         "TipsPage=https://acme.example/tips\r\nTutorialPage=https://acme.example/learn\r\n"
                         "SiteStatsURL=https://acme.example/stats\r\n"
                         "UpdateServer=https://updates.acme.example\r\nSupportEmail=help@acme.example\r\n";

// Finds "\r\n<key>=" and removes everything from just after that line break through the line's own
// CRLF, which is end - at characters, so the neighbouring lines stay whole. The leading CRLF in
// the search keeps "Email" from matching inside "SupportEmail=".
QByteArray without(const char* key)
{
    QByteArray out = kFull;
    const qsizetype at = out.indexOf("\r\n" + QByteArray(key) + "=");
    const qsizetype end = out.indexOf("\r\n", at + 2);
    out.remove(at + 2, end - at);
    return out;
}

// Fixes the order every expected list follows: name, email, dealer URL, update, support, tips,
// site stats, tutorial, update server, support email.
QStringList values(const DealerSettings& r)
{
    return {r.dealerName(), r.dealerEmail(),  r.dealerUrl(),   r.updateUrl(),    r.supportUrl(),
            r.tipsUrl(),    r.siteStatsUrl(), r.tutorialUrl(), r.updateServer(), r.supportEmail()};
}

// Expected result when the settings fall back wholly to the built-in values, in values() order.
const QStringList kBuiltIn = {DealerSettings::BuiltInName,         DealerSettings::BuiltInEmail,
                              DealerSettings::BuiltInHome,         DealerSettings::BuiltInUpdate,
                              DealerSettings::BuiltInSupport,      DealerSettings::BuiltInTutorial,
                              DealerSettings::BuiltInSiteStats,    DealerSettings::BuiltInTutorial,
                              DealerSettings::BuiltInUpdateServer, DealerSettings::BuiltInSupportEmail};
// Values read from kFull in values() order, so the tips and tutorial pages sit at indexes 5 and 7
// even though the file lists them in another order.
const QStringList kFromFile = {"Acme Resale",
                               "sales@acme.example",
                               "https://acme.example/",
                               "https://acme.example/up",
                               "https://acme.example/help",
                               "https://acme.example/tips",
                               "https://acme.example/stats",
                               "https://acme.example/learn",
                               "https://updates.acme.example",
                               "help@acme.example"};

// Returns a copy of the list with one slot replaced, for rows that differ from the full file in a
// single value.
QStringList with(QStringList list, int index, const QString& value)
{
    list[index] = value;
    return list;
}
} // namespace

class TestDealerSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dealerSettings_data();
    void dealerSettings();
    void startUpReadsThem();
};

void TestDealerSettings::dealerSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    // An empty file column means that nothing is written, so load() finds no INI file at all.
    QTest::newRow("no file") << QByteArray() << kBuiltIn;
    QTest::newRow("complete file") << kFull << kFromFile;
    // Only slot 2, the dealer URL, changes; every other value still comes from the file.
    QTest::newRow("Home empty: second page, not home")
        << without("Home") << with(kFromFile, 2, DealerSettings::BuiltInSecondPage);
    QTest::newRow("WebSite empty: everything built in") << without("WebSite") << kBuiltIn;
    QTest::newRow("Name empty: everything built in") << without("Name") << kBuiltIn;
    // Email has no fallback: a missing key leaves slot 1 empty while the rest load.
    QTest::newRow("Email empty stays empty") << without("Email") << with(kFromFile, 1, QString());
    QTest::newRow("TutorialPage empty: built-in tutorial")
        << without("TutorialPage") << with(kFromFile, 7, DealerSettings::BuiltInTutorial);
    QTest::newRow("UpdateServer empty: built-in server")
        << without("UpdateServer") << with(kFromFile, 8, DealerSettings::BuiltInUpdateServer);
    QTest::newRow("SupportEmail empty: built-in address")
        << without("SupportEmail") << with(kFromFile, 9, DealerSettings::BuiltInSupportEmail);
}

void TestDealerSettings::dealerSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    TestEnv env;
    // Writes only for rows with content, which leaves the "no file" row without any INI file.
    if (!file.isEmpty())
        TestEnv::writeFile(env.configDir() + "zenthsoft.ini", file);
    DealerSettings r;
    r.load();
    QCOMPARE(values(r), expected);
    // Every row, including those that fall back, must load without writing to the log.
    QVERIFY(env.log().isEmpty());
}

void TestDealerSettings::startUpReadsThem()
{
    TestEnv env;
    // The file name differs in letter case from the one the other test writes, and the values must
    // still be read from it.
    TestEnv::writeFile(env.configDir() + "ZenthSoft.INI", kFull);
    // Cleared first so that settings left by an earlier run cannot pass the checks, and cleared
    // again at the end so that later code starts without them.
    startup::dealerSettings.reset();
    QCOMPARE(startup::run(), 0);
    QVERIFY(startup::dealerSettings);
    QCOMPARE(values(*startup::dealerSettings), kFromFile);
    startup::dealerSettings.reset();
}

QTEST_GUILESS_MAIN(TestDealerSettings)
#include "tst_dealersettings.moc"
