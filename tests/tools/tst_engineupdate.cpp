/*
 * Tests the engine data update dialog against a fake server. Each test gets a fresh TestEnv, its
 * own temporary folder through TMPDIR, the test engine file, and dealer settings whose update
 * server is the fake one. Tests route the download path to a reply, click Start and wait until the
 * dialog is no longer busy. They then check the labels and buttons, the engine file on disk and
 * whether the engine table loads. cleanup resets the shared settings and fails any test that
 * leaves entries in the temporary folder.
 */
#include "foundation/DealerSettings.h"
#include "foundation/Startup.h"
#include "lookup/EngineTable.h"
#include "support/FakeSearchEngine.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"
#include "tools/EngineDataFile.h"
#include "tools/EngineDataUpdateDialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;

namespace {

// A small engine file with one market, one engine with its section markers and one suggestion
// service. An accepted download is compared with this text plus the CRLF that the replace adds.
const QByteArray kNewEngines =
    "[Markets]\r\n1=Fresh\r\n\r\n[Fresh]\r\n1=Fresh Engine\r\n\r\n[Fresh Engine]\r\n"
    "EngineURL=http://fresh.example\r\nQueryKeyword1=/s?q=\r\n"
    "Sectionstart=<li>\r\nSectionEnd=</li>\r\n\r\n[KeywordBuilder]\r\n1=Fresh Suggest\r\n\r\n"
    "[Fresh Suggest]\r\nQuerySuggest1=http://fresh.example/ac?q=\r\nSuggestSectionStart=<s>\r\n"
    "SuggestSectionEnd=</s>\r\nbeginCountSection=<c>\r\nendCountSection=</c>\r\n"
    "begineKeywordSection=<p>\r\nendKeywordSection=</p>\r\n";

// The engine file shipped with the sources; it is empty when it cannot be read, which
// shippedEngineDataIsUsable turns into a failure.
QByteArray shippedEngineData()
{
    QFile shipped(QStringLiteral(ZO_SOURCE_DATA_DIR "/zoreng4.dat"));
    return shipped.open(QIODevice::ReadOnly) ? shipped.readAll() : QByteArray();
}

// The dialog with its controls at hand.
struct Update
{
    // Looks controls up by object name; findChild gives null when no child has that name.
    template <typename T> T* get(const char* name) { return dialog.findChild<T*>(QLatin1String(name)); }
    QLabel* message() { return get<QLabel>("messageLabel"); }
    QLabel* connectStatus() { return get<QLabel>("connectStatusLabel"); }
    QProgressBar* progress() { return get<QProgressBar>("progressBar"); }
    QPushButton* start() { return get<QPushButton>("startButton"); }
    QPushButton* close() { return get<QPushButton>("closeButton"); }
    // An error shows in red: the message label's style sheet then holds the colour 255, 0, 0.
    bool redMessage() { return message()->styleSheet().contains("255, 0, 0"); }

    EngineDataUpdateDialog dialog;
};

} // namespace

class TestEngineUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void downloadAddress_data();
    void downloadAddress();
    void shippedEngineDataIsUsable();
    void checkNeedsNoTemporaryFolder();
    void successReplacesFileAndTableReloads();
    void refusedReplyKeepsOldFile_data();
    void refusedReplyKeepsOldFile();
    void cutEngineDataKeepsOldFile_data();
    void cutEngineDataKeepsOldFile();
    void unfetchableAddressReturnsToIdle();
    void writeFailureShowsError();
    void stopDuringDownload();
    void closeBoxWhileBusy();
    void openForReportsAndDeletes();
    void automaticModeClosesItself();

private:
    void useUpdateServer(const QString& base);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeSearchEngine> m_server;
    QByteArray m_oldFile;
    // The temporary folder the program sees: every test leaves it as empty as it found it.
    std::unique_ptr<QTemporaryDir> m_temp;
    QByteArray m_oldTemp;
    bool m_hadTemp = false;
};

void TestEngineUpdate::init()
{
    // TMPDIR is set before the server and the program values are made, so any temporary file the
    // code creates lands in m_temp. The previous value is kept so cleanup can put it back.
    m_env = std::make_unique<TestEnv>();
    m_temp = std::make_unique<QTemporaryDir>();
    m_hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    m_oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temp->path()));
    m_server = std::make_unique<FakeSearchEngine>();
    // The test engine file is written before m_oldFile is read. m_oldFile is therefore the file
    // that refused downloads must leave unchanged.
    testsupport::writeTestEngineFile(m_server->port());
    m_oldFile = TestEnv::readFile(startup::engineDataFile);
    // This comes last because it needs both the server's address and the config folder that
    // TestEnv made.
    useUpdateServer(m_server->baseUrl());
}

