/*
 * Tests the keyword builder dialog against a fake suggestion server, with a fresh environment for
 * each test. `init` creates a new `TestEnv` and `FakeSearchEngine` and writes an engine
 * definitions file that points at the server's port. `Builder` opens the dialog the way the
 * keyword window does and finds its controls by object name. Each test drives the dialog with
 * clicks and keystrokes. It then checks the list rows, the keyword box entries, the message boxes
 * the environment records, and the files the dialog writes. Those files are the history file and
 * one `KeywordBuilder/<engine>/<keyword>.dat` file per fetched keyword, each line holding
 * `phrase;count`. The dialog counts as idle once the Get button's caption is back to `GetCaption`.
 */
#include "foundation/IniValues.h"
#include "foundation/KeywordList.h"
#include "foundation/Startup.h"
#include "platform/IniFile.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"
#include "tools/KeywordBuilderDialog.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;
namespace mb = platform::mb;

namespace {

// Two suggestions, each given as a count and a phrase. Many tests expect them back as rows "used
// cars|120" and "cheap cars|80", in this order.
const QByteArray kCarsPage = testsupport::suggestionPage({{"120", "used cars"}, {"80", "cheap cars"}});

// The dialog as the keyword window opens it, with its controls at hand.
struct Builder
{
    // The keyword list is handed over before `prepare`, which fills the engine box, the keyword
    // history and the saved rows. `controls` and `emptyReplyKeepsSavedSuggestions` read these
    // right after construction. Without an argument the dialog gets a new empty list.
    explicit Builder(std::shared_ptr<KeywordList> keywords = std::make_shared<KeywordList>())
    {
        dialog.setKeywordList(std::move(keywords));
        dialog.prepare();
    }

    // Looks a control up by object name. It returns null if no child has that name, so a renamed
    // control makes the accessors below return null.
    template <typename T> T* get(const char* name) { return dialog.findChild<T*>(QLatin1String(name)); }
    QComboBox* keyword() { return get<QComboBox>("keywordBox"); }
    QComboBox* engine() { return get<QComboBox>("engineBox"); }
    QPushButton* getButton() { return get<QPushButton>("getButton"); }
    QPushButton* addButton() { return get<QPushButton>("addButton"); }
    QPushButton* deleteButton() { return get<QPushButton>("deleteButton"); }
    QPushButton* closeButton() { return get<QPushButton>("closeButton"); }
    QTreeWidget* list() { return get<QTreeWidget>("suggestionList"); }
    QLabel* status() { return get<QLabel>("statusText"); }
    QProgressBar* progress() { return get<QProgressBar>("progressBar"); }

    // Each top-level row as "phrase|count", in list order, so a whole list can be compared in one
    // `QCOMPARE`.
    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            out.append(list()->topLevelItem(i)->text(0) + u'|' + list()->topLevelItem(i)->text(1));
        return out;
    }
    // Only the phrase column, and only for rows that are selected.
    QStringList selectedRows()
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            if (list()->topLevelItem(i)->isSelected())
                out.append(list()->topLevelItem(i)->text(0));
        }
        return out;
    }
    void select(const QList<int>& positions) // 1-based
    {
        // The old selection is cleared first, so afterwards exactly the given rows are selected.
        // An empty list leaves nothing selected, not even the row the dialog selects on its own.
        list()->clearSelection();
        for (int p : positions)
            list()->topLevelItem(p - 1)->setSelected(true);
    }
    // The keyword box's entries in order, i.e. the history as loaded plus whatever the dialog
    // added.
    QStringList history()
    {
        QStringList out;
        for (int i = 0; i < keyword()->count(); ++i)
            out.append(keyword()->itemText(i));
        return out;
    }
    // Types into the keyword box as a user does.
    void type(const QString& text)
    {
        // Select-all followed by Backspace clears the old text through key events, so the dialog
        // sees the change as typing rather than as a pick.
        keyword()->lineEdit()->selectAll();
        QTest::keyClick(keyword()->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(keyword()->lineEdit(), text);
    }
    // Picks an entry of a box as a user does.
    static void pick(QComboBox* box, int index)
    {
        // `setCurrentIndex` alone does not emit `activated`. Emitting it by hand makes the dialog
        // treat the entry as picked, and a picked entry is not added to the history again.
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    // While a fetch runs the caption is "S&top". It returns to `GetCaption` only when the work has
    // ended.
    bool idle() { return getButton()->text() == KeywordBuilderDialog::GetCaption; }
    bool getAndWait()
    {
        // Returns false if the dialog is still busy after 5000 ms, so callers wrap the call in
        // `QVERIFY`.
        getButton()->click();
        return QTest::qWaitFor([this] { return idle(); }, 5000);
    }

    KeywordBuilderDialog dialog;
};

// The suggestions file of one keyword, under the engine's folder. The engine defaults to the first
// one the test engine file offers.
QString savedFile(const TestEnv& env, const QString& keyword, const QString& engine = "Local Suggest")
{
    return env.path("KeywordBuilder/" + engine + "/" + keyword + ".dat");
}

// Every file under the program folder, relative to it.
QStringList filesUnder(const QString& root)
{
    QStringList out;
    // Hidden files are included and subfolders are walked. The list is sorted so two listings can
    // be compared as they are.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    out.sort();
    return out;
}

} // namespace

