/*
 * Drives OptimizerWindow through its named child controls by way of the Window helper. TestEnv
 * stands in for the file dialog, message boxes, desktop opener, busy cursor and log, and
 * FakeSearchEngine serves web pages. Each test gets a fresh TestEnv and a pinned clock in init, so
 * report dates match expectedReport. cleanup clears any OptimizerJob check hook before the
 * environment goes. The tests cover the history file round trip, address checks, web fetches and
 * local-file analysis, cancelling or closing at each stage, and the one-window rule.
 */
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "support/FakeSearchEngine.h"
#include "support/TestEnv.h"
#include "tools/AdviceReport.h"
#include "tools/OptimizerWindow.h"
#include "tools/PageAnalysis.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <atomic>
#include <thread>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;

namespace {

// The page most tests serve or write to disk; expectedReport analyses this same text, so a fetched
// report can be compared byte for byte.
const QByteArray kPage = "<html><head><title>Shoes</title><meta name=\"keywords\" content=\"shoes, red\">"
                         "<meta name=\"description\" content=\"Red shoes for sale\"></head>"
                         "<body>Red shoes and more shoes</body></html>";

// The window with its controls at hand.
struct Window
{
    // The window is held through a QPointer so tests can see it delete itself after closing. If it
    // is already gone, data() is null and the destructor's delete does nothing.
    Window() : window(new OptimizerWindow) { window->show(); }
    ~Window() { delete window.data(); }

    // findChild matches both type and object name and returns null when no such child exists; the
    // accessors below pass that pointer straight on.
    template <typename T> T* get(const char* name) { return window->findChild<T*>(QLatin1String(name)); }
    QComboBox* site() { return get<QComboBox>("siteBox"); }
    QPushButton* optimizer() { return get<QPushButton>("optimizerButton"); }
    QPushButton* closeButton() { return get<QPushButton>("closeButton"); }
    QToolButton* fileButton() { return get<QToolButton>("fileButton"); }
    QString status() { return get<QLabel>("statusPanel")->text(); }

    // Items in combo order: index 0 is the newest entry, as historyKeepsThirty shows with site31
    // at the top.
    QStringList entries()
    {
        QStringList out;
        for (int i = 0; i < site()->count(); ++i)
            out.append(site()->itemText(i));
        return out;
    }
    // The same button starts a job and cancels a running one, so calling run while busy cancels
    // instead of starting.
    void run(const QString& address)
    {
        site()->setEditText(address);
        optimizer()->click();
    }
    // The resting state: caption back from &Cancel to &Optimizer and both buttons enabled; tests
    // poll this with QTRY to wait out a fetch or analysis.
    bool idle()
    {
        return optimizer()->text() == QLatin1String("&Optimizer") && optimizer()->isEnabled() &&
               closeButton()->isEnabled();
    }

    QPointer<OptimizerWindow> window;
};

// The section's keys in the history file, in file order.
QStringList historyKeys()
{
    // Reads the saved file, not the combo, so tests can check what closing the window wrote.
    return platform::IniFile::keys(OptimizerWindow::historyFile(), QStringLiteral("Optimizer"));
}

// The bytes the report of page at address must hold today.
QByteArray expectedReport(const QString& page, const QString& address)
{
    // Rebuilds the report from the same inputs the window uses: today's date from the pinned
    // clock, current settings, AdviceReport::text plus CRLF, then platform::encodeText.
    const PageAnalysis a =
        PageAnalysis::analyse(page, address, platform::Clock::today(), OptimizerSettings::read());
    return platform::encodeText(AdviceReport::text(a) + QStringLiteral("\r\n"));
}

} // namespace

class TestOptimizerWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new environment per test, so fakes' recorded requests, messages and opened files start
        // empty.
        m_env = std::make_unique<TestEnv>();
        // Pinning the clock keeps the date in the window's report and in expectedReport the same
        // for the whole test.
        platform::Clock::setNowForTest(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    }
    void cleanup()
    {
        // Hooks installed by tests capture that test's locals by reference, so they are cleared
        // before any later job could call them.
        OptimizerJob::setCheckHookForTest({});
        m_env.reset();
    }

    void controlsAndTexts();
    void historyLoadsUpToFirstGap();
    void historyCaseBlindDuplicate();
    void historyKeepsThirty();
    void historyShorterListLeavesNoStaleKeys();
    void fileButton();
    void enterKeyActsAsButton_data();
    void enterKeyActsAsButton();
    void webFetch();
    void cancelDuringFetch();
    void closingDuringFetch();
    void emptyReply();
    void localFile();
    void secondAnalysisReplacesFirst();
    void refusedAddresses_data();
    void refusedAddresses();
    void failedAnalysis();
    void cancelDuringAnalysis_data();
    void cancelDuringAnalysis();
    void deletingWindowDoesNotWaitForAnalysis();
    void hiddenWindowClosesAfterReport();
    void oneWindowAtATime();

private:
    // Created in init and destroyed in cleanup; tests read fake dialog answers, messages, desktop
    // files, cursor and log through it.
    std::unique_ptr<TestEnv> m_env;
};

void TestOptimizerWindow::controlsAndTexts()
{
    Window w;
    QCOMPARE(w.window->windowTitle(), QStringLiteral("Web Site Optimizer"));
    QCOMPARE(w.get<QLabel>("introLabel")->text(),
             QStringLiteral(
                 "Analyzes your web site and suggests ways to improve it. Enter your web site URL or a "
                 "local HTML file name in the \"File Location\" box and press the \"Optimizer\" button. "
                 "The \"Optimizer\" report will be displayed on your default web browser."));
    QCOMPARE(w.get<QLabel>("addressLabel")->text(),
             QStringLiteral("Web Address (web URL or local HTML file path):"));
    QCOMPARE(w.site()->toolTip(),
             QStringLiteral("Web site URL or your local HTML file with full path name."));
    QVERIFY(w.site()->isEditable());
    QCOMPARE(w.fileButton()->toolTip(), QStringLiteral("Open a local HTML file on your PC for renovation"));
    QVERIFY(!w.fileButton()->icon().isNull());
    QCOMPARE(w.optimizer()->text(), QStringLiteral("&Optimizer"));
    QCOMPARE(w.optimizer()->toolTip(), QStringLiteral("Checks your web page and suggests ways to improve it. "
                                                      "Enter your file name and hit the button."));
    QCOMPARE(w.closeButton()->text(), QStringLiteral("&Close"));
    // A fresh window starts in the resting state with nothing running.
    QVERIFY(w.idle());
}

void TestOptimizerWindow::historyLoadsUpToFirstGap()
{
    // The window reads keys 1, 2, 3 and so on in that order, not in file order, and stops at the
    // first empty value. Here that yields a then b, and 4=d.example is never read. The lowercase
    // [optimizer] header is still found.
    TestEnv::writeFile(OptimizerWindow::historyFile(),
                       "[optimizer]\r\n2=b.example\r\n1=a.example\r\n3=\r\n4=d.example\r\n");
    Window w;
    QCOMPARE(w.entries(), (QStringList{"a.example", "b.example"}));
}

void TestOptimizerWindow::historyCaseBlindDuplicate()
{
    TestEnv::writeFile(OptimizerWindow::historyFile(),
                       "[Optimizer]\r\n1=http://a.example\r\n2=http://Shop.example/x\r\n");
    FakeSearchEngine engine;
    // The "/" route also answers other paths the tests request, such as /page here.
    engine.route("/", FakeReply::page(kPage));
    Window w;
    // Typed again in other letter case: neither duplicated nor moved.
    OptimizerWindow::addKeywordToList(w.site(), QStringLiteral("HTTP://SHOP.EXAMPLE/X"));
    QCOMPARE(w.entries(), (QStringList{"http://a.example", "http://Shop.example/x"}));
    // A new web address goes on top when its fetch starts, before it succeeds.
    w.run(engine.url("/page"));
    QCOMPARE(w.entries(), (QStringList{engine.url("/page"), "http://a.example", "http://Shop.example/x"}));
    QCOMPARE(w.site()->currentText(), engine.url("/page"));
    // Waiting for idle keeps the fetch from outliving the test.
    QTRY_VERIFY(w.idle());
}