void TestEngineUpdate::cleanup()
{
    // The dealer settings are a global value, so they are dropped first; no later test then sees
    // this test's update server.
    startup::dealerSettings.reset();
    m_server.reset();
    m_env.reset();
    if (m_hadTemp)
        qputenv("TMPDIR", m_oldTemp);
    else
        qunsetenv("TMPDIR");
    // The leftovers are listed before m_temp is removed, and compared only afterwards, because a
    // failing QCOMPARE returns from cleanup and would skip the removal.
    const QStringList left =
        QDir(m_temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    m_temp.reset();
    QCOMPARE(left, QStringList());
}

void TestEngineUpdate::useUpdateServer(const QString& base)
{
    // Writes the dealer settings file into the config folder with the given update server, then
    // loads a fresh DealerSettings from it. An empty base leaves UpdateServer empty.
    TestEnv::writeFile(m_env->configDir() + "zenthsoft.ini",
                       "[Dealer]\r\nName=Acme\r\nWebSite=www.acme.example\r\nUpdateServer=" + base.toUtf8() +
                           "\r\n");
    startup::dealerSettings = std::make_shared<DealerSettings>();
    startup::dealerSettings->load();
}

void TestEngineUpdate::downloadAddress_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("address");
    // The address is the server followed by /enginedata/zoreng4.dat. A trailing slash on the
    // server is not doubled, and a built-in server is used when none is set.
    QTest::newRow("as set") << "https://updates.acme.example"
                            << "https://updates.acme.example/enginedata/zoreng4.dat";
    QTest::newRow("trailing slash") << "https://updates.acme.example/"
                                    << "https://updates.acme.example/enginedata/zoreng4.dat";
    QTest::newRow("not set: built-in") << ""
                                       << "https://www.example.com/enginedata/zoreng4.dat";
}

void TestEngineUpdate::downloadAddress()
{
    QFETCH(QString, server);
    QFETCH(QString, address);
    useUpdateServer(server);
    QCOMPARE(EngineDataUpdateDialog::downloadAddress(), address);
}

void TestEngineUpdate::shippedEngineDataIsUsable()
{
    // The check must take real engine definitions, not only the tests' own.
    const QByteArray shipped = shippedEngineData();
    QVERIFY(!shipped.isEmpty());
    QVERIFY(EngineDataFile::isUsable(QString::fromUtf8(shipped)));
    // m_oldFile, the test engines' file, passes the same check.
    QVERIFY(EngineDataFile::isUsable(QString::fromUtf8(m_oldFile)));
}

void TestEngineUpdate::checkNeedsNoTemporaryFolder()
{
    // The download is checked in memory: with no temporary folder to write in, a good
    // file is still taken and a bad one still refused.
    qputenv("TMPDIR", QFile::encodeName(m_temp->filePath("missing")));
    QVERIFY(EngineDataFile::isUsable(QString::fromUtf8(kNewEngines)));
    // This text lists a market and its engine but has no section defining the engine, so it is
    // refused.
    QVERIFY(!EngineDataFile::isUsable("[Markets]\r\n1=M\r\n[M]\r\n1=E\r\n"));
    QVERIFY(EngineDataFile::replace(QString::fromUtf8(kNewEngines)));
    // replace writes the text with a CRLF added at the end.
    QCOMPARE(TestEnv::readFile(startup::engineDataFile), kNewEngines + "\r\n");
}