// One slot per behaviour. QTest runs `init` before each slot and `cleanup` after it, so no test
// sees another test's files or server.
class TestKeywordBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void controls();
    void missingInput_data();
    void missingInput();
    void getShowsAndSavesSuggestions();
    void historyGrowsOncePerTypedGet();
    void typedSeedEqualToAnEntry();
    void secondGetReplacesSavedFile();
    void emptyReplyKeepsSavedSuggestions();
    void stopDuringFetchShowsSavedRows();
    void stopWithNothingRunningIsImmediate();
    void hostileSeedKeywordsStayInside_data();
    void hostileSeedKeywordsStayInside();
    void semicolonPhraseRoundTrip();
    void addSelectedToProject();
    void addWithoutSelection();
    void deleteReselects_data();
    void deleteReselects();
    void deleteKeyInKeywordBox();
    void closeBoxWhileBusy();
    void rowsGoToTheKeywordAskedFor();
    void suggestionsReadAsText();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeSearchEngine> m_server;
};

void TestKeywordBuilder::init()
{
    // A new environment for every test, then a server on a new port. The engine file is written
    // with that port, so the engines "Local Suggest" and "Local GET" reach this server.
    m_env = std::make_unique<TestEnv>();
    m_server = std::make_unique<FakeSearchEngine>();
    testsupport::writeTestEngineFile(m_server->port());
}

void TestKeywordBuilder::cleanup()
{
    // Teardown runs in the reverse order of `init`: the server goes first, then the environment.
    m_server.reset();
    m_env.reset();
}

void TestKeywordBuilder::controls()
{
    // The blank middle line checks that empty lines in the history file do not become entries.
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "first\r\n\r\nsecond\r\n");
    Builder b;
    QCOMPARE(b.dialog.windowTitle(), "Keyword Builder");
    QStringList labels;
    for (QLabel* label : b.dialog.findChildren<QLabel*>())
        labels.append(label->text());
    QVERIFY(labels.contains("Enter a  keyword:"));
    QVERIFY(labels.contains("Select an engine:"));
    QCOMPARE(b.getButton()->text(), "&Get...");
    QCOMPARE(b.getButton()->toolTip(), "Get keywords");
    QCOMPARE(b.addButton()->text(), "&Add to List");
    QCOMPARE(b.addButton()->toolTip(), "Add selected keywords to the Project");
    QCOMPARE(b.deleteButton()->text(), "&Delete");
    QCOMPARE(b.deleteButton()->toolTip(), "Delete keywords");
    QCOMPARE(b.closeButton()->text(), "&Close");
    QCOMPARE(b.closeButton()->toolTip(), "Close");
    QCOMPARE(b.list()->headerItem()->text(0), "Keywords");
    QCOMPARE(b.list()->headerItem()->text(1), "Count");
    // At rest the bar shows 0 of 3. During a fetch it shows 1, as `getShowsAndSavesSuggestions`
    // checks.
    QCOMPARE(b.progress()->maximum(), 3);
    QCOMPARE(b.progress()->value(), 0);
    // The engines offered, in the file's order, the first shown; the history, empty lines left out.
    QCOMPARE(b.engine()->count(), 2);
    QCOMPARE(b.engine()->itemText(0), "Local Suggest");
    QCOMPARE(b.engine()->itemText(1), "Local GET");
    QCOMPARE(b.engine()->currentIndex(), 0);
    QCOMPARE(b.history(), (QStringList{"first", "second"}));
    // The first history entry is shown in the box at open.
    QCOMPARE(b.keyword()->currentText(), "first");
    // No saved suggestions: nothing to add or delete.
    QVERIFY(!b.addButton()->isEnabled());
    QVERIFY(!b.deleteButton()->isEnabled());
}

