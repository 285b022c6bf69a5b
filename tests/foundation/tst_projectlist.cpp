/*
 * Tests ProjectList against a fake main window that records the create and load calls, keeps the
 * project box as a plain string list, and can throw on one chosen name or index. Each test makes a
 * TestEnv, writes project.dat or leaves it absent, builds a ProjectList on the fake, and checks
 * the names loaded, the bytes saved, the log lines and the shown messages. Damaged lists are
 * checked twice: once set aside under a timestamped name taken from a fixed clock, and once with
 * RenameBlock stopping the rename, in which case later saves are refused.
 */
#include "foundation/ErrorLog.h"
#include "foundation/ProjectList.h"
#include "platform/AppError.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using testsupport::TestEnv;

namespace {

// The main window as the application object sees it: a plain list for the project box.
class FakeMainWindow : public MainWindowHost, public ProjectBox
{
public:
    // Records which ProjectList handed itself in, so a test can check that the constructor passes
    // itself.
    void create(ProjectList* app) override { created = app; }
    // Only counts calls, so a test can check that construction does not load and display loads
    // exactly once.
    void load() override { ++loads; }
    ProjectBox& projectBox() override { return *this; }
    int count() const override { return int(names.size()); }
    QString item(int index) const override
    {
        // failAt makes a save fail partway through reading the box. The default of -1 matches no
        // valid index.
        if (index == failAt)
            throw platform::AppError(platform::err::SubscriptOutOfRange);
        return names.at(index);
    }
    void addItem(const QString& name) override
    {
        // failName makes a load fail at one name. A name that throws is not appended.
        if (name == failName)
            throw platform::AppError(platform::err::InvalidCall);
        names.append(name);
    }