void TestEngineUpdate::successReplacesFileAndTableReloads()
{
    // The latency keeps the download open long enough to see the busy state right after the click.
    m_server->route("/enginedata/zoreng4.dat", FakeReply::page(kNewEngines, "text/plain"));
    m_server->setLatency(50);
    Update u;
    QCOMPARE(u.dialog.windowTitle(), "Update Engine Data");
    QCOMPARE(u.message()->text(), EngineDataUpdateDialog::IntroText);
    QVERIFY(u.connectStatus()->isHidden());
    // The progress bar has three steps: it reads 1 once the download starts and 3 on success.
    QCOMPARE(u.progress()->maximum(), 3);
    QCOMPARE(u.close()->text(), "Close");

    u.start()->click();
    QCOMPARE(u.start()->text(), "Stop");
    QVERIFY(!u.close()->isEnabled());
    QCOMPARE(u.progress()->value(), 1);
    QCOMPARE(u.message()->text(), EngineDataUpdateDialog::WaitText);
    QVERIFY(!u.connectStatus()->isHidden());
    QCOMPARE(u.connectStatus()->text(), "Connecting to web server .....");

    // QTRY_ polls while running the event loop, which the download needs in order to finish.
    QTRY_VERIFY(!u.dialog.isBusy());
    QCOMPARE(m_server->lastRequest().pathAndQuery(), "/enginedata/zoreng4.dat");
    QCOMPARE(TestEnv::readFile(startup::engineDataFile), kNewEngines + "\r\n");
    QVERIFY(u.dialog.replaced());
    QCOMPARE(u.progress()->value(), 3);
    QCOMPARE(u.message()->text(), EngineDataUpdateDialog::SuccessText);
    QVERIFY(!u.redMessage());
    QVERIFY(!u.start()->isEnabled());
    QCOMPARE(u.start()->text(), "Start");
    QVERIFY(u.close()->isEnabled());
    QCOMPARE(u.close()->text(), "Finish");
    QVERIFY(u.connectStatus()->isHidden());

    // A fresh EngineTable reads the replaced file: only the downloaded market and engine remain,
    // named as "market|engine".
    EngineTable table;
    QVERIFY(table.load());
    QCOMPARE(table.marketEngineNames(), QStringList{"Fresh|Fresh Engine"});
}

void TestEngineUpdate::refusedReplyKeepsOldFile_data()
{
    QTest::addColumn<FakeReply>("reply");
    // Each row must leave the old file in place. The rows cover no [Markets] section, a section
    // name in the wrong case and a page that only mentions [Markets]. They also cover an engine
    // section with no markers, an engine a market names but never defines, no suggestion service,
    // an empty body and a server error that carries good data.
    QTest::newRow("no [Markets]") << FakeReply::page("Engine data moved.", "text/plain");
    QByteArray lower = kNewEngines;
    lower.replace("[Markets]", "[markets]");
    QTest::newRow("section name in lower case") << FakeReply::page(lower, "text/plain");
    QTest::newRow("error page naming [Markets]") << FakeReply::page(
        "<html><body><h1>Proxy error</h1><p>Section [Markets] not found.</p></body></html>");
    QTest::newRow("[Markets] without a usable engine") << FakeReply::page(
        "[Markets]\r\n1=M\r\n[M]\r\n1=E\r\n[E]\r\nEngineURL=http://e.example\r\n", "text/plain");
    QByteArray unnamed = kNewEngines;
    unnamed.replace("1=Fresh Engine\r\n", "1=Fresh Engine\r\n2=Lost Engine\r\n");
    QTest::newRow("a market names an engine it does not define") << FakeReply::page(unnamed, "text/plain");
    // The present file offers the keyword builder services; this one offers none.
    const QByteArray noSuggestions = kNewEngines.left(kNewEngines.indexOf("[KeywordBuilder]"));
    QTest::newRow("no suggestion service") << FakeReply::page(noSuggestions, "text/plain");
    QTest::newRow("empty reply") << FakeReply::empty();
    QTest::newRow("server error with engine data") << FakeReply::error(500, kNewEngines);
}

void TestEngineUpdate::refusedReplyKeepsOldFile()
{
    QFETCH(FakeReply, reply);
    m_server->route("/enginedata/zoreng4.dat", reply);
    Update u;
    u.start()->click();
    QTRY_VERIFY(!u.dialog.isBusy());
    QCOMPARE(TestEnv::readFile(startup::engineDataFile), m_oldFile);
    QVERIFY(!u.dialog.replaced());
    QCOMPARE(u.message()->text(), EngineDataUpdateDialog::ErrorText);
    QVERIFY(u.redMessage());
    QVERIFY(u.start()->isEnabled());
    QCOMPARE(u.start()->text(), "Start");
    QVERIFY(u.close()->isEnabled());
    QCOMPARE(u.close()->text(), "Finish");
    QVERIFY(u.connectStatus()->isHidden());
}