void TestKeywordBuilder::missingInput_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("engineFile");
    QTest::addColumn<QString>("message");
    // Without an engine file, a keyword is still typed, so that the keyword check passes and the
    // engine message is the one that shows.
    QTest::newRow("no keyword") << "" << true << "Please enter a Keyword.";
    QTest::newRow("no engine definitions file") << "cars" << false << "Please select a Search Engine.";
}

void TestKeywordBuilder::missingInput()
{
    QFETCH(QString, keyword);
    QFETCH(bool, engineFile);
    QFETCH(QString, message);
    if (!engineFile)
        QFile::remove(startup::engineDataFile);
    Builder b;
    if (!engineFile) {
        QCOMPARE(b.engine()->count(), 0);
        QVERIFY(m_env->log().contains("frmKeywordBulider_PopulateEngine:  - \r\n"));
    }
    b.type(keyword);
    b.getButton()->click();
    // One message, the dialog idle and the server untouched: the input is checked before any
    // request is made.
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text, message);
    QCOMPARE(m_env->messages().shown[0].style, mb::Exclamation);
    QCOMPARE(m_env->messages().shown[0].title, "Keyword Builder");
    QVERIFY(b.idle());
    QVERIFY(b.closeButton()->isEnabled());
    QCOMPARE(m_server->requestCount(), 0);
}

void TestKeywordBuilder::getShowsAndSavesSuggestions()
{
    m_server->route("/suggest", FakeReply::page(kCarsPage));
    // The 50 ms delay keeps the fetch running long enough to check the busy state right after the
    // click.
    m_server->setLatency(50);
    Builder b;
    b.type("cars");
    b.getButton()->click();
    // Busy while the fetch runs.
    QCOMPARE(b.getButton()->text(), "S&top");
    QVERIFY(!b.addButton()->isEnabled());
    QVERIFY(!b.deleteButton()->isEnabled());
    QVERIFY(!b.closeButton()->isEnabled());
    QVERIFY(b.keyword()->isEnabled());
    QCOMPARE(b.status()->text(), "Retrieving data from the search engine ...");
    QCOMPARE(b.progress()->value(), 1);

    // `QTRY_VERIFY` polls, letting the event loop run until the reply has been handled.
    QTRY_VERIFY(b.idle());
    QCOMPARE(b.rows(), (QStringList{"used cars|120", "cheap cars|80"}));
    // After a download the first row is selected.
    QCOMPARE(b.selectedRows(), QStringList{"used cars"});
    QCOMPARE(b.status()->text(), " Download completed.");
    QCOMPARE(b.progress()->value(), 0);
    QVERIFY(b.addButton()->isEnabled());
    QVERIFY(b.deleteButton()->isEnabled());
    QVERIFY(b.closeButton()->isEnabled());
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text, "Retrieving data completed.");
    // The saved file holds the rows in list order, one `phrase;count` line each, ending in CRLF.
    QCOMPARE(TestEnv::readFile(savedFile(*m_env, "cars")), "used cars;120\r\ncheap cars;80\r\n");
    // The seed goes in the `q` parameter, followed by `fmt=html`.
    QCOMPARE(m_server->lastRequest().pathAndQuery(), "/suggest?q=cars&fmt=html");
}

void TestKeywordBuilder::historyGrowsOncePerTypedGet()
{
    m_server->route("/suggest", FakeReply::page(kCarsPage));
    {
        Builder b;
        b.type("cars");
        QVERIFY(b.getAndWait());
        QCOMPARE(b.history(), QStringList{"cars"});
        QVERIFY(b.getAndWait()); // the entry is now the one shown, not typed
        QCOMPARE(b.history(), QStringList{"cars"});
        b.type("cars");
        QVERIFY(b.getAndWait());
        QCOMPARE(b.history(), (QStringList{"cars", "cars"}));
        b.type("boats");
        QVERIFY(b.getAndWait());
        // Close must finish the dialog once. Leaving the block then destroys it.
        QSignalSpy finished(&b.dialog, &QDialog::finished);
        b.closeButton()->click();
        QCOMPARE(finished.size(), 1);
    }
    // The history file is written on close, one CRLF line per entry. A reopened dialog loads it
    // and shows the rows saved for the first entry, "cars".
    QCOMPARE(TestEnv::readFile(KeywordBuilderDialog::historyFile()), "cars\r\ncars\r\nboats\r\n");
    Builder again;
    QCOMPARE(again.history(), (QStringList{"cars", "cars", "boats"}));
    QCOMPARE(again.rows(), (QStringList{"used cars|120", "cheap cars|80"}));
}