void TestOptimizerWindow::historyKeepsThirty()
{
    {
        Window w;
        // Thirty-one adds into a list capped at thirty: the oldest, site1, drops off the end, and
        // site31 sits at index 0.
        for (int i = 1; i <= 31; ++i)
            OptimizerWindow::addKeywordToList(w.site(), QStringLiteral("http://site%1.example").arg(i));
        QCOMPARE(w.site()->count(), 30);
        QCOMPARE(w.site()->itemText(0), QStringLiteral("http://site31.example"));
        QCOMPARE(w.site()->itemText(29), QStringLiteral("http://site2.example"));
        // The history is written on close, so the window must close inside this block before
        // historyKeys reads the file.
        w.closeButton()->click(); // closing saves the history
    }
    QStringList expectedKeys;
    for (int i = 1; i <= 30; ++i)
        expectedKeys.append(QString::number(i));
    // Keys are written as 1 to 30 in list order, so key 1 holds the newest entry.
    QCOMPARE(historyKeys(), expectedKeys);
    Window again;
    QCOMPARE(again.site()->count(), 30);
    QCOMPARE(again.site()->itemText(0), QStringLiteral("http://site31.example"));
}

void TestOptimizerWindow::historyShorterListLeavesNoStaleKeys()
{
    // The [Other] section checks that saving the Optimizer section leaves the rest of the file
    // alone.
    TestEnv::writeFile(OptimizerWindow::historyFile(),
                       "[Other]\r\nx=1\r\n[Optimizer]\r\n1=a.example\r\n2=b.example\r\n3=c.example\r\n");
    {
        Window w;
        // Removing b leaves a and c, so c moves from key 2... key 3 to key 2 on save.
        w.site()->removeItem(1);
        w.window->close();
    }
    // The old key 3 is gone: saving a shorter list rewrites the whole section instead of
    // overwriting keys in place.
    QCOMPARE(historyKeys(), (QStringList{"1", "2"}));
    QCOMPARE(platform::IniFile::read(OptimizerWindow::historyFile(), "Optimizer", "2").value(),
             QStringLiteral("c.example"));
    QCOMPARE(platform::IniFile::read(OptimizerWindow::historyFile(), "Other", "x").value(),
             QStringLiteral("1"));
}

void TestOptimizerWindow::fileButton()
{
    Window w;
    w.site()->setEditText(QStringLiteral("before"));
    // An empty answer means the dialog was cancelled; the edit text must stay as it was.
    m_env->fileDialog().answers.enqueue(QString()); // cancelled
    w.fileButton()->click();
    QCOMPARE(w.site()->currentText(), QStringLiteral("before"));
    m_env->fileDialog().answers.enqueue(QStringLiteral("/home/u/site/index.html"));
    w.fileButton()->click();
    QCOMPARE(w.site()->currentText(), QStringLiteral("/home/u/site/index.html"));
    QCOMPARE(m_env->fileDialog().requests.size(), 2);
    const platform::FileDialogRequest& request = m_env->fileDialog().requests.last();
    QVERIFY(!request.save);
    // The filter is passed in pipe-separated pairs of label and pattern; index 1 selects the first
    // pair, HTML files.
    QCOMPARE(request.filter,
             QStringLiteral(
                 "HTML Files (*.html;*.htm)|*.htm;*.html|Text Files (*.txt)|*.txt|All Files (*.*)|*.*"));
    QCOMPARE(request.filterIndex, 1);
    QVERIFY(request.initialDir.isEmpty());
    // Choosing a file starts nothing.
    QVERIFY(m_env->desktop().files.isEmpty());
    QVERIFY(m_env->messages().shown.isEmpty());
    QVERIFY(w.window->isEnabled());
    QVERIFY(w.idle());
}

