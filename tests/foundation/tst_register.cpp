/*
 * Checks that clsRegister takes its dealer details from the INI file in the test config folder,
 * and falls back to built-in values when that file or some of its keys are absent. Each variant is
 * built from one complete file by dropping a single key. values() reads the eight getters in a
 * fixed order, and the expected lists kBuiltIn and kFromFile mirror that order slot by slot.
 * dealerSettings runs each variant through GetSettings. startUpReadsThem checks that
 * modStartUp::Main puts the same values into its shared RegisterObject.
 */
#include "foundation/clsRegister.h"
#include "foundation/modStartUp.h"
#include "support/TestEnv.h"

#include <QTest>

using testsupport::TestEnv;

namespace {
// Every key the register reads, with CRLF line ends. Each key line follows a "\r\n", including the
// first one after the section header, and without() depends on that to find a key.
const QByteArray kFull = "[Dealer]\r\nName=Acme Resale\r\nEmail=sales@acme.example\r\n"
                         "WebSite=www.acme.example\r\nHome=https://acme.example/\r\n"
                         "UpdateURL=https://acme.example/up\r\nSupportURL=https://acme.example/help\r\n"
                         "TipsPage=https://acme.example/tips\r\nTutorialPage=https://acme.example/learn\r\n"
                         "SiteStatsURL=https://acme.example/stats\r\n";

// Drops one key's line from kFull. The key must be present in kFull.
QByteArray without(const char* key)
{
    QByteArray out = kFull;
    // For "Name", at is the CRLF after "[Dealer]" and end is the CRLF after "Acme Resale".
    const qsizetype at = out.indexOf("\r\n" + QByteArray(key) + "=");
    const qsizetype end = out.indexOf("\r\n", at + 2);
    // Removes end - at characters starting just past the leading CRLF. That covers the key line
    // and its own trailing CRLF, so no blank line is left behind.
    out.remove(at + 2, end - at);
    return out;
}

// Order: name, email, dealer URL, update, support, tips, site stats, tutorial. with() indexes into
// this order, so slot 2 is the dealer URL and slot 7 is the tutorial.
QStringList values(const clsRegister& r)
{
    return {r.Dealername(), r.DealerEmail(), r.DealerURL(),    r.UpdateURL(),
            r.SupportURL(), r.TipsURL(),     r.SiteStatsURL(), r.TutorialURL()};
}

// Slot 5, the tips slot, also holds BuiltInTutorial, so the expected built-in tips address is the
// tutorial one.
const QStringList kBuiltIn = {clsRegister::BuiltInName,      clsRegister::BuiltInEmail,
                              clsRegister::BuiltInHome,      clsRegister::BuiltInUpdate,
                              clsRegister::BuiltInSupport,   clsRegister::BuiltInTutorial,
                              clsRegister::BuiltInSiteStats, clsRegister::BuiltInTutorial};
const QStringList kFromFile = {"Acme Resale",
                               "sales@acme.example",
                               "https://acme.example/",
                               "https://acme.example/up",
                               "https://acme.example/help",
                               "https://acme.example/tips",
                               "https://acme.example/stats",
                               "https://acme.example/learn"};

// Takes the list by value, so kFromFile stays unchanged for the rows that follow.
QStringList with(QStringList list, int index, const QString& value)
{
    list[index] = value;
    return list;
}
} // namespace

class TestRegister : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dealerSettings_data();
    void dealerSettings();
    void startUpReadsThem();
};

void TestRegister::dealerSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no file") << QByteArray() << kBuiltIn;
    QTest::newRow("complete file") << kFull << kFromFile;
    // Without Home, only the dealer URL falls back, and it falls back to the second page rather
    // than a home constant.
    QTest::newRow("Home empty: second page, not home")
        << without("Home") << with(kFromFile, 2, clsRegister::BuiltInSecondPage);
    // A missing WebSite or Name discards the whole file, not just that one field.
    QTest::newRow("WebSite empty: everything built in") << without("WebSite") << kBuiltIn;
    QTest::newRow("Name empty: everything built in") << without("Name") << kBuiltIn;
    // Email has no built-in fallback: a missing Email reads as an empty string.
    QTest::newRow("Email empty stays empty") << without("Email") << with(kFromFile, 1, QString());
    QTest::newRow("TutorialPage empty: built-in tutorial")
        << without("TutorialPage") << with(kFromFile, 7, clsRegister::BuiltInTutorial);
}

void TestRegister::dealerSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    TestEnv env;
    // The "no file" row has empty bytes, so nothing is written and the folder has no INI file at
    // all.
    if (!file.isEmpty())
        TestEnv::writeFile(env.configDir() + "zenthsoft.ini", file);
    clsRegister r;
    r.GetSettings();
    QCOMPARE(values(r), expected);
    // Reading, including every fallback, must not write to the log.
    QVERIFY(env.log().isEmpty());
}

void TestRegister::startUpReadsThem()
{
    TestEnv env;
    // This name differs in letter case from the one dealerSettings writes, so Main is expected to
    // find the file whatever its case.
    TestEnv::writeFile(env.configDir() + "ZenthSoft.INI", kFull);
    // Resetting before and after keeps an object left by an earlier test from passing the check,
    // and keeps this one from leaking into later tests.
    modStartUp::RegisterObject.reset();
    QCOMPARE(modStartUp::Main(), 0);
    QVERIFY(modStartUp::RegisterObject);
    QCOMPARE(values(*modStartUp::RegisterObject), kFromFile);
    modStartUp::RegisterObject.reset();
}

QTEST_GUILESS_MAIN(TestRegister)
#include "tst_register.moc"