// The box selects the equal entry when the typed text leaves it for the Get button; the
// seed was still typed, so the history gains it.
void TestKeywordBuilder::typedSeedEqualToAnEntry()
{
    m_server->route("/suggest", FakeReply::page(kCarsPage));
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "boats\r\ncars\r\n");
    Builder b;
    // The dialog is shown and made active so that focus moves for real. The box only selects the
    // equal entry when focus leaves the line edit.
    b.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&b.dialog));
    b.keyword()->lineEdit()->setFocus();
    b.type("cars");
    QTest::mouseClick(b.getButton(), Qt::LeftButton);
    // The mouse click took focus from the line edit, which is what makes the box select the equal
    // "cars" entry.
    QVERIFY(!b.keyword()->lineEdit()->hasFocus());
    QVERIFY(QTest::qWaitFor([&] { return b.idle(); }, 5000));
    // Even though an equal entry existed, the typed seed is added a second time.
    QCOMPARE(b.history(), (QStringList{"boats", "cars", "cars"}));
    QCOMPARE(m_server->lastRequest().pathAndQuery(), "/suggest?q=cars&fmt=html");
    // Picked from the list, an entry is not added again.
    Builder::pick(b.keyword(), 0);
    QVERIFY(b.getAndWait());
    QCOMPARE(b.history(), (QStringList{"boats", "cars", "cars"}));
}

void TestKeywordBuilder::secondGetReplacesSavedFile()
{
    int calls = 0;
    // The first reply has two rows and every later one has a single row. The second get must
    // therefore replace both the list and the file, not add to them.
    m_server->route("/suggest", [&](const testsupport::RecordedRequest&) {
        return FakeReply::page(++calls == 1 ? kCarsPage : testsupport::suggestionPage({{"5", "fast cars"}}));
    });
    Builder b;
    b.type("cars");
    QVERIFY(b.getAndWait());
    QVERIFY(b.getAndWait());
    QCOMPARE(b.rows(), QStringList{"fast cars|5"});
    QCOMPARE(TestEnv::readFile(savedFile(*m_env, "cars")), "fast cars;5\r\n");
}

void TestKeywordBuilder::emptyReplyKeepsSavedSuggestions()
{
    const QByteArray saved = "old one;1\r\nold two;2\r\n";
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "cars\r\n");
    // A saved file for "cars", with "cars" as the only history entry, so the dialog shows these
    // rows at open.
    TestEnv::writeFile(savedFile(*m_env, "cars"), saved);
    // An empty reply counts as a connection error. It shows a Critical message and leaves the rows
    // and the saved file as they were.
    m_server->route("/suggest", FakeReply::empty());
    Builder b;
    QCOMPARE(b.rows(), (QStringList{"old one|1", "old two|2"}));
    QVERIFY(b.getAndWait());
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text, "Connection error. Please try again");
    QCOMPARE(m_env->messages().shown[0].style, mb::Critical);
    QCOMPARE(b.rows(), (QStringList{"old one|1", "old two|2"}));
    QCOMPARE(TestEnv::readFile(savedFile(*m_env, "cars")), saved);
    QCOMPARE(b.history(), QStringList{"cars"}); // picked, not typed
}

