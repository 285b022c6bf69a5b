/*
 * Checks startup::installEngineDataFile(), which puts the installed default engine data file into
 * the config folder. When no file is there, the copy must match the installed one byte for byte
 * and nothing is logged. An existing file keeps its content. When the installed file cannot be
 * found, the call returns false, creates nothing and logs an error line.
 */
#include "foundation/Startup.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::TestEnv;

// The default engine definitions file reaches the config folder at first start.
class TestEngineDataInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesTheInstalledFileWhenNoneIsThere();
    void keepsAFileThatIsThere();
    void missingInstalledFileIsLogged();
};

void TestEngineDataInstall::copiesTheInstalledFileWhenNoneIsThere()
{
    TestEnv env;
    // The target path must lie in the test environment's config folder, so the copy never reaches
    // a real one.
    QCOMPARE(startup::engineDataFile, env.configDir() + "zoreng4.dat");
    QVERIFY(!QFile::exists(startup::engineDataFile));
    QVERIFY(startup::installEngineDataFile());
    const QByteArray installed =
        TestEnv::readFile(QDir(platform::installedDataDir()).filePath(QStringLiteral("zoreng4.dat")));
    QVERIFY(!installed.isEmpty());
    QCOMPARE(TestEnv::readFile(startup::engineDataFile), installed);
    QCOMPARE(env.log(), QString());
}

void TestEngineDataInstall::keepsAFileThatIsThere()
{
    TestEnv env;
    TestEnv::writeFile(startup::engineDataFile, "[Markets]\n1=Downloaded\n");
    QVERIFY(startup::installEngineDataFile());
    QCOMPARE(TestEnv::readFile(startup::engineDataFile), QByteArray("[Markets]\n1=Downloaded\n"));
}

void TestEngineDataInstall::missingInstalledFileIsLogged()
{
    TestEnv env;
    QTemporaryDir empty;
    // ZO_DATA_DIR is pointed at an empty temporary folder so that no installed file can be found.
    // The old value is restored right after the call and before any check that could return early.
    const QByteArray old = qgetenv("ZO_DATA_DIR");
    qputenv("ZO_DATA_DIR", QFile::encodeName(empty.path()));
    const bool installed = startup::installEngineDataFile();
    qputenv("ZO_DATA_DIR", old);
    QVERIFY(!installed);
    QVERIFY(!QFile::exists(startup::engineDataFile));
    QVERIFY2(env.log().startsWith(QLatin1String("modStartUp_InstallEngineDataFile error:  ")),
             qPrintable(env.log()));
}

QTEST_GUILESS_MAIN(TestEngineDataInstall)
#include "tst_enginedatainstall.moc"