void TestEngineUpdate::cutEngineDataKeepsOldFile_data()
{
    // Where the download of the shipped file ends; -1: it arrives whole.
    QTest::addColumn<QByteArray>("cutBefore");
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<bool>("accepted");
    // Each row cuts the shipped file at cutAt bytes past the last occurrence of cutBefore, or at
    // cutAt bytes when there is no marker. A cutAt of -1 sends the file whole; "half of it" cuts
    // at the middle byte.
    const int half = int(shippedEngineData().size() / 2);
    QTest::newRow("half of it") << QByteArray() << half << false;
    QTest::newRow("after the markets list") << QByteArray("[International]") << 0 << false;
    QTest::newRow("before the first engine") << QByteArray("[Bing]") << 0 << false;
    QTest::newRow("inside an engine's section")
        << QByteArray("Sectionstart=<li class=\"b_algo") << 0 << false;
    // Five bytes past the marker leave "Secti", which cuts a key in the middle of its name.
    QTest::newRow("in the middle of a key") << QByteArray("SectionEnd=</li>") << 5 << false;
    QTest::newRow("before the last market engine's markers")
        << QByteArray("Sectionstart=<div class=\"compTitle") << 0 << false;
    QTest::newRow("before the suggestion service") << QByteArray("[Google Suggest]") << 0 << false;
    QTest::newRow("inside the suggestion service")
        << QByteArray("beginCountSection=<CompleteSuggestion>") << 0 << false;
    QTest::newRow("without its last line") << QByteArray("endKeywordSection=\"/>") << 0 << false;
    QTest::newRow("whole") << QByteArray() << -1 << true;
}

void TestEngineUpdate::cutEngineDataKeepsOldFile()
{
    QFETCH(QByteArray, cutBefore);
    QFETCH(int, cutAt);
    QFETCH(bool, accepted);
    const QByteArray shipped = shippedEngineData();
    // The shipped file is written as the current file first, so a refused cut must leave it
    // unchanged byte for byte.
    TestEnv::writeFile(startup::engineDataFile, shipped);
    QByteArray sent = shipped;
    if (!cutBefore.isEmpty()) {
        // The last such place: the later in the file, the more a cut leaves.
        const qsizetype at = shipped.lastIndexOf(cutBefore);
        // A marker missing from the shipped file, or found only at its start, fails here instead
        // of sending an uncut file.
        QVERIFY(at > 0);
        sent = shipped.left(at + cutAt);
    } else if (cutAt >= 0) {
        sent = shipped.left(cutAt);
    }
    m_server->route("/enginedata/zoreng4.dat", FakeReply::page(sent, "text/plain"));
    Update u;
    u.start()->click();
    QTRY_VERIFY(!u.dialog.isBusy());
    QCOMPARE(u.dialog.replaced(), accepted);
    QCOMPARE(u.redMessage(), !accepted);
    if (!accepted) {
        QCOMPARE(TestEnv::readFile(startup::engineDataFile), shipped);
        QCOMPARE(u.message()->text(), EngineDataUpdateDialog::ErrorText);
        return;
    }
    QCOMPARE(u.message()->text(), EngineDataUpdateDialog::SuccessText);
    EngineTable table;
    QVERIFY(table.load());
    // The whole shipped file must load with 11 market engine names; when the table gives no name
    // list, the size counts as 0.
    QCOMPARE(table.marketEngineNames().value_or(QStringList()).size(), 11);
}

void TestEngineUpdate::unfetchableAddressReturnsToIdle()
{
    // This download cannot fetch an ftp address. The dialog must still return to idle with a red
    // message and allow another Start.
    useUpdateServer("ftp://127.0.0.1");
    Update u;
    u.start()->click();
    QTRY_VERIFY(!u.dialog.isBusy());
    QVERIFY(u.redMessage());
    QVERIFY(u.start()->isEnabled());
    QCOMPARE(u.close()->text(), "Finish");
    QCOMPARE(TestEnv::readFile(startup::engineDataFile), m_oldFile);
    // A new attempt is possible.
    useUpdateServer(m_server->baseUrl());
    m_server->route("/enginedata/zoreng4.dat", FakeReply::page(kNewEngines, "text/plain"));
    u.start()->click();
    // Only replaced is awaited, because the same dialog now succeeds on its second attempt.
    QTRY_VERIFY(u.dialog.replaced());
}

