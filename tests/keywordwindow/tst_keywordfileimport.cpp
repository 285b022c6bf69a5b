// Import of a keyword file through the window, as a user does it: Add Keywords, the Import
// button, the file chosen. The file is read on a thread of its own and its keywords added a
// slice at a time, with a progress window and its Cancel button over the keyword window,
// which keeps answering meanwhile.
#include "KeywordWindowFixture.h"
#include "keywordwindow/AddKeywordsDialog.h"
#include "keywordwindow/ImportProgressDialog.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordImportJob.h"
#include "keywordwindow/KeywordWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <new>

using namespace windowtest;

namespace {

// Lines "imported keyword 0" ..., CR LF.
QByteArray generatedFile(int lines)
{
    QByteArray file;
    file.reserve(qsizetype(lines) * 24);
    for (int i = 0; i < lines; ++i)
        file += "imported keyword " + QByteArray::number(i) + "\r\n";
    return file;
}

// The list's texts after a whole generatedFile(lines) was imported into a list of before.
QStringList afterImport(QStringList before, int lines)
{
    for (int i = 0; i < lines; ++i)
        before.append(QStringLiteral("imported keyword %1").arg(i));
    return before;
}

QStringList listTexts(const KeywordWindow& w)
{
    QStringList out;
    for (const auto& keyword : w.keywords())
        out.append(keyword->text());
    return out;
}

ImportProgressDialog* progressDialog(KeywordWindow& w)
{
    for (ImportProgressDialog* d : w.findChildren<ImportProgressDialog*>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

// Opens Add Keywords and imports file with the separator entry given, as a user does.
bool startImport(Fixture& f, const QByteArray& file, int separator = 0)
{
    const QString name = f.env.path(QStringLiteral("import.txt"));
    TestEnv::writeFile(name, file);
    f.window->addKeywordsCommand();
    auto* dialog = f.window->findChild<AddKeywordsDialog*>();
    if (!dialog || !dialog->isVisible())
        return false;
    dialog->findChild<QComboBox*>(QStringLiteral("separatorBox"))->setCurrentIndex(separator);
    f.env.fileDialog().answers.enqueue(name);
    dialog->findChild<QPushButton*>(QStringLiteral("importButton"))->click();
    return true;
}

// Runs the window's events until it has added some of the file's keywords, each round of
// events at most one slice of them.
bool waitUntilAdding(KeywordWindow& w, int before)
{
    for (int round = 0; round < 10000000 && w.isImporting(); ++round) {
        if (w.keywordList()->count() > before)
            return true;
        QCoreApplication::processEvents();
    }
    return false;
}

// A keyword list file with LF line ends: a save by the program rewrites it with CR LF.
QByteArray lfList(const QStringList& lines)
{
    return (lines.join(u'\n') + u'\n').toUtf8();
}

QByteArray savedList(const QStringList& keywords)
{
    QByteArray bytes;
    for (const QString& k : keywords)
        bytes += k.toUtf8() + ";-1\r\n";
    return bytes + "\r\n";
}

// Counts the paint events a widget receives while a condition holds.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget* widget, std::function<bool()> when) : m_when(std::move(when))
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_when())
            ++count;
        return false;
    }

private:
    std::function<bool()> m_when;
};

} // namespace

class TestKeywordFileImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { KeywordImportJob::setPieceHookForTest({}); }

    void windowAnswersDuringImport();
    void sliceHandsBackWithinItsKeywords();
    void cancelWhileReadingAddsNothing_data();
    void cancelWhileReadingAddsNothing();
    void cancelWhileAddingKeepsWhatWasAdded();
    void scheduledReloadWaitsForImport_data();
    void scheduledReloadWaitsForImport();
    void unloadKeepsWhatWasAdded_data();
    void unloadKeepsWhatWasAdded();
    void lookupEndsDuringImport_data();
    void lookupEndsDuringImport();
    void lookupStartWaitsForImport();
    void addCommandDuringImportShowsIt();
    void failedReadIsTold_data();
    void failedReadIsTold();
};