void TestKeywordBuilder::stopDuringFetchShowsSavedRows()
{
    const QByteArray saved = "old one;1\r\n";
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "cars\r\n");
    TestEnv::writeFile(savedFile(*m_env, "cars"), saved);
    // `hang` holds the request unanswered until the dialog stops the transfer or the test releases
    // it.
    m_server->route("/suggest", FakeReply::hang());
    Builder b;
    // No text is typed, so the get uses the shown entry "cars". The list is emptied as soon as the
    // fetch starts.
    b.getButton()->click();
    QVERIFY(b.rows().isEmpty());
    // The test waits until the server holds the request, so that Stop hits a transfer that is
    // really open.
    QTRY_COMPARE(m_server->hangingCount(), 1);
    b.getButton()->click();                   // Stop
    QCOMPARE(b.getButton()->text(), "S&top"); // until the transfer has ended
    // The busy cursor also lasts until the stopped transfer has ended.
    QVERIFY(m_env->cursor().busy);
    // The hanging transfer ends only by the stop.
    QTRY_VERIFY_WITH_TIMEOUT(b.idle(), 30000);
    QCOMPARE(b.status()->text(), "Stop.");
    // After Stop, the saved rows come back from the file, the file is unchanged and no message is
    // shown.
    QCOMPARE(b.rows(), QStringList{"old one|1"});
    QCOMPARE(TestEnv::readFile(savedFile(*m_env, "cars")), saved);
    QVERIFY(!m_env->cursor().busy);
    QVERIFY(b.closeButton()->isEnabled());
    QVERIFY(m_env->messages().shown.isEmpty());
}

void TestKeywordBuilder::stopWithNothingRunningIsImmediate()
{
    // An engine whose address cannot be fetched: the start fails before any transfer.
    const QString file = startup::engineDataFile;
    // A third engine is added to the engine file with an `ftp` address. It appears at index 2,
    // after the two test engines.
    IniValues::write(file, "KeywordBuilder", "3", "Bad Scheme");
    IniValues::write(file, "Bad Scheme", "QuerySuggest1", "ftp://127.0.0.1/suggest?q=");
    Builder b;
    Builder::pick(b.engine(), 2);
    QCOMPARE(b.engine()->currentText(), "Bad Scheme");
    b.type("cars");
    b.getButton()->click();
    // Even a start that failed shows Stop until the user clicks it. The second click returns to
    // idle at once.
    QCOMPARE(b.getButton()->text(), "S&top");
    b.getButton()->click();
    QVERIFY(b.idle());
    QCOMPARE(b.status()->text(), "Stop.");
    QVERIFY(!m_env->cursor().busy);
    // Nothing of the failed start reaches the dialog afterwards.
    QTest::qWait(300);
    QVERIFY(m_env->messages().shown.isEmpty());
    QVERIFY(b.idle());
}

void TestKeywordBuilder::hostileSeedKeywordsStayInside_data()
{
    QTest::addColumn<QString>("keyword");
    // Seeds that hold path separators, parent references or characters that some file systems
    // refuse in names.
    QTest::newRow("parent folder") << "../x";
    QTest::newRow("slash") << "a/b";
    QTest::newRow("question mark") << "what?";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("back slash and colon") << "c:\\x";
}

void TestKeywordBuilder::hostileSeedKeywordsStayInside()
{
    QFETCH(QString, keyword);
    m_server->route("/suggest", FakeReply::page(kCarsPage));
    {
        Builder b;
        b.type(keyword);
        QVERIFY(b.getAndWait());
        QCOMPARE(b.rows(), (QStringList{"used cars|120", "cheap cars|80"}));
        b.closeButton()->click();
    }
    // After close, exactly two `.dat` files must exist under the data root: the history file and
    // one suggestions file inside the Local Suggest folder.
    const QStringList files = filesUnder(m_env->dataRoot());
    const QStringList saved = files.filter(QRegularExpression("\\.dat$"));
    QCOMPARE(saved.size(), 2); // the history and the suggestions
    QVERIFY(saved.contains("KeywordBuilder/Keywords.dat"));
    for (const QString& f : saved)
        QVERIFY2(f.startsWith("KeywordBuilder/Local Suggest/") || f == "KeywordBuilder/Keywords.dat",
                 qPrintable(f));
    // The folder above the data root holds no more files than the data root itself, so nothing was
    // written outside it.
    QVERIFY(filesUnder(m_env->dataRoot() + "/..").size() == files.size());
    QVERIFY(!m_env->log().contains("SaveListView"));

    // Reopening gives back the seed exactly as typed, together with its rows, so the seed's file
    // name maps back to the right keyword.
    Builder again;
    QCOMPARE(again.history(), QStringList{keyword});
    QCOMPARE(again.rows(), (QStringList{"used cars|120", "cheap cars|80"}));
}