void TestOptimizerWindow::enterKeyActsAsButton_data()
{
    // Enter is checked both on the combo and on its inner line edit, since either may hold focus.
    QTest::addColumn<bool>("toLineEdit");
    QTest::addColumn<int>("key");
    QTest::newRow("Return to the box") << false << int(Qt::Key_Return);
    QTest::newRow("Enter to the box") << false << int(Qt::Key_Enter);
    QTest::newRow("Return to its line edit") << true << int(Qt::Key_Return);
}

void TestOptimizerWindow::enterKeyActsAsButton()
{
    QFETCH(bool, toLineEdit);
    QFETCH(int, key);
    Window w;
    QWidget* target = toLineEdit ? static_cast<QWidget*>(w.site()->lineEdit()) : w.site();
    // An empty address must bring up the prompt instead of starting anything.
    w.site()->setEditText(QString());
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(
        m_env->messages().shown[0].text,
        QStringLiteral("Please enter your web site URL or a valid local HTML file you want to process and "
                       "try again."));
    // 64 is the style value the window passes with its prompts; the same value appears in the
    // other message checks.
    QCOMPARE(m_env->messages().shown[0].style, 64);
    QCOMPARE(m_env->messages().shown[0].title, QStringLiteral("Optimizer"));

    // A web address: one press starts the fetch (a second would cancel it).
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page(kPage));
    w.site()->setEditText(engine.url("/p.html"));
    // A single key press must start exactly one fetch; the caption turns to &Cancel at once.
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(w.optimizer()->text(), QStringLiteral("&Cancel"));
    QTRY_COMPARE_WITH_TIMEOUT(m_env->desktop().files.size(), 1, 10000);
    QCOMPARE(engine.requestCount(), 1);

    const QString file = m_env->path(QStringLiteral("site/page.html"));
    TestEnv::writeFile(file, kPage);
    w.site()->setEditText(file);
    QTest::keyClick(target, Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(m_env->desktop().files.size(), 2, 10000);
    // A local file's report is named after the file name with .html appended, inside
    // AdviceReport::folder.
    QCOMPARE(m_env->desktop().files.last(), AdviceReport::folder() + QStringLiteral("/page.html.html"));
    // Local paths stay out of the history.
    QCOMPARE(w.entries(), QStringList{engine.url("/p.html")});
}

// Follows one web fetch from start to opened report and checks the window's state while the fetch
// runs and after it ends.
void TestOptimizerWindow::webFetch()
{
    FakeSearchEngine engine;
    engine.route("/dir/page.html", FakeReply::page(kPage));
    Window w;
    // mainStatusCleared is counted to show it fires only on failure; it stays at zero here.
    QSignalSpy cleared(w.window, &OptimizerWindow::mainStatusCleared);
    const QString address = engine.url("/dir/page.html?id=5");
    w.run(address);
    QCOMPARE(w.optimizer()->text(), QStringLiteral("&Cancel"));
    QVERIFY(w.optimizer()->isEnabled());
    QVERIFY(!w.closeButton()->isEnabled());
    QVERIFY(m_env->cursor().busy);
    QCOMPARE(w.status(),
             QStringLiteral("Please wait while connecting to : ") + address + QStringLiteral(" ...."));

    QTRY_COMPARE_WITH_TIMEOUT(m_env->desktop().files.size(), 1, 10000);
    const QString report = AdviceReport::folder() + QStringLiteral("/127.0.0.1%3A") +
                           QString::number(engine.port()) + QStringLiteral("_dir_page_id_5.html");
    QCOMPARE(m_env->desktop().files.first(), report);
    QCOMPARE(TestEnv::readFile(report), expectedReport(QString::fromUtf8(kPage), address));
    // The path and query reach the server unchanged.
    QCOMPARE(engine.lastRequest().pathAndQuery(), QStringLiteral("/dir/page.html?id=5"));
    QCOMPARE(w.status(), QStringLiteral("Done"));
    QVERIFY(w.idle());
    QVERIFY(!m_env->cursor().busy);
    QVERIFY(m_env->messages().shown.isEmpty());
    QCOMPARE(cleared.count(), 0);
}