void TestKeywordFileImport::windowAnswersDuringImport()
{
    constexpr int lines = 200000;
    Fixture f;
    f.writeKeywords({"shoe;-1"});
    KeywordWindow& w = f.open();
    // A timer on the window's thread, and the grid scrolled and painted while the import runs.
    int ticks = 0;
    int scrolledTo = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
        if (!w.isImporting())
            return;
        ++ticks;
        f.grid().scrollToBottom();
        scrolledTo = std::max(scrolledTo, f.grid().verticalScrollBar()->value());
    });
    PaintCounter paints(f.grid().viewport(), [&] { return w.isImporting(); });
    ticker.start(10);
    QVERIFY(startImport(f, generatedFile(lines)));
    ImportProgressDialog* d = progressDialog(w);
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Open/Save File"));
    QCOMPARE(d->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
             QStringLiteral("Please wait while process file ..."));
    // Modal over the window it stands on (the main window in the program): nothing there can
    // change the list under the import. The window still paints and its timers still run.
    QCOMPARE(d->windowModality(), Qt::WindowModal);
    QCOMPARE(QApplication::activeModalWidget(), d);
    QList<int> shown;
    connect(d->findChild<QProgressBar*>(QStringLiteral("progressBar")), &QProgressBar::valueChanged,
            [&](int v) { shown.append(v); });
    QVERIFY(w.isImporting());
    QVERIFY(QTest::qWaitFor([&] { return !w.isImporting(); }, 300000));
    ticker.stop();
    QVERIFY2(ticks > 0, "the window's timer never fired during the import");
    QVERIFY(scrolledTo > 0);
    QVERIFY2(paints.count > 0, "the grid was never painted during the import");
    // The bar showed how far the import had come, never went back, and ended full.
    QVERIFY(std::any_of(shown.begin(), shown.end(), [](int v) { return v > 0 && v < 1000; }));
    QVERIFY(std::is_sorted(shown.begin(), shown.end()));
    QCOMPARE(shown.last(), 1000);
    QTRY_VERIFY(!progressDialog(w));

    const QStringList expected = afterImport({"shoe"}, lines);
    QCOMPARE(listTexts(w), expected);
    QCOMPARE(f.grid().rows(), lines + 2);
    QCOMPARE(f.cell(lines + 1, Col::KeywordColumn), expected.last());
    QCOMPARE(f.grid().selectedRowNumbers(), QList<int>{lines + 1});
    QCOMPARE(f.host.status.value("KeywordCount"), QStringLiteral("%1 keywords").arg(lines + 1));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), savedList(expected));
    QVERIFY(TestEnv::readFile(f.resultsFile()).startsWith("shoe;;;;;;;\r\nimported keyword 0;;;;;;;\r\n"));
}

// The window's own events run again after at most ImportSliceKeywords keywords have been
// added, their rows included, however fast the machine: counted at the end of each slice,
// where the progress bar moves on (each slice adds enough keywords to move it).
void TestKeywordFileImport::sliceHandsBackWithinItsKeywords()
{
    constexpr int lines = 6 * KeywordWindow::ImportSliceKeywords + 100;
    Fixture f;
    f.writeKeywords({"shoe;-1"});
    KeywordWindow& w = f.open();
    QVERIFY(startImport(f, generatedFile(lines)));
    ImportProgressDialog* d = progressDialog(w);
    QVERIFY(d);
    QList<int> counts;
    QList<int> rows;
    connect(d->findChild<QProgressBar*>(QStringLiteral("progressBar")), &QProgressBar::valueChanged, [&] {
        counts.append(w.keywordList()->count());
        rows.append(f.grid().rows());
    });
    QVERIFY(QTest::qWaitFor([&] { return !w.isImporting(); }, 300000));
    QCOMPARE(listTexts(w), afterImport({"shoe"}, lines));
    QCOMPARE(counts.last(), lines + 1);
    QList<int> added;
    for (qsizetype i = 1; i < counts.size(); ++i) {
        added.append(counts[i] - counts[i - 1]);
        // The grid shows every keyword the list holds when the window's events run.
        QCOMPARE(rows[i], counts[i] + 1);
    }
    const int most = *std::max_element(added.begin(), added.end());
    QVERIFY2(most <= KeywordWindow::ImportSliceKeywords,
             qPrintable(QStringLiteral("a slice added %1").arg(most)));
    QVERIFY(std::count_if(added.begin(), added.end(), [](int n) { return n > 0; }) >
            lines / KeywordWindow::ImportSliceKeywords);
}

void TestKeywordFileImport::cancelWhileReadingAddsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape key") << "escape";
    QTest::newRow("close box") << "close";
}