void TestKeywordBuilder::semicolonPhraseRoundTrip()
{
    // A phrase that holds a semicolon, the same character that separates phrase and count in the
    // saved file.
    m_server->route("/suggest", FakeReply::page(testsupport::suggestionPage({{"7", "a;b"}, {"3", "plain"}})));
    {
        Builder b;
        b.type("cars");
        QVERIFY(b.getAndWait());
        b.closeButton()->click();
    }
    // The phrase is written unchanged, and on reading the count is taken from after the last
    // semicolon.
    QCOMPARE(TestEnv::readFile(savedFile(*m_env, "cars")), "a;b;7\r\nplain;3\r\n");
    Builder again;
    QCOMPARE(again.rows(), (QStringList{"a;b|7", "plain|3"}));
}

void TestKeywordBuilder::addSelectedToProject()
{
    // The project already holds "used cars" with count "1", and "zebra" without a count.
    auto keywords = std::make_shared<KeywordList>();
    keywords->add("used cars");
    keywords->find("used cars")->setResultCount("1");
    keywords->add("zebra");
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "cars\r\n");
    TestEnv::writeFile(savedFile(*m_env, "cars"),
                       "Used Cars;120\r\ncheap cars;80\r\nother;1\r\nnew cars;60\r\na;b;5\r\n");
    Builder b(keywords);
    // Rows 1, 2, 4 and 5 are "Used Cars", "cheap cars", "new cars" and "a;b". "a;b" is refused and
    // logged once. The other three are reported as added, and that count includes the row that
    // only updated the existing "used cars", whose text keeps its lowercase form.
    b.select({1, 2, 4, 5});
    b.addButton()->click();

    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text, "3 selected Keywords have been added to the Account.");
    QCOMPARE(m_env->messages().shown[0].style, mb::Exclamation);
    QCOMPARE(m_env->messages().shown[0].title, "Keyword Builder");
    // `addToList()` reports that something has been added.
    QVERIFY(b.dialog.addToList());
    QStringList project;
    for (const auto& k : keywords->keywords())
        project.append(k->text() + u'|' + k->resultCount());
    // The keyword already there gets the new count; the others come last, with theirs; a phrase
    // the keyword files cannot hold stays out.
    QCOMPARE(project, (QStringList{"used cars|120", "zebra|", "cheap cars|80", "new cars|60"}));
    // A keyword newly taken into the project is marked optimized.
    QVERIFY(keywords->find("new cars")->isOptimized());
    QCOMPARE(m_env->log().count("frmKeywordBuilder_DoADDToList error:  "), 1);
}

void TestKeywordBuilder::addWithoutSelection()
{
    auto keywords = std::make_shared<KeywordList>();
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "cars\r\n");
    TestEnv::writeFile(savedFile(*m_env, "cars"), "used cars;1\r\n");
    Builder b(keywords);
    // Clearing the selection undoes the first row the dialog selected at open.
    b.select({});
    QVERIFY(!b.dialog.addToList());
    // With nothing selected, Add shows no message and adds nothing, yet `addToList()` is true
    // afterwards.
    b.addButton()->click();
    QVERIFY(m_env->messages().shown.isEmpty());
    QVERIFY(b.dialog.addToList());
    QCOMPARE(keywords->count(), 0);
}

void TestKeywordBuilder::deleteReselects_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QStringList>("selectedAfter");
    const QStringList all{"r1", "r2", "r3", "r4", "r5"};
    // The rows trace which row gets selected. Deleting row 3 (or rows 2 and 3) selects r4, which
    // moved up into that place. Deleting row 1 selects r2. Deleting row 4, row 5, or rows 3 and 5
    // selects r1. Answering No keeps r3.
    QTest::newRow("last of five: the first") << QList<int>{5} << int(mb::AnswerYes) << false
                                             << QStringList{"r1", "r2", "r3", "r4"} << QStringList{"r1"};
    QTest::newRow("fourth of five: the first") << QList<int>{4} << int(mb::AnswerYes) << false
                                               << QStringList{"r1", "r2", "r3", "r5"} << QStringList{"r1"};
    QTest::newRow("third of five: the one moved up")
        << QList<int>{3} << int(mb::AnswerYes) << false << QStringList{"r1", "r2", "r4", "r5"}
        << QStringList{"r4"};
    QTest::newRow("Delete key in the list") << QList<int>{3} << int(mb::AnswerYes) << true
                                            << QStringList{"r1", "r2", "r4", "r5"} << QStringList{"r4"};
    QTest::newRow("second and third: the one moved up") << QList<int>{2, 3} << int(mb::AnswerYes) << false
                                                        << QStringList{"r1", "r4", "r5"} << QStringList{"r4"};
    QTest::newRow("third and fifth: the first") << QList<int>{3, 5} << int(mb::AnswerYes) << false
                                                << QStringList{"r1", "r2", "r4"} << QStringList{"r1"};
    QTest::newRow("first: the one moved up") << QList<int>{1} << int(mb::AnswerYes) << false
                                             << QStringList{"r2", "r3", "r4", "r5"} << QStringList{"r2"};
    // Even with nothing selected, the confirmation is asked and nothing is removed.
    QTest::newRow("none selected") << QList<int>{} << int(mb::AnswerYes) << false << all << QStringList{};
    QTest::newRow("answered No") << QList<int>{3} << int(mb::AnswerNo) << false << all << QStringList{"r3"};
    QTest::newRow("all") << QList<int>{1, 2, 3, 4, 5} << int(mb::AnswerYes) << false << QStringList{}
                         << QStringList{};
}