void TestOptimizerWindow::cancelDuringFetch()
{
    FakeSearchEngine engine;
    // hang() holds the reply open until release, so the fetch stays in flight for as long as the
    // test needs.
    engine.route("/", FakeReply::hang());
    Window w;
    w.run(engine.url("/slow"));
    // Waiting until the server holds the request makes sure the cancel hits a fetch in flight.
    QTRY_COMPARE(engine.hangingCount(), 1);
    w.optimizer()->click();
    // Back to idle at once.
    QVERIFY(w.idle());
    QVERIFY(!m_env->cursor().busy);
    // The reply released after the cancel is allowed 300 ms to arrive. No report may follow, and
    // the report folder must not even be created.
    engine.release(FakeReply::page(kPage));
    QTest::qWait(300);
    QVERIFY(m_env->desktop().files.isEmpty());
    QVERIFY(!QFileInfo::exists(AdviceReport::folder()));
    // The same window fetches again.
    engine.clearRoutes();
    engine.route("/", FakeReply::page(kPage));
    w.run(engine.url("/again"));
    QTRY_COMPARE_WITH_TIMEOUT(m_env->desktop().files.size(), 1, 10000);
    QVERIFY(w.idle());
}

void TestOptimizerWindow::closingDuringFetch()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::hang());
    Window w;
    w.run(engine.url("/slow"));
    QTRY_COMPARE(engine.hangingCount(), 1);
    QVERIFY(m_env->cursor().busy);
    // Over the Cancel button the pointer is the normal one.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(w.optimizer(), &enter);
    QVERIFY(!m_env->cursor().busy);
    // The window's close box still works while the close button is disabled.
    QVERIFY(!w.closeButton()->isEnabled());
    w.window->close();
    // Closing deletes the window, which the QPointer shows by turning null.
    QTRY_VERIFY(w.window.isNull());
    engine.release(FakeReply::page(kPage));
    QTest::qWait(300);
    QVERIFY(m_env->desktop().files.isEmpty());
    QVERIFY(m_env->messages().shown.isEmpty());
    // The address was added to the history when the fetch started, and closing saved it, so key 1
    // exists though the fetch never finished.
    QCOMPARE(historyKeys(), QStringList{"1"});
}

void TestOptimizerWindow::emptyReply()
{
    FakeSearchEngine engine;
    // The server answers with an empty body; the window must end with a message and no report.
    engine.route("/", FakeReply::empty());
    Window w;
    w.run(engine.url("/empty"));
    QTRY_COMPARE_WITH_TIMEOUT(m_env->messages().shown.size(), 1, 10000);
    QCOMPARE(m_env->messages().shown[0].text,
             QStringLiteral("No document found from HTML file, please check your "
                            "HTML file and try again."));
    QCOMPARE(m_env->messages().shown[0].style, 64);
    QCOMPARE(m_env->messages().shown[0].title, QStringLiteral("Optimizer"));
    QCOMPARE(engine.requestCount(), 4); // the fetcher's retries came first
    QVERIFY(w.idle());
    QVERIFY(!m_env->cursor().busy);
    QVERIFY(m_env->desktop().files.isEmpty());
}