void TestKeywordFileImport::cancelWhileReadingAddsNothing()
{
    QFETCH(QString, how);
    Fixture f;
    TestEnv::writeFile(f.keywordFile(), lfList({"shoe;-1", "boot;-1"}));
    KeywordWindow& w = f.open();
    QVERIFY(startImport(f, generatedFile(100000)));
    ImportProgressDialog* d = progressDialog(w);
    QVERIFY(d);
    // No event has run since the click: the file is still being read.
    if (how == u"button")
        d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    else if (how == u"escape")
        QTest::keyClick(d, Qt::Key_Escape);
    else
        d->close();
    QVERIFY(!w.isImporting());
    // The import's state went at once: events run now cannot add anything.
    QCoreApplication::processEvents();
    QVERIFY(!progressDialog(w));
    QCOMPARE(listTexts(w), (QStringList{"shoe", "boot"}));
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "boot"}));
    // The command ends as every command does, with the list saved: as it was.
    QCOMPARE(TestEnv::readFile(f.keywordFile()), savedList({"shoe", "boot"}));
    QCOMPARE(TestEnv::readFile(f.resultsFile()), QByteArray("shoe;;;;;;;\r\nboot;;;;;;;\r\n\r\n"));
    // The next Add Keywords opens its dialog (the first one's goes later).
    w.addKeywordsCommand();
    const QList<AddKeywordsDialog*> adds = w.findChildren<AddKeywordsDialog*>();
    const auto add = std::find_if(adds.begin(), adds.end(), [](auto* d) { return d->isVisible(); });
    QVERIFY(add != adds.end());
    (*add)->reject();
}

void TestKeywordFileImport::cancelWhileAddingKeepsWhatWasAdded()
{
    constexpr int lines = 200000;
    Fixture f;
    TestEnv::writeFile(f.keywordFile(), lfList({"shoe;-1"}));
    KeywordWindow& w = f.open();
    QVERIFY(startImport(f, generatedFile(lines)));
    QVERIFY(waitUntilAdding(w, 1));
    const int atCancel = w.keywordList()->count();
    QVERIFY(atCancel < lines + 1);
    progressDialog(w)->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QVERIFY(!w.isImporting());
    // The import's state went at once: events run now cannot add anything.
    QCoreApplication::processEvents();
    // Nothing is added after Cancel; what was added stays, in the grid and in the files.
    QCOMPARE(w.keywordList()->count(), atCancel);
    const QStringList kept = listTexts(w);
    QCOMPARE(kept.first(), QStringLiteral("shoe"));
    QCOMPARE(kept.last(), QStringLiteral("imported keyword %1").arg(atCancel - 2));
    QCOMPARE(f.grid().rows(), atCancel + 1);
    QCOMPARE(f.grid().selectedRowNumbers(), QList<int>{atCancel});
    QCOMPARE(TestEnv::readFile(f.keywordFile()), savedList(kept));
}

void TestKeywordFileImport::scheduledReloadWaitsForImport_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("while reading") << false;
    QTest::newRow("while adding") << true;
}

void TestKeywordFileImport::scheduledReloadWaitsForImport()
{
    QFETCH(bool, adding);
    constexpr int lines = 200000;
    Fixture f;
    TestEnv::writeFile(f.keywordFile(), lfList({"shoe;-1"}));
    KeywordWindow& w = f.open();
    QVERIFY(startImport(f, generatedFile(lines)));
    if (adding)
        QVERIFY(waitUntilAdding(w, 1));
    // A scheduled run of the shown project and engine ends: it has written its results, and
    // the main window has the window show them.
    const QByteArray runResults = "shoe;1200;3;1;5;+2;http://www.myshop.com/a;01/02/2024\r\n\r\n";
    TestEnv::writeFile(f.resultsFile(), runResults);
    auto same = std::make_shared<Project>(*f.project);
    w.setProject(same);
    w.reloadKeywords();
    // The import goes on into its list, and the reload follows its end.
    QVERIFY(w.isImporting());
    QVERIFY(progressDialog(w));
    QVERIFY(QTest::qWaitFor([&] { return !w.isImporting(); }, 300000));
    const QStringList expected = afterImport({"shoe"}, lines);
    QCOMPARE(TestEnv::readFile(f.keywordFile()), savedList(expected));
    // The run's results are not written over by the import's older ones, and the reloaded
    // grid shows both.
    QCOMPARE(TestEnv::readFile(f.resultsFile()), runResults);
    QCOMPARE(listTexts(w), expected);
    QCOMPARE(f.gridKeywords(), expected);
    QCOMPARE(f.cell(1, Col::PositionsColumn), QStringLiteral("3"));
    QCOMPARE(f.cell(1, Col::UrlColumn), QStringLiteral("http://www.myshop.com/a"));
    QVERIFY(!progressDialog(w));
}