void TestKeywordBuilder::deleteReselects()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, answer);
    QFETCH(bool, byKey);
    QFETCH(QStringList, remaining);
    QFETCH(QStringList, selectedAfter);
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "cars\r\n");
    TestEnv::writeFile(savedFile(*m_env, "cars"), "r1;1\r\nr2;2\r\nr3;3\r\nr4;4\r\nr5;5\r\n");
    Builder b;
    b.select(selected);
    // The answer is queued before the click, because the question is asked during the click.
    m_env->messages().answers.enqueue(answer);
    if (byKey)
        QTest::keyClick(b.list(), Qt::Key_Delete);
    else
        b.deleteButton()->click();

    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text, "Are you sure you want to remove selected Keywords?");
    QCOMPARE(m_env->messages().shown[0].style, mb::Question | mb::YesNo);
    QCOMPARE(m_env->messages().shown[0].title, "Keyword Builder");
    QStringList names;
    for (const QString& r : b.rows())
        names.append(r.section(u'|', 0, 0));
    QCOMPARE(names, remaining);
    QCOMPARE(b.selectedRows(), selectedAfter);
    // The file holds what the list shows.
    QString expected;
    // Row "rN" was saved with count N, so `r.mid(1)` rebuilds each line. An empty list writes a
    // single CRLF.
    for (const QString& r : remaining)
        expected += r + u';' + r.mid(1) + "\r\n";
    if (remaining.isEmpty())
        expected = "\r\n";
    QCOMPARE(QString::fromUtf8(TestEnv::readFile(savedFile(*m_env, "cars"))), expected);
}

void TestKeywordBuilder::deleteKeyInKeywordBox()
{
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "a\r\nb\r\n");
    Builder b;
    QCOMPARE(b.keyword()->currentText(), "a");
    // Delete in the keyword box removes the shown history entry "a" and clears the text.
    QTest::keyClick(b.keyword()->lineEdit(), Qt::Key_Delete);
    QCOMPARE(b.history(), QStringList{"b"});
    QCOMPARE(b.keyword()->currentText(), "");
    b.type("zzz");
    // Text that is not in the history is cleared by Delete, and the history stays as it was.
    QTest::keyClick(b.keyword()->lineEdit(), Qt::Key_Delete);
    QCOMPARE(b.keyword()->currentText(), "");
    QCOMPARE(b.history(), QStringList{"b"});
    b.closeButton()->click();
    // The removal lasts: close writes the history without "a".
    QCOMPARE(TestEnv::readFile(KeywordBuilderDialog::historyFile()), "b\r\n");
}

void TestKeywordBuilder::closeBoxWhileBusy()
{
    m_server->route("/suggest", FakeReply::hang());
    Builder b;
    QSignalSpy finished(&b.dialog, &QDialog::finished);
    b.dialog.open();
    b.type("cars");
    b.getButton()->click();
    QTRY_COMPARE(m_server->hangingCount(), 1);
    // While a fetch runs, both `close()` and Escape are ignored: the dialog stays visible, does
    // not finish and writes no history file yet.
    b.dialog.close();
    QTest::keyClick(&b.dialog, Qt::Key_Escape);
    QVERIFY(b.dialog.isVisible());
    QCOMPARE(finished.size(), 0);
    QVERIFY(!QFile::exists(KeywordBuilderDialog::historyFile()));

    // Once the held request is answered and the dialog is idle, close works and writes the
    // history.
    m_server->release(FakeReply::page(kCarsPage));
    QTRY_VERIFY(b.idle());
    b.dialog.close();
    QVERIFY(!b.dialog.isVisible());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(TestEnv::readFile(KeywordBuilderDialog::historyFile()), "cars\r\n");
}