// Analyses a local file on a worker thread, checks the report's encoding and contents, then
// repeats with the file as a file: URL.
void TestOptimizerWindow::localFile()
{
    const QString file = m_env->path(QStringLiteral("site/index.html"));
    // Not UTF-8: read as Windows-1252.
    TestEnv::writeFile(file, "<html><head><title>Caf\xe9</title></head><body>Caf\xe9 au lait</body></html>");
    Window w;
    w.run(file);
    // The page is analysed on a thread of its own; meanwhile Cancel is offered.
    QCOMPARE(w.optimizer()->text(), QStringLiteral("&Cancel"));
    QVERIFY(w.optimizer()->isEnabled());
    QVERIFY(!w.closeButton()->isEnabled());
    QVERIFY(m_env->cursor().busy);
    QVERIFY(m_env->desktop().files.isEmpty());
    const QString report = AdviceReport::folder() + QStringLiteral("/index.html.html");
    QTRY_COMPARE_WITH_TIMEOUT(m_env->desktop().files, QStringList{report}, 10000);
    const QByteArray bytes = TestEnv::readFile(report);
    // The report is written as UTF-8 and says so; the file's é byte comes out as its two-byte
    // UTF-8 form in the title cell.
    QVERIFY(bytes.startsWith("<html><head><meta charset=\"utf-8\">"));
    QVERIFY(bytes.contains("<title>Web Site Optimizer for: " + file.toUtf8() + "</title>"));
    QVERIFY(bytes.contains("COLOR=#0000ff>Caf\xc3\xa9</font>"));
    QVERIFY(bytes.endsWith("</body></html>\r\n"));
    QCOMPARE(w.status(), QStringLiteral("Done"));
    QVERIFY(w.idle());
    QVERIFY(!m_env->cursor().busy);
    // Local paths are never added to the history, whether typed as a plain path or as a file: URL.
    QVERIFY(w.entries().isEmpty());
    // The same file as a file: address.
    w.run(QUrl::fromLocalFile(file).toString());
    // The file: URL gives the same report path as the plain path, so the desktop list holds that
    // path twice.
    QTRY_COMPARE_WITH_TIMEOUT(m_env->desktop().files, (QStringList{report, report}), 10000);
    QVERIFY(w.entries().isEmpty());
}

// A second run on the same file overwrites its report: only the new title remains, and the folder
// holds one file.
void TestOptimizerWindow::secondAnalysisReplacesFirst()
{
    const QString file = m_env->path(QStringLiteral("site/page.htm"));
    TestEnv::writeFile(file, "<title>First</title><p>one");
    Window w;
    w.run(file);
    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 10000);
    const QString report = AdviceReport::folder() + QStringLiteral("/page.htm.html");
    QVERIFY(TestEnv::readFile(report).contains(">First<"));
    TestEnv::writeFile(file, "<title>Second</title><p>two");
    w.run(file);
    QTRY_VERIFY_WITH_TIMEOUT(w.idle(), 10000);
    const QByteArray bytes = TestEnv::readFile(report);
    QVERIFY(bytes.contains(">Second<"));
    QVERIFY(!bytes.contains(">First<"));
    QCOMPARE(QDir(AdviceReport::folder()).entryList(QDir::Files), QStringList{"page.htm.html"});
}

void TestOptimizerWindow::refusedAddresses_data()
{
    QTest::addColumn<QString>("address");
    // Each row must be refused before anything starts: one message, no history entry, no report.
    QTest::newRow("missing local file") << "/no/such/file.html";
    QTest::newRow("drive path") << "C:\\site\\index.html";
    QTest::newRow("folder") << "/tmp";
    QTest::newRow("ftp") << "ftp://example.com/a.html";
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("network path") << "\\\\server\\share\\a.html";
}

void TestOptimizerWindow::refusedAddresses()
{
    QFETCH(QString, address);
    Window w;
    w.run(address);
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(
        m_env->messages().shown[0].text,
        QStringLiteral("Invalid path or file name for your local HTML file, please open a valid HTML file "
                       "and try again."));
    QCOMPARE(m_env->messages().shown[0].style, 64);
    QCOMPARE(m_env->messages().shown[0].title, QStringLiteral("Optimizer"));
    QVERIFY(w.idle());
    QVERIFY(w.entries().isEmpty());
    QVERIFY(m_env->desktop().files.isEmpty());
}

