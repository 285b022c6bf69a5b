/*
 * Checks what Preferences::load does when the settings store file cannot be parsed. The test
 * expects the bad bytes to be copied aside under a name built from the clock, one message box
 * naming that copy, a log line, and a run that carries on with defaults on a fresh store. Pinning
 * the clock makes the aside name predictable. emptyStoreIsNoDamage checks that a zero-length store
 * counts as a new store, not as a damaged one.
 */
#include "foundation/Preferences.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "platform/Clock.h"
#include "platform/RegistryStore.h"
#include "support/StoredSettings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTest>

using testsupport::TestEnv;

// A settings store that cannot be read is set aside, never written over.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreadableStoreSetAside_data();
    void unreadableStoreSetAside();
    void emptyStoreIsNoDamage();
};

void TestSettingsStore::unreadableStoreSetAside_data()
{
    QTest::addColumn<QByteArray>("contents");
    // Truncated JSON that stops partway through a key.
    QTest::newRow("cut off") << QByteArray(
        "{\"Software\\\\Nurvo Loramid\\\\Zenthal Orvanta V4\\\\Preference\": {\"Pro");
    // Valid JSON, but a list where the store needs an object, so it is still unreadable.
    QTest::newRow("hand-edited into a list") << QByteArray("[\"Proxy\", \"cache.local\"]");
    // The explicit length keeps the embedded zero byte in the array.
    QTest::newRow("not text at all") << QByteArray("\x00\x01\x02\xff", 4);
}

void TestSettingsStore::unreadableStoreSetAside()
{
    QFETCH(QByteArray, contents);
    TestEnv env;
    // The aside file name built below is this pinned time written as date, then hours, minutes and
    // seconds.
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    const QString store = platform::RegistryStore::storePath();
    TestEnv::writeFile(store, contents);

    Preferences p;
    p.load();
    const QString aside = env.configDir() + "registry-damaged-2026-12-14-093005.json";
    QCOMPARE(TestEnv::readFile(aside), contents);
    QCOMPARE(env.messages().shown.size(), 1);
    QVERIFY(env.messages().shown[0].text.contains(aside));
    QCOMPARE(env.messages().shown[0].title, QStringLiteral("Zenthal Orvanta"));
    QVERIFY(env.log().contains("RegistryAPI_OpenStore: "));
    QVERIFY(env.log().contains(aside));
    // The program goes on with defaults, as no first run.
    QVERIFY(!startup::firstRun);
    // Default values after the store is set aside.
    QCOMPARE(p.port(), QStringLiteral("8080"));
    QCOMPARE(p.accessType(), 1);

    // The fresh store works, and nobody is told twice.
    testsupport::setPreference("Proxy", "cache.local");
    Preferences q;
    q.load();
    QCOMPARE(q.proxy(), QStringLiteral("cache.local"));
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(TestEnv::readFile(aside), contents);
}

void TestSettingsStore::emptyStoreIsNoDamage()
{
    TestEnv env;
    TestEnv::writeFile(platform::RegistryStore::storePath(), QByteArray());
    Preferences p;
    p.load();
    QVERIFY(env.messages().shown.isEmpty());
    QCOMPARE(QDir(env.configDir()).entryList({"registry-damaged*"}, QDir::Files), QStringList());
    // An empty file is still turned into a working store holding the preference key.
    QVERIFY(platform::RegistryStore::keyExists(startup::preferenceKeyPath));
}

QTEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