void TestKeywordFileImport::unloadKeepsWhatWasAdded_data()
{
    QTest::addColumn<bool>("adding");
    QTest::newRow("while reading") << false;
    QTest::newRow("while adding") << true;
}

void TestKeywordFileImport::unloadKeepsWhatWasAdded()
{
    QFETCH(bool, adding);
    constexpr int lines = 200000;
    Fixture f;
    TestEnv::writeFile(f.keywordFile(), lfList({"shoe;-1"}));
    KeywordWindow& w = f.open();
    QVERIFY(startImport(f, generatedFile(lines)));
    if (adding)
        QVERIFY(waitUntilAdding(w, 1));
    // The program or the session ends: as Cancel, what was added stays and is saved.
    const QStringList atUnload = listTexts(w);
    QVERIFY(atUnload.size() < lines + 1);
    QCOMPARE(atUnload.size() > 1, adding);
    w.unload();
    QVERIFY(!w.isImporting());
    QCoreApplication::processEvents();
    QVERIFY(!progressDialog(w));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), savedList(atUnload));
}

void TestKeywordFileImport::lookupEndsDuringImport_data()
{
    QTest::addColumn<bool>("reload");
    QTest::newRow("no reload asked") << false;
    // A scheduled run of the project ended during both: the reload waits for them.
    QTest::newRow("reload asked meanwhile") << true;
}

void TestKeywordFileImport::lookupEndsDuringImport()
{
    QFETCH(bool, reload);
    constexpr int lines = 200000;
    Fixture f;
    f.writeKeywords({"k1;-1", "k2;-1"});
    f.server.route("/get/search", FakeReply::hang());
    KeywordWindow& w = f.open();
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.hangingCount() >= 1; }, 20000));
    bool importingAtLookupEnd = false;
    connect(&w, &KeywordWindow::completed, [&] { importingAtLookupEnd = w.isImporting(); });
    QVERIFY(startImport(f, generatedFile(lines)));
    if (reload)
        w.reloadKeywords();
    QVERIFY(w.isImporting());
    f.server.route("/get/search",
                   FakeReply::page(testsupport::resultPage("get", {"http://www.myshop.com/k"}, 1, 10)));
    f.server.release(FakeReply::page(testsupport::resultPage("get", {"http://www.myshop.com/k"}, 1, 10)));
    QVERIFY(QTest::qWaitFor([&] { return f.completed == 1 && !w.isImporting() && !w.isOnline(); }, 300000));
    QVERIFY2(importingAtLookupEnd, "the lookup ended before the import did");
    // Nothing lost: the lookup's results and every imported keyword, once each, in the list,
    // the grid and both files.
    const QStringList expected = afterImport({"k1", "k2"}, lines);
    QCOMPARE(listTexts(w), expected);
    QCOMPARE(f.gridKeywords(), expected);
    QCOMPARE(f.cell(1, Col::PositionsColumn), QStringLiteral("1"));
    QCOMPARE(f.cell(2, Col::PositionsColumn), QStringLiteral("1"));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), savedList(expected));
    const QByteArray results = TestEnv::readFile(f.resultsFile());
    QVERIFY(results.startsWith("k1;"));
    QVERIFY(results.contains("\r\nk2;"));
    QVERIFY(results.contains("http://www.myshop.com/k"));
    // The results file is the import's to write only when no reload waits to read it.
    if (!reload)
        QVERIFY(results.contains("\r\nimported keyword 199999;;;;;;;\r\n"));
}