// A title of 32768 characters makes the analysis fail; the failure goes to a message box and the
// log, and no report folder is made.
void TestOptimizerWindow::failedAnalysis()
{
    const QString file = m_env->path(QStringLiteral("site/huge.html"));
    TestEnv::writeFile(file, "<title>" + QByteArray(32768, 't') + "</title><p>x");
    Window w;
    QSignalSpy cleared(w.window, &OptimizerWindow::mainStatusCleared);
    w.run(file);
    // The message text ends right after "File: " with nothing following; the logged line adds
    // CRLF.
    const QString text = QStringLiteral("Module: Optimizer\r\nOverflow\r\nFile: ");
    QTRY_COMPARE_WITH_TIMEOUT(m_env->messages().shown.size(), 1, 10000);
    QCOMPARE(m_env->messages().shown[0].text, text);
    QCOMPARE(m_env->messages().shown[0].style, 64);
    QCOMPARE(m_env->messages().shown[0].title, QStringLiteral("Optimizer Error"));
    QVERIFY(m_env->log().contains(text + QStringLiteral("\r\n")));
    // mainStatusCleared fires once, on this failure, unlike on success or cancel.
    QCOMPARE(cleared.count(), 1);
    QVERIFY(w.idle());
    QVERIFY(!m_env->cursor().busy);
    QVERIFY(m_env->desktop().files.isEmpty());
    QVERIFY(!QFileInfo::exists(AdviceReport::folder()));
}

// A large page's analysis runs while the window answers; Cancel ends it at its next check,
// and nothing of it is written or shown afterwards.
void TestOptimizerWindow::cancelDuringAnalysis_data()
{
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("closing the window") << true;
}

// Builds a page big enough that its analysis is still running when the hook holds it. It then
// checks that a cancel or close makes the job stop at the held check and deliver nothing.
void TestOptimizerWindow::cancelDuringAnalysis()
{
    QFETCH(bool, byClosing);
    QString keywords;
    for (int i = 0; i < 16000; ++i)
        keywords += QChar(u'a' + i % 26) + QStringLiteral(",");
    QString body;
    // The sentence is repeated until the body holds at least two million characters.
    while (body.size() < 2'000'000)
        body += QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit. ");
    const QString page = QStringLiteral("<html><head><title>Big</title><meta name=\"keywords\" content=\"") +
                         keywords + QStringLiteral("\"></head><body>") + body +
                         QStringLiteral("</body></html>");
    const QString file = m_env->path(QStringLiteral("site/big.html"));
    TestEnv::writeFile(file, page.toUtf8());

    // The analysis waits at its first check until the window has been answered.
    QSemaphore atCheck;
    QSemaphore goOn;
    std::atomic<int> checks{0};
    // The first call to the hook signals atCheck and blocks the worker on goOn; later calls pass
    // straight through.
    OptimizerJob::setCheckHookForTest([&] {
        if (checks.fetch_add(1) == 0) {
            atCheck.release();
            goOn.acquire();
        }
    });
    Window w;
    QSignalSpy cleared(w.window, &OptimizerWindow::mainStatusCleared);
    w.run(file);
    // Up to 60 s for the worker to reach its first check; from here it is held until goOn is
    // released.
    QVERIFY(atCheck.tryAcquire(1, 60000));
    // The window answers while the analysis is under way.
    QCoreApplication::processEvents();
    QCOMPARE(w.optimizer()->text(), QStringLiteral("&Cancel"));
    QVERIFY(w.optimizer()->isEnabled());
    // The running job is a child of the window, so it can be found and watched while it exists.
    QPointer<OptimizerJob> job = w.window->findChild<OptimizerJob*>();
    QVERIFY(job);
    QSignalSpy ended(job.data(), &OptimizerJob::ended);
    if (byClosing) {
        w.window->close();
    } else {
        w.optimizer()->click();
        // A cancel returns the window to idle at once with an empty status, before the worker has
        // stopped.
        QVERIFY(w.idle());
        QVERIFY(!m_env->cursor().busy);
        QCOMPARE(w.status(), QString());
    }
    // Releasing the worker lets it leave the held check; after a cancel it must end there.
    goOn.release();
    if (job && !byClosing)
        QVERIFY(ended.wait(60000));
    QTRY_VERIFY(job.isNull());
    // The check that was waiting was the analysis's last.
    QCOMPARE(checks.load(), 1);
    QCoreApplication::processEvents();
    QVERIFY(m_env->desktop().files.isEmpty());
    QVERIFY(!QFileInfo::exists(AdviceReport::folder()));
    QVERIFY(m_env->messages().shown.isEmpty());
    // A cancel is not a failure, so mainStatusCleared stays silent.
    QCOMPARE(cleared.count(), 0);
    QVERIFY(!m_env->cursor().busy);
    if (byClosing)
        return;

    // The same window analyses the next page to its end.
    OptimizerJob::setCheckHookForTest({});
    TestEnv::writeFile(file, kPage);
    w.run(file);
    QTRY_COMPARE_WITH_TIMEOUT(m_env->desktop().files.size(), 1, 10000);
    QVERIFY(w.idle());
}