void TestKeywordBuilder::rowsGoToTheKeywordAskedFor()
{
    const QByteArray other = "o1;1\r\n";
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "other\r\n");
    TestEnv::writeFile(savedFile(*m_env, "other"), other);
    m_server->route("/suggest", FakeReply::hang());
    Builder b;
    b.type("cars");
    b.getButton()->click();
    QTRY_COMPARE(m_server->hangingCount(), 1);
    // While the fetch runs the user looks at another keyword's suggestions.
    Builder::pick(b.keyword(), b.history().indexOf("other"));
    QCOMPARE(b.rows(), QStringList{"o1|1"});
    // The "cars" reply arrives while "other" is shown. It is saved to the "cars" file only, and
    // the list keeps showing the rows of "other".
    m_server->release(FakeReply::page(kCarsPage));
    QTRY_VERIFY(b.idle());
    QCOMPARE(TestEnv::readFile(savedFile(*m_env, "cars")), "used cars;120\r\ncheap cars;80\r\n");
    QCOMPARE(TestEnv::readFile(savedFile(*m_env, "other")), other);
    QCOMPARE(b.rows(), QStringList{"o1|1"});
}

void TestKeywordBuilder::suggestionsReadAsText()
{
    struct Case
    {
        QString sent;  // the phrase as the service's page holds it
        QString shown; // the row's text
        bool added;    // whether Add to List takes it into the project
    };
    // Entities in the page are read once: a named reference needs its ";", while numeric and
    // hexadecimal references and `&nbsp;` are decoded. In `"x&#160;&#9;y"` the no-break space and
    // the tab each come out as one blank.
    const QList<Case> cases{
        {"caf\u00e9 &amp; cr\u00e8me", "caf\u00e9 & cr\u00e8me", true},
        {"&lt;script&gt;x", "<script>x", true},
        {"caf&#233; &#x26; more", "caf\u00e9 & more", true},
        {"tom &amp jerry", "tom &amp jerry", true}, // a name without its ";" is no reference
        {"&quot;red&quot;&nbsp;shoes", "\"red\" shoes", true},
        {"a&nbsp;b", "a b", true},
        {"x&#160;&#9;y", "x  y", true},
        {"plain shoes", "plain shoes", true},
        // Still not a keyword once read: left out, and the log names it.
        {"one&#59;two", "one;two", false},
        {"read &amp;lt; once", "read &lt; once", false}, // read once: its "&lt;" stays
        {"&bogus; shoes", "&bogus; shoes", false},
    };
    QList<std::pair<QString, QString>> page;
    QStringList shown;
    QStringList added;
    for (int i = 0; i < cases.size(); ++i) {
        // Each phrase gets its 1-based position as its count, so every row is told apart by its
        // count.
        page.append({QString::number(i + 1), cases[i].sent});
        shown.append(cases[i].shown + u'|' + QString::number(i + 1));
        if (cases[i].added)
            added.append(cases[i].shown + u'|' + QString::number(i + 1));
    }
    m_server->route("/suggest", FakeReply::page(testsupport::suggestionPage(page)));
    auto keywords = std::make_shared<KeywordList>();
    Builder b(keywords);
    b.type("shoes");
    QVERIFY(b.getAndWait());
    QCOMPARE(b.rows(), shown);

    // The Get already showed "Retrieving data completed.", so the messages are cleared to leave
    // only the Add message to check.
    m_env->messages().shown.clear();
    b.list()->selectAll();
    b.addButton()->click();
    QStringList project;
    for (const auto& k : keywords->keywords())
        project.append(k->text() + u'|' + k->resultCount());
    QCOMPARE(project, added);
    QCOMPARE(m_env->messages().shown.size(), 1);
    QCOMPARE(m_env->messages().shown[0].text,
             QString::number(added.size()) + " selected Keywords have been added to the Account.");
    for (const Case& c : cases) {
        const QString line =
            "frmKeywordBuilder_DoADDToList error:  Invalid property value: '" + c.shown + "'\r\n";
        // The log names exactly the phrases that were refused, each by its text as shown.
        QCOMPARE(m_env->log().contains(line), !c.added);
    }
}

QTEST_MAIN(TestKeywordBuilder)
#include "tst_keywordbuilder.moc"
