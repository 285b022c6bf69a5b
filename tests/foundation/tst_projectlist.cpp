#include "foundation/ProjectList.h"
#include "platform/AppError.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QTest>

using testsupport::TestEnv;

namespace {

// The main window as the application object sees it: a plain list for the project box.
class FakeMainWindow : public MainWindowHost, public ProjectBox
{
public:
    void create(ProjectList* app) override { created = app; }
    void load() override { ++loads; }
    ProjectBox& projectBox() override { return *this; }
    int count() const override { return int(names.size()); }
    QString item(int index) const override
    {
        if (index == failAt)
            throw platform::AppError(platform::err::SubscriptOutOfRange);
        return names.at(index);
    }
    void addItem(const QString& name) override
    {
        if (name == failName)
            throw platform::AppError(platform::err::InvalidCall);
        names.append(name);
    }

    ProjectList* created = nullptr;
    int loads = 0;
    QStringList names;
    QString failName;
    int failAt = -1;
};

} // namespace

class TestProjectList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handsItselfToTheWindow();
    void load_data();
    void load();
    void loadStopsAtError();
    void saveAfterDelete();
    void saveError();
};

void TestProjectList::handsItselfToTheWindow()
{
    TestEnv env;
    FakeMainWindow window;
    ProjectList app(window);
    QCOMPARE(window.created, &app);
    QCOMPARE(window.loads, 0);
    app.display();
    QCOMPARE(window.loads, 1);
    QCOMPARE(app.fileName(), env.path("project.dat"));
}

void TestProjectList::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("gap skipped") << QByteArray("[Accounts]\r\n1=Alpha\r\n2=\r\n3=Gamma\r\nLast=3\r\n")
                                 << QStringList({"Alpha", "Gamma"});
    QTest::newRow("keys above Last unread")
        << QByteArray("[Accounts]\r\nLast=2\r\n1=A\r\n2=B\r\n3=C\r\n4=D\r\n5=E\r\n")
        << QStringList({"A", "B"});
    QTest::newRow("outer blanks dropped, inner kept")
        << QByteArray("[Accounts]\r\n1=   My  Shop   \r\nLast=1\r\n") << QStringList({"My  Shop"});
    QTest::newRow("Last rounded") << QByteArray("[Accounts]\r\n1=A\r\n2=B\r\n3=C\r\nLast=2.5\r\n")
                                  << QStringList({"A", "B"});
    QTest::newRow("no Last") << QByteArray("[Accounts]\r\n1=A\r\n") << QStringList();
    QTest::newRow("Last not a number") << QByteArray("[Accounts]\r\n1=A\r\nLast=many\r\n") << QStringList();
    QTest::newRow("no file") << QByteArray() << QStringList();
}

void TestProjectList::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    TestEnv env;
    if (!file.isEmpty())
        TestEnv::writeFile(env.path("project.dat"), file);
    FakeMainWindow window;
    ProjectList app(window);
    QVERIFY(app.load());
    QCOMPARE(window.names, names);
    QVERIFY(env.log().isEmpty());
}

void TestProjectList::loadStopsAtError()
{
    TestEnv env;
    // The same list with its true count, loaded a thousand times, is the reference: a load
    // that went on up to the count would take some million times as long as one.
    const QByteArray accounts = "[Accounts]\r\n1=A\r\n2=B\r\n3=C\r\nLast=";
    TestEnv::writeFile(env.path("project.dat"), accounts + "3\r\n");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 1000; ++i) {
        FakeMainWindow window;
        window.failName = "B";
        ProjectList app(window);
        app.load();
    }
    const qint64 reference = timer.nsecsElapsed();
    TestEnv::writeFile(env.path("project.dat"), accounts + "2000000000\r\n");
    platform::IniFile::clearCache();
    FakeMainWindow window;
    window.failName = "B";
    ProjectList app(window);
    timer.restart();
    QVERIFY(!app.load());
    QVERIFY2(timer.nsecsElapsed() < reference,
             qPrintable(QString("%1 ns, reference %2 ns").arg(timer.nsecsElapsed()).arg(reference)));
    QCOMPARE(window.names, QStringList({"A"}));
    QVERIFY(env.log().contains("clsMain_loadAccount_Error: Invalid procedure call or argument"));
}

void TestProjectList::saveAfterDelete()
{
    TestEnv env;
    FakeMainWindow window;
    ProjectList app(window);
    window.names = QStringList({"Alpha", "Beta", "Gamma"});
    QVERIFY(app.save());
    QCOMPARE(TestEnv::readFile(env.path("project.dat")),
             QByteArray("[Accounts]\r\n1=Alpha\r\n2=Beta\r\n3=Gamma\r\nLast=3\r\n"));
    window.names.removeLast();
    QVERIFY(app.save());
    QCOMPARE(TestEnv::readFile(env.path("project.dat")),
             QByteArray("[Accounts]\r\n1=Alpha\r\n2=Beta\r\n3=Gamma\r\nLast=2\r\n"));

    FakeMainWindow next;
    ProjectList again(next);
    QVERIFY(again.load());
    QCOMPARE(next.names, QStringList({"Alpha", "Beta"}));
}

void TestProjectList::saveError()
{
    TestEnv env;
    FakeMainWindow window;
    ProjectList app(window);
    window.names = QStringList({"Alpha", "Beta"});
    window.failAt = 1;
    QVERIFY(!app.save());
    QVERIFY(env.log().contains("SaveAccount_Error: Subscript out of range"));
    QCOMPARE(TestEnv::readFile(env.path("project.dat")), QByteArray("[Accounts]\r\n1=Alpha\r\n"));
}

QTEST_GUILESS_MAIN(TestProjectList)
#include "tst_projectlist.moc"