    ProjectList* created = nullptr;
    int loads = 0;
    // Both directions go through this list: load fills it through addItem, and save reads it
    // through count and item.
    QStringList names;
    QString failName;
    int failAt = -1;
};

// Keeps a file from being renamed while it lives: its folder read-only for a user; for root,
// who passes permission checks, the file marked immutable.
class RenameBlock
{
public:
    // The effective uid decides the method, because root passes directory permission checks. For a
    // user, a folder without the write bit forbids renaming its entries.
    explicit RenameBlock(const QString& path)
        : m_path(path), m_folder(QFileInfo(path).absolutePath()), m_root(::geteuid() == 0)
    {
        m_blocking = m_root ? setImmutable(true)
                            : QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Restores only what the constructor managed to set. For a user, the folder is given owner
    // read, write and execute.
    ~RenameBlock()
    {
        if (!m_blocking)
            return;
        if (m_root)
            setImmutable(false);
        else
            QFile::setPermissions(m_folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool isBlocking() const { return m_blocking; }

private:
    // Opens the file, reads its attribute flags and writes them back with only the immutable bit
    // changed. Returns false if the open or either ioctl fails, such as on a file system without
    // these flags.
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    QString m_path;
    QString m_folder;
    bool m_root;
    bool m_blocking = false;
};

} // namespace

class TestProjectList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handsItselfToTheWindow();
    void load_data();
    void load();
    void damagedListSetAside_data();
    void damagedListSetAside();
    void damagedListNotRenamed();
    void loadStopsAtError();
    void saveAfterDelete();
    void saveError();
};

void TestProjectList::handsItselfToTheWindow()
{
    TestEnv env;
    FakeMainWindow window;
    // Construction alone must call create but not load.
    ProjectList app(window);
    QCOMPARE(window.created, &app);
    QCOMPARE(window.loads, 0);
    app.display();
    QCOMPARE(window.loads, 1);
    // The list's path resolves inside the environment's data folder.
    QCOMPARE(app.fileName(), env.path("project.dat"));
}

void TestProjectList::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    // Key 2 is empty, so it adds nothing, and the result is Alpha, Gamma.
    QTest::newRow("gap skipped") << QByteArray("[Accounts]\r\n1=Alpha\r\n2=\r\n3=Gamma\r\nLast=3\r\n")
                                 << QStringList({"Alpha", "Gamma"});
    // Last appears before the keys, yet only keys 1 to Last are read.
    QTest::newRow("keys above Last unread")
        << QByteArray("[Accounts]\r\nLast=2\r\n1=A\r\n2=B\r\n3=C\r\n4=D\r\n5=E\r\n")
        << QStringList({"A", "B"});
    QTest::newRow("outer blanks dropped, inner kept")
        << QByteArray("[Accounts]\r\n1=   My  Shop   \r\nLast=1\r\n") << QStringList({"My  Shop"});
    // A fractional Last of 2.5 yields two names here.
    QTest::newRow("Last rounded") << QByteArray("[Accounts]\r\n1=A\r\n2=B\r\n3=C\r\nLast=2.5\r\n")
                                  << QStringList({"A", "B"});
    // "Last" is read as the load reads every count: blanks after the sign are skipped.
    QTest::newRow("Last with a sign and a blank")
        << QByteArray("[Accounts]\r\n1=A\r\n2=B\r\n3=C\r\nLast=+ 2\r\n") << QStringList({"A", "B"});
    // Last=0 loads nothing even though names 1 and 2 are present, and this is not treated as
    // damage.
    QTest::newRow("Last 0 before old names")
        << QByteArray("[Accounts]\r\n1=A\r\n2=B\r\nLast=0\r\n") << QStringList();
    // A lowercase section name is accepted. An empty Last and an empty name give no names, and
    // this is not damage.
    QTest::newRow("section without names or Last")
        << QByteArray("[accounts]\r\nLast=\r\n1=\r\n") << QStringList();
    QTest::newRow("empty file") << QByteArray("\r\n") << QStringList();
    // An empty byte array means no file is written, so this row covers a missing list.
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
    QVERIFY(env.messages().shown.isEmpty());
    // A list that reads is left as it is.
    QCOMPARE(QDir(env.dataRoot()).entryList(QDir::Files),
             file.isEmpty() ? QStringList() : QStringList{"project.dat"});
    // A readable list must stay byte for byte as it was.
    if (!file.isEmpty())
        QCOMPARE(TestEnv::readFile(env.path("project.dat")), file);
}

void TestProjectList::damagedListSetAside_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("cut before Last") << QByteArray("[Accounts]\r\n1=Shop\r\n2=Ot");
    QTest::newRow("names with a count that is no number") << QByteArray("[Accounts]\r\n1=A\r\nLast=many\r\n");
    QTest::newRow("names with a count in other digits")
        << QByteArray("[Accounts]\r\n1=A\r\nLast=\xd9\xa3\r\n");
    QTest::newRow("no Accounts section") << QByteArray("[Projects]\r\n1=Shop\r\nLast=1\r\n");
    // The explicit length is needed because the literal holds a NUL, where the pointer-only
    // constructor would stop.
    QTest::newRow("a list with binary bytes") << QByteArray("[Accounts]\r\n1=Shop\r\nLast=1\r\n\0\x01", 29);
    QByteArray random(4096, Qt::Uninitialized);
    // The fixed seed gives the same 4 KB every run, so a failure can be reproduced.
    QRandomGenerator bytes(37);
    for (char& c : random)
        c = char(bytes.bounded(256));
    QTest::newRow("4 KB of random bytes") << random;
}

// A list that is there but cannot be read is said, kept whole beside itself, and the program
// goes on without projects; the next save starts a new list and leaves the copy alone.
void TestProjectList::damagedListSetAside()
{
    QFETCH(QByteArray, file);
    TestEnv env;
    // Fixing the clock makes the set-aside name predictable: the date with dashes and the time as
    // six digits, between "project-damaged-" and ".dat".
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    const QString list = env.path("project.dat");
    TestEnv::writeFile(list, file);
    FakeMainWindow window;
    ProjectList app(window);
    // Damage is reported to the user, but load still returns true.
    QVERIFY(app.load());
    QCOMPARE(window.names, QStringList());

    const QString aside = env.path("project-damaged-2026-12-14-093005.dat");
    QCOMPARE(TestEnv::readFile(aside), file);
    QVERIFY(!QFileInfo::exists(list));
    QCOMPARE(env.messages().shown.size(), 1);
    const testsupport::ShownMessage m = env.messages().shown[0];
    QCOMPARE(m.text, "The project list " + list +
                         " could not be read, so the program starts without projects. The file was kept as " +
                         aside + ". The projects' own folders are left as they are.");
    QCOMPARE(m.title, QStringLiteral("Open File"));
    QCOMPARE(m.style, platform::mb::Exclamation);
    QVERIFY(env.log().contains("clsMain_loadAccount_Error: the project list " + list +
                               " could not be read; renamed to " + aside + "\r\n"));

    window.names = QStringList({"New"});
    // The first save after a set-aside writes a new list at the original path. The kept copy must
    // stay unchanged.
    QVERIFY(app.save());
    QCOMPARE(TestEnv::readFile(list), QByteArray("[Accounts]\r\n1=New\r\nLast=1\r\n"));
    QCOMPARE(TestEnv::readFile(aside), file);
}