void TestKeywordFileImport::lookupStartWaitsForImport()
{
    constexpr int lines = 200000;
    Fixture f;
    f.writeKeywords({"k1;-1", "k2;-1"});
    f.server.route("/get/search", FakeReply::hang());
    f.server.route("/post/search", FakeReply::hang());
    KeywordWindow& w = f.open();
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.hangingCount() >= 1; }, 20000));
    // Look Up All Engines: the end of one engine's lookup moves the window to the next engine
    // and arms the start of its lookup.
    bool importingAtLookupEnd = false;
    connect(&w, &KeywordWindow::completed, [&] {
        importingAtLookupEnd = w.isImporting();
        w.setEngineName(testsupport::engines::Post);
        w.reloadKeywords();
        w.lookupStartTimer()->setInterval(1);
        w.lookupStartTimer()->start();
    });
    QVERIFY(startImport(f, generatedFile(lines)));
    const QByteArray page = testsupport::resultPage("get", {"http://www.myshop.com/k"}, 1, 10);
    f.server.route("/get/search", FakeReply::page(page));
    f.server.release(FakeReply::page(page));
    QVERIFY(QTest::qWaitFor([&] { return f.completed == 1; }, 300000));
    QVERIFY2(importingAtLookupEnd, "the lookup ended after the import");
    QVERIFY(QTest::qWaitFor([&] { return !w.isImporting(); }, 300000));
    // The next engine's lookup waited for the import's end and the reload for that engine:
    // it runs on that engine's list, which holds the whole import.
    QCOMPARE(w.keywordList()->engine(), testsupport::engines::Post);
    QCOMPARE(w.keywordList()->count(), lines + 2);
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestCount("/post/search") > 0; }, 20000));
    QVERIFY(w.isOnline());
    const QStringList expected = afterImport({"k1", "k2"}, lines);
    QCOMPARE(TestEnv::readFile(f.keywordFile()), savedList(expected));
    w.stopLookup();
    QVERIFY(f.waitIdle());
}

void TestKeywordFileImport::addCommandDuringImportShowsIt()
{
    Fixture f;
    f.writeKeywords({"shoe;-1"});
    KeywordWindow& w = f.open();
    QVERIFY(startImport(f, generatedFile(100000)));
    QTRY_VERIFY(!w.findChild<AddKeywordsDialog*>());
    // One add at a time: the running import is shown, no second dialog opens.
    w.addKeywordsCommand();
    QVERIFY(!w.findChild<AddKeywordsDialog*>());
    QVERIFY(progressDialog(w));
    QVERIFY(QTest::qWaitFor([&] { return !w.isImporting(); }, 300000));
    QCOMPARE(w.keywordList()->count(), 100001);
}

void TestKeywordFileImport::failedReadIsTold_data()
{
    QTest::addColumn<QString>("file"); // "" for a file of keywords
    QTest::addColumn<QString>("told"); // "" for the reason the system gives
    QTest::addColumn<bool>("logged");
    // A file that opens but cannot be read.
    QTest::newRow("file cannot be read") << "/proc/self/mem"
                                         << "" << false;
    // The memory for a piece of a huge file cannot be had.
    QTest::newRow("out of memory while reading") << ""
                                                 << "Out of memory" << true;
}

void TestKeywordFileImport::failedReadIsTold()
{
    QFETCH(QString, file);
    QFETCH(QString, told);
    QFETCH(bool, logged);
    Fixture f;
    TestEnv::writeFile(f.keywordFile(), lfList({"shoe;-1"}));
    KeywordWindow& w = f.open();
    if (file.isEmpty()) {
        int pieces = 0;
        KeywordImportJob::setPieceHookForTest([pieces](int) mutable {
            if (++pieces == 2)
                throw std::bad_alloc();
        });
        file = f.env.path(QStringLiteral("import.txt"));
        TestEnv::writeFile(file, generatedFile(100000));
    }
    w.addKeywordsCommand();
    auto* dialog = w.findChild<AddKeywordsDialog*>();
    QVERIFY(dialog);
    f.env.fileDialog().answers.enqueue(file);
    dialog->findChild<QPushButton*>(QStringLiteral("importButton"))->click();
    QVERIFY(QTest::qWaitFor([&] { return !w.isImporting(); }, 60000));
    QVERIFY(!progressDialog(w));
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(f.env.messages().shown.first().title, QStringLiteral("Open File"));
    QVERIFY(!f.env.messages().shown.first().text.isEmpty());
    if (!told.isEmpty())
        QCOMPARE(f.env.messages().shown.first().text, told);
    // An error thrown on the way is logged as the add command logs its errors; a file that
    // cannot be read is the user's to hear of, not the log's.
    QCOMPARE(f.env.log().contains(QStringLiteral("frmAutoBid_AddKeywords:  Out of memory\r\n")), logged);
    QCOMPARE(f.env.log().contains(QStringLiteral("frmAutoBid_AddKeywords")), logged);
    QCOMPARE(listTexts(w), QStringList{"shoe"});
    QCOMPARE(f.gridKeywords(), QStringList{"shoe"});
    QCOMPARE(TestEnv::readFile(f.keywordFile()), savedList({"shoe"}));
}

QTEST_MAIN(TestKeywordFileImport)
#include "tst_keywordfileimport.moc"