// The window goes at once while its analysis is held at a check: the analysis goes on alone
// to that check, ends there, and nothing of it is delivered. Leaving the program waits for it.
void TestOptimizerWindow::deletingWindowDoesNotWaitForAnalysis()
{
    const QString file = m_env->path(QStringLiteral("site/page.htm"));
    TestEnv::writeFile(file, kPage);
    QSemaphore atCheck;
    QSemaphore goOn;
    std::atomic<int> checks{0};
    // Same hold as in cancelDuringAnalysis: the first check blocks the worker until goOn is
    // released.
    OptimizerJob::setCheckHookForTest([&] {
        if (checks.fetch_add(1) == 0) {
            atCheck.release();
            goOn.acquire();
        }
    });
    Window w;
    w.run(file);
    QVERIFY(atCheck.tryAcquire(1, 60000));
    QPointer<OptimizerJob> job = w.window->findChild<OptimizerJob*>();
    QVERIFY(job);
    QSignalSpy finished(job.data(), &OptimizerJob::finished);

    // Should the window wait after all, the analysis is let go later so that the test ends.
    QSemaphore deleted;
    std::atomic<bool> windowWaited{false};
    // If deleting the window blocks on the held job, goOn would never be released and the test
    // would hang. This thread releases it anyway after 30 s and records that the wait happened.
    std::thread releaser([&] {
        windowWaited = !deleted.tryAcquire(1, 30000);
        goOn.release();
    });
    delete w.window.data();
    // Read right after delete returns: one check made, the worker still held, and no 30 s timeout.
    // Together these show delete did not wait.
    const bool heldAfterDelete = checks.load() == 1 && goOn.available() == 0 && !windowWaited;
    deleted.release();
    releaser.join();
    QVERIFY(heldAfterDelete);
    QVERIFY(job);
    // The job outlives the window with its parent cleared.
    QCOMPARE(job->parent(), nullptr);

    // waitForAbandoned blocks until the detached job has finished; only then is it deleted.
    OptimizerJob::waitForAbandoned();
    QVERIFY(job.isNull());
    QCOMPARE(checks.load(), 1);
    QCoreApplication::processEvents();
    // An abandoned job never emits finished, so nothing reaches the desktop or message boxes.
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_env->desktop().files.isEmpty());
    QVERIFY(m_env->messages().shown.isEmpty());
    QVERIFY(!m_env->cursor().busy);
}

void TestOptimizerWindow::hiddenWindowClosesAfterReport()
{
    QPointer<OptimizerWindow> window = new OptimizerWindow;
    QSignalSpy cleared(window.data(), &OptimizerWindow::mainStatusCleared);
    // The window is never shown; processData hands it the page text directly, and after its report
    // the window deletes itself.
    window->processData(0, QString::fromUtf8(kPage));
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
    QCOMPARE(m_env->desktop().files.size(), 1);
    QCOMPARE(cleared.count(), 1);
}

// showWindow hands back the open window while one exists and makes a new one only after the first
// has been deleted.
void TestOptimizerWindow::oneWindowAtATime()
{
    QPointer<OptimizerWindow> first = OptimizerWindow::showWindow();
    QVERIFY(first->isVisible());
    QCOMPARE(OptimizerWindow::showWindow(), first.data());
    first->close();
    QTRY_VERIFY(first.isNull());
    QPointer<OptimizerWindow> second = OptimizerWindow::showWindow();
    QVERIFY(second);
    second->close();
    QTRY_VERIFY(second.isNull());
}

// QTEST_MAIN creates the application object the widgets under test need.
QTEST_MAIN(TestOptimizerWindow)
#include "tst_optimizerwindow.moc"