void TestEngineUpdate::writeFailureShowsError()
{
    // The engine file's folder cannot be made: a plain file stands in its place.
    TestEnv::writeFile(m_env->configDir() + "blocked", "x");
    // The path points under that plain file, so creating its folder fails.
    startup::engineDataFile = m_env->configDir() + "blocked/zoreng4.dat";
    m_server->route("/enginedata/zoreng4.dat", FakeReply::page(kNewEngines, "text/plain"));
    Update u;
    u.start()->click();
    QTRY_VERIFY(!u.dialog.isBusy());
    QVERIFY(!u.dialog.replaced());
    QVERIFY(u.redMessage());
    QVERIFY(u.start()->isEnabled());
    // The failure must reach the error log with this exact prefix.
    QVERIFY(m_env->log().contains("frmUpdateEngines_ProcessData:  "));
}

void TestEngineUpdate::stopDuringDownload()
{
    m_server->route("/enginedata/zoreng4.dat", FakeReply::hang());
    Update u;
    u.start()->click();
    // Waiting until the server holds the request makes sure Stop hits a download in progress.
    QTRY_COMPARE(m_server->hangingCount(), 1);
    u.start()->click(); // Stop
    QTRY_VERIFY(!u.dialog.isBusy());
    // disconnected reports the stopped download; the file stays untouched and the busy cursor is
    // off.
    QVERIFY(u.dialog.disconnected());
    QCOMPARE(TestEnv::readFile(startup::engineDataFile), m_oldFile);
    QVERIFY(u.start()->isEnabled());
    QCOMPARE(u.start()->text(), "Start");
    QCOMPARE(u.close()->text(), "Finish");
    QVERIFY(u.close()->isEnabled());
    QVERIFY(!m_env->cursor().busy);
}

void TestEngineUpdate::closeBoxWhileBusy()
{
    m_server->route("/enginedata/zoreng4.dat", FakeReply::hang());
    Update u;
    QSignalSpy finished(&u.dialog, &QDialog::finished);
    u.dialog.open();
    u.start()->click();
    QTRY_COMPARE(m_server->hangingCount(), 1);
    // Neither close() nor Escape ends the dialog while it is busy: it stays visible and finished
    // is not emitted.
    u.dialog.close();
    QTest::keyClick(&u.dialog, Qt::Key_Escape);
    QVERIFY(u.dialog.isVisible());
    QCOMPARE(finished.size(), 0);

    // Releasing the held request with a reply that is not engine data ends the download with an
    // error. After that, close works and finished is emitted exactly once.
    m_server->release(FakeReply::page("not engine data"));
    QTRY_VERIFY(!u.dialog.isBusy());
    u.dialog.close();
    QVERIFY(!u.dialog.isVisible());
    QCOMPARE(finished.size(), 1);
}

void TestEngineUpdate::openForReportsAndDeletes()
{
    m_server->route("/enginedata/zoreng4.dat", FakeReply::page(kNewEngines, "text/plain"));
    QList<bool> outcomes;
    QPointer<EngineDataUpdateDialog> dialog =
        EngineDataUpdateDialog::openFor(nullptr, [&](bool replaced) { outcomes.append(replaced); });
    QVERIFY(dialog->isVisible());
    QVERIFY(outcomes.isEmpty());
    dialog->findChild<QPushButton*>("startButton")->click();
    QTRY_VERIFY(dialog->replaced());
    QVERIFY(outcomes.isEmpty());
    dialog->findChild<QPushButton*>("closeButton")->click(); // Finish
    QCOMPARE(outcomes, QList<bool>{true});
    // After Finish the dialog deletes itself, and the QPointer reads null once the event loop has
    // processed the deletion.
    QTRY_VERIFY(dialog.isNull());
}

void TestEngineUpdate::automaticModeClosesItself()
{
    m_server->route("/enginedata/zoreng4.dat", FakeReply::page(kNewEngines, "text/plain"));
    Update u;
    QSignalSpy finished(&u.dialog, &QDialog::finished);
    u.dialog.open();
    // autoUpdate starts the download itself and, on success, closes the dialog, so finished is
    // emitted once.
    u.dialog.autoUpdate();
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(u.dialog.replaced());
    QVERIFY(!u.dialog.isVisible());
}

QTEST_MAIN(TestEngineUpdate)
#include "tst_engineupdate.moc"