// A damaged list that cannot be renamed stays as it is: it is said, and never written over.
void TestProjectList::damagedListNotRenamed()
{
    TestEnv env;
    const QString list = env.path("project.dat");
    const QByteArray cut("[Accounts]\r\n1=Shop\r\n2=Ot");
    TestEnv::writeFile(list, cut);
    ErrorLog::write(QStringLiteral("before")); // the log is open before its folder closes
    const RenameBlock block(list);
    // Without either kind of block, the rename would succeed and this case could not be reached.
    if (!block.isBlocking())
        QSKIP("this file system cannot keep a file from being renamed");
    FakeMainWindow window;
    ProjectList app(window);
    // Load still succeeds. Only the message and the log line differ from the set-aside case.
    QVERIFY(app.load());
    QCOMPARE(env.messages().shown.size(), 1);
    QCOMPARE(
        env.messages().shown[0].text,
        "The project list " + list +
            " could not be read, so the program starts without projects. The file could not be renamed "
            "to keep it, so it is left as it is, and changes to the project list are not saved until the "
            "program is started again.");
    QVERIFY(env.log().contains("clsMain_loadAccount_Error: the project list " + list +
                               " could not be read and could not be renamed; it is left as it is\r\n"));
    window.names = QStringList({"New"});
    // Save refuses and logs the reason, so the damaged bytes survive.
    QVERIFY(!app.save());
    QVERIFY(env.log().contains("SaveAccount_Error: the project list " + list +
                               " could not be read at start and is not written over\r\n"));
    QCOMPARE(TestEnv::readFile(list), cut);
}

void TestProjectList::loadStopsAtError()
{
    TestEnv env;
    // The same list with its true count, loaded a thousand times, is the reference: a load
    // that went on up to the count would take some million times as long as one.
    const QByteArray accounts = "[Accounts]\r\n1=A\r\n2=B\r\n3=C\r\nLast=";
    // A three-name list with its true count, loaded a thousand times, gives the time budget.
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
    // Without clearing, a cached copy of the earlier file with Last=3 could be read instead of the
    // new count.
    platform::IniFile::clearCache();
    FakeMainWindow window;
    window.failName = "B";
    ProjectList app(window);
    timer.restart();
    // addItem throws at B, so load returns false. It must stop there instead of looping toward the
    // two billion in Last.
    QVERIFY(!app.load());
    QVERIFY2(timer.nsecsElapsed() < reference,
             qPrintable(QString("%1 ns, reference %2 ns").arg(timer.nsecsElapsed()).arg(reference)));
    // Only the name before the failing one reaches the box.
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
    // Saving two names rewrites Last=2 but leaves 3=Gamma in the file. The reload then shows that
    // Last alone bounds what is read.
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
    // item(1) throws, so the save stops after writing 1=Alpha, without a Last line, and returns
    // false.
    QVERIFY(!app.save());
    QVERIFY(env.log().contains("SaveAccount_Error: Subscript out of range"));
    QCOMPARE(TestEnv::readFile(env.path("project.dat")), QByteArray("[Accounts]\r\n1=Alpha\r\n"));
}

// Runs the tests under a core application with no GUI.
QTEST_GUILESS_MAIN(TestProjectList)
#include "tst_projectlist.moc"
