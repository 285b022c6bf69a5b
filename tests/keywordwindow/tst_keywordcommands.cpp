/*
 * Tests KeywordWindow's keyword commands: adding typed, imported or web site keywords, copy and
 * paste, export, delete by menu or key, and the keyword builder. It also tests when each command
 * writes the keyword list and results files. Saves are detected from the bytes on disk: the tests
 * write the list with LF line ends, which a save by the program rewrites with CR LF, and they
 * write no results file, so its existence means the results were saved. ScriptedBuilder stands in
 * for KeywordBuilderHook while BuilderInstalled has it installed; it records open() and finishes
 * only when the test calls finish(). The failure tests use a file size limit or a folder in the
 * list's place, and check that a command gives exactly one "Save File" box.
 */
#include "KeywordWindowFixture.h"
#include "foundation/KeywordList.h"
#include "keywordwindow/AddKeywordsDialog.h"
#include "keywordwindow/KeywordBuilderHook.h"
#include "keywordwindow/KeywordExport.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordImport.h"
#include "keywordwindow/KeywordWindow.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"
#include "support/FakeSearchEngine.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <optional>
#include <unistd.h>

using namespace windowtest;

namespace {

// Line end of every file the program writes.
const QByteArray kCrLf = "\r\n";

// A keyword list file with LF line ends: a save by the program rewrites it with CR LF, so
// the bytes tell whether the list was saved.
void writeLfList(Fixture& f, const QStringList& lines)
{
    // For example, {"shoe;-1", "boot;-1"} becomes "shoe;-1\nboot;-1\n", which holds no CR.
    TestEnv::writeFile(f.keywordFile(), (lines.join(u'\n') + u'\n').toUtf8());
}

bool listSaved(Fixture& f)
{
    // A list the test wrote with CR LF would count as saved already, so it is only meaningful
    // after writeLfList().
    return TestEnv::readFile(f.keywordFile()).contains(kCrLf);
}

bool resultsSaved(Fixture& f)
{
    // Only meaningful in tests that write no results file themselves.
    return QFileInfo::exists(f.resultsFile());
}

QStringList listTexts(const KeywordWindow& w)
{
    // Texts of the window's whole keyword list, unticked ones included; gridKeywords() gives only
    // the rows shown.
    QStringList out;
    for (const auto& keyword : w.keywords())
        out.append(keyword->text());
    return out;
}

AddKeywordsDialog* openDialog(KeywordWindow& w)
{
    // Only a visible dialog counts, so one closed but not yet deleted is not returned.
    for (AddKeywordsDialog* d : w.findChildren<AddKeywordsDialog*>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

template <typename T> T* control(AddKeywordsDialog* d, const char* name)
{
    // Found by object name; nullptr when no child of that type has it.
    return d->findChild<T*>(QLatin1String(name));
}

// One open builder; it closes when the test says so.
class ScriptedSession : public KeywordBuilderSession
{
public:
    // The flag turns true on construction and false on destruction, so the test sees whether the
    // window still holds the session.
    explicit ScriptedSession(bool* alive) : m_alive(alive) { *m_alive = true; }
    ~ScriptedSession() override { *m_alive = false; }

private:
    bool* m_alive;
};

// Adds its texts to the list it is given when the test closes it with finish().
class ScriptedBuilder : public KeywordBuilderHook
{
public:
    std::unique_ptr<KeywordBuilderSession> open(QWidget* parent, std::shared_ptr<KeywordList> keywords,
                                                Finished finished) override
    {
        ++opened;
        this->parent = parent;
        list = std::move(keywords);
        m_finished = std::move(finished);
        // Every open() hands back a new session tied to sessionAlive.
        return std::make_unique<ScriptedSession>(&sessionAlive);
    }

    void finish(bool addToList)
    {
        // The list is changed before the window is told, so the window finds the new texts when it
        // handles the callback.
        for (const QString& text : adds)
            list->add(text);
        // A copy is called, so the call stays valid even if the callback leads to open() again,
        // which replaces m_finished.
        const Finished finished = m_finished;
        finished(addToList);
    }

    QStringList adds;
    int opened = 0;
    QWidget* parent = nullptr;
    std::shared_ptr<KeywordList> list;
    bool sessionAlive = false;

private:
    Finished m_finished;
};

// Installs a builder for one test and takes it away afterwards.
struct BuilderInstalled
{
    // Declared before Fixture in each test, so the window is destroyed while the builder is still
    // installed.
    std::shared_ptr<ScriptedBuilder> builder = std::make_shared<ScriptedBuilder>();
    BuilderInstalled() { KeywordBuilderHook::install(builder); }
    // Installing nullptr leaves no builder, which is the state noBuilderInstalled tests.
    ~BuilderInstalled() { KeywordBuilderHook::install(nullptr); }
};

// A results file line of keyword at position, found on page 1.
QString resultLine(const QString& keyword, int position)
{
    return QStringLiteral("%1;100;%2;1;;;http://www.myshop.com/%2;01/02/2024").arg(keyword).arg(position);
}

// The keyword fields of the results file's lines, in order.
QStringList resultKeywords(Fixture& f)
{
    QStringList out;
    for (const QString& line :
         QString::fromUtf8(TestEnv::readFile(f.resultsFile())).split(QStringLiteral("\r\n"))) {
        // The file ends with CR LF, so splitting leaves empty pieces, which are skipped.
        if (!line.isEmpty())
            out.append(line.section(u';', 0, 0));
    }
    return out;
}

// "multi boots" matched three times, "red shoes" twice; "shoes(1)" is a keyword the user typed,
// whose result is its own; "hidden" is not ticked and matched twice.
void writeFurtherMatches(Fixture& f)
{
    // "hidden;0" is in the list but unticked; "shoes(1)" is both a listed keyword and a results
    // row.
    writeLfList(f, {"multi boots;-1", "hidden;0", "red shoes;-1", "shoes;-1", "shoes(1);-1"});
    // Ten results rows; the rows with "(n)" that are not in the list are further matches of the
    // keyword they begin with.
    f.writeResults({resultLine("multi boots", 1), resultLine("multi boots(1)", 4),
                    resultLine("multi boots(2)", 6), resultLine("hidden", 2), resultLine("hidden(1)", 3),
                    resultLine("red shoes", 5), resultLine("red shoes(1)", 7), resultLine("shoes", 8),
                    resultLine("shoes(1)", 9), resultLine("shoes(2)", 10)});
}

} // namespace

class TestKeywordCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesAfterCommand_data();
    void savesAfterCommand();
    void saveDuringLookupWritesListOnly();
    void unreadableListIsNotSaved();
    void oneBoxPerCommand_data();
    void oneBoxPerCommand();
    void addDialogOutcomes_data();
    void addDialogOutcomes();
    void addFromWebSite();
    void unloadClosesAddDialog();
    void copyAndPasteIntoSameWindow();
    void pasteIntoAnotherProject();
    void exportKeywords_data();
    void exportKeywords();
    void exportedFileImportsNothingNew();
    void exportLeavesFurtherMatchesOut_data();
    void exportLeavesFurtherMatchesOut();
    void deleteKeywords_data();
    void deleteKeywords();
    void deleteTakesFurtherMatches_data();
    void deleteTakesFurtherMatches();
    void deleteAsksFirst();
    void refillDuringQuestion_data();
    void refillDuringQuestion();
    void deleteKey_data();
    void deleteKey();
    void builder_data();
    void builder();
    void noBuilderInstalled();
    void unloadClosesBuilder();
};

void TestKeywordCommands::savesAfterCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("saves");
    // No answer is queued for the delete question, so nothing is deleted, yet the files are still
    // written.
    QTest::newRow("delete, answered No") << "delete" << true;
    QTest::newRow("copy") << "copy" << false;
    QTest::newRow("paste") << "paste" << true;
    QTest::newRow("builder, none installed") << "builder" << true;
    // An empty file dialog answer counts as a cancel, so nothing is exported and nothing saved.
    QTest::newRow("export, cancelled") << "export" << false;
}

void TestKeywordCommands::savesAfterCommand()
{
    QFETCH(QString, command);
    QFETCH(bool, saves);
    // Each command is a member of the same signature, called below through its pointer.
    const QHash<QString, void (KeywordWindow::*)()> commands{
        {"delete", &KeywordWindow::deleteKeywordsCommand}, {"copy", &KeywordWindow::copyKeywordsCommand},
        {"paste", &KeywordWindow::pasteKeywordsCommand},   {"builder", &KeywordWindow::keywordBuilderCommand},
        {"export", &KeywordWindow::exportKeywordsCommand},
    };
    Fixture f;
    writeLfList(f, {"shoe;-1", "boot;-1"});
    KeywordWindow& w = f.open();
    // Gives copy, delete and export a row to work on.
    f.grid().selectRow(1);
    (w.*commands.value(command))();
    QCOMPARE(listSaved(f), saves);
    QCOMPARE(resultsSaved(f), saves);
    if (saves)
        QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("shoe;-1\r\nboot;-1\r\n\r\n"));
}

void TestKeywordCommands::saveDuringLookupWritesListOnly()
{
    Fixture f;
    // The search never answers, so the lookup stays online until stopped.
    f.server.route("/get/search", FakeReply::hang());
    writeLfList(f, {"k1;-1", "k2;-1"});
    KeywordWindow& w = f.open();
    f.grid().selectRow(1);
    // Fills the copy buffer so that the pastes below have texts.
    w.copyKeywordsCommand();
    w.lookUpAll();
    QVERIFY(w.isOnline());
    // A paste during the run: the list file is written, the results wait for the run.
    w.pasteKeywordsCommand();
    QVERIFY(listSaved(f));
    QVERIFY(!resultsSaved(f));
    w.stopLookup();
    // Stopping the run does not write the results by itself.
    QVERIFY(f.waitIdle());
    QVERIFY(!resultsSaved(f));
    w.pasteKeywordsCommand();
    // Once idle, the next paste writes the results as well.
    QVERIFY(resultsSaved(f));
}

void TestKeywordCommands::unreadableListIsNotSaved()
{
    Fixture f;
    f.writeKeywords({"shoe;-1"});
    const QByteArray before = TestEnv::readFile(f.keywordFile());
    // geteuid() is 0 for root, who can read a file whatever its permissions.
    const bool root = ::geteuid() == 0;
    if (root) {
        // Root reads any file: a folder in its place cannot be read either.
        QFile::remove(f.keywordFile());
        QVERIFY(QDir().mkpath(f.keywordFile()));
    } else {
        // Write-only for the owner, so reading the list fails.
        QVERIFY(QFile::setPermissions(f.keywordFile(), QFileDevice::WriteOwner));
    }
    KeywordWindow& w = f.open();
    // copyBuffer() gives write access to the optional buffer, so the test fills it directly.
    w.copyBuffer() = QStringList{"boot"};
    w.pasteKeywordsCommand();
    // The list could not be read, so the grid holds only the pasted text.
    QCOMPARE(f.gridKeywords(), QStringList{"boot"});
    QVERIFY(f.env.log().contains("clsKeywords_SaveKeywordsPath/File access error"));
    QVERIFY(f.env.log().contains("clsKeywords_SaveKeywordResultsPath/File access error"));
    QVERIFY(!resultsSaved(f));
    if (!root) {
        QVERIFY(QFile::setPermissions(f.keywordFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // The file keeps its bytes: a list that could not be read is not replaced by the window's
        // partial list.
        QCOMPARE(TestEnv::readFile(f.keywordFile()), before);
    }
}

void TestKeywordCommands::oneBoxPerCommand_data()
{
    QTest::addColumn<QString>("cause");     // why the keyword files cannot be written
    QTest::addColumn<QString>("command");   // what the user does
    QTest::addColumn<bool>("again");        // after a save that failed: the files are written again
    QTest::addColumn<QStringList>("files"); // the one box's files, in its order
    const QString full = QStringLiteral("full disk");
    const QString unopened = QStringLiteral("list that cannot be opened");
    const QStringList both{"results", "list"};
    for (const QString& cause : {full, unopened}) {
        // Six commands for each of the two causes, all without a failed save beforehand, naming
        // results then list.
        for (const char* command : {"add", "import", "delete", "paste", "builder", "rename"})
            QTest::addRow("%s: %s", qPrintable(cause), command) << cause << QString(command) << false << both;
    }
    // Copy, Show box, export and engine change cannot fail by themselves, so these rows first
    // leave files unsaved.
    QTest::newRow("full disk: copy") << full << "copy" << true << both;
    // A Show box change names the list before the results.
    QTest::newRow("full disk: a Show box") << full << "show box" << true << QStringList{"list", "results"};
    QTest::newRow("full disk: export")
        << full << "export" << true << QStringList{"export", "results", "list"};
    QTest::newRow("full disk: another engine") << full << "engine" << true << both;
}

// One keyword command gives one "Save File" box, naming every file it could not write.
void TestKeywordCommands::oneBoxPerCommand()
{
    QFETCH(QString, cause);
    QFETCH(QString, command);
    QFETCH(bool, again);
    QFETCH(QStringList, files);
    BuilderInstalled installed;
    Fixture f;
    writeLfList(f, {"shoe;-1", "boot;-1"});
    // The file offered to the import command.
    const QString importFile = f.env.path("import.txt");
    TestEnv::writeFile(importFile, "red\r\nblue\r\n");
    const QString exportFile = f.env.path("export/keywords.txt");
    // The export folder must exist, so that only the size limit can make the export fail.
    QVERIFY(QDir().mkpath(QFileInfo(exportFile).path()));
    const bool full = cause == u"full disk";
    if (!full) {
        // A folder where the list must be: it cannot be opened, also by root.
        QVERIFY(QFile::remove(f.keywordFile()));
        // Opening a folder as a file fails with EISDIR, whose text appears in the expected reason.
        QVERIFY(QDir().mkpath(f.keywordFile()));
    }
    KeywordWindow& w = f.open();
    if (!full) {
        // Rows to work on; their refused saves are told here.
        w.copyBuffer() = QStringList{"shoe", "boot"};
        w.pasteKeywordsCommand();
    }
    std::optional<testsupport::FileSizeLimit> limit;
    if (full)
        limit.emplace(8);
    if (again) {
        // A paste under the limit fails and leaves the files marked unsaved, so the command below
        // must write them again.
        w.copyBuffer() = QStringList{"sock"};
        w.pasteKeywordsCommand();
        QVERIFY(w.hasUnsavedFiles());
    }
    // Only boxes shown by the command itself are counted.
    f.env.messages().shown.clear();

    if (command == u"add" || command == u"import") {
        w.addKeywordsCommand();
        AddKeywordsDialog* d = openDialog(w);
        QVERIFY(d);
        if (command == u"add") {
            control<QPlainTextEdit>(d, "keywordsEdit")->setPlainText("red");
            control<QPushButton>(d, "okButton")->click();
        } else {
            // The file dialog answer is queued before the click that asks for it.
            f.env.fileDialog().answers.enqueue(importFile);
            control<QPushButton>(d, "importButton")->click();
            // The import runs on its own thread, so the test waits until it has finished.
            QTRY_VERIFY(!w.isImporting());
        }
    } else if (command == u"delete") {
        f.grid().selectRow(1);
        // Yes is queued for the delete question.
        f.env.messages().answers.enqueue(platform::mb::AnswerYes);
        w.deleteKeywordsCommand();
    } else if (command == u"paste") {
        w.copyBuffer() = QStringList{"red"};
        w.pasteKeywordsCommand();
    } else if (command == u"builder") {
        w.keywordBuilderCommand();
        // The texts are set after open() and before finish(), as a user would add them while the
        // builder is open.
        installed.builder->adds = QStringList{"red"};
        installed.builder->finish(true);
    } else if (command == u"rename") {
        // Renaming row 1 in the grid is the command here.
        QVERIFY(f.typeKeyword(1, "shoes"));
    } else if (command == u"copy") {
        f.grid().selectRow(1);
        w.copyKeywordsCommand();
    } else if (command == u"show box") {
        // Unticking row 1's Show box.
        QVERIFY(f.setShowBox(1, false));
    } else if (command == u"export") {
        f.grid().selectRow(1);
        f.env.fileDialog().answers.enqueue(exportFile);
        w.exportKeywordsCommand();
    } else {
        // Moves the window to another engine and reloads it.
        w.setEngineName(testsupport::engines::Post);
        w.reloadKeywords();
    }
    // The limit is lifted before the boxes are read.
    limit.reset();

    QList<testsupport::ShownMessage> boxes;
    // Boxes with other titles, such as questions, are not counted.
    for (const testsupport::ShownMessage& box : std::as_const(f.env.messages().shown)) {
        if (box.title == u"Save File")
            boxes.append(box);
    }
    QCOMPARE(boxes.size(), 1);
    // For a full disk the reason is "File too large"; otherwise it is built from the system text
    // for EISDIR.
    const QString reason = full ? QStringLiteral("File too large")
                                : "not written while the keyword list cannot be opened (" +
                                      platform::systemErrorText(EISDIR) + ")";
    const QHash<QString, QString> paths{
        {"results", f.resultsFile()}, {"list", f.keywordFile()}, {"export", exportFile}};
    // For files {"results", "list"} on a full disk the expected text is the header, then "<results
    // path>: File too large" and "<list path>: File too large", each on its own line.
    QString text = QStringLiteral("These files could not be written:");
    for (const QString& file : files)
        text += u'\n' + paths.value(file) + ": " +
                (file == u"export" ? QStringLiteral("File too large") : reason);
    QCOMPARE(boxes.first().text, text);
    QCOMPARE(boxes.first().style, platform::mb::Exclamation);
}

void TestKeywordCommands::addDialogOutcomes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("file");
    // Index into the dialog's separator box, used only for the import rows.
    QTest::addColumn<int>("separator");
    QTest::addColumn<QStringList>("after");
    const QStringList none{"shoe", "boot"};
    QTest::newRow("ok: second of three already there")
        << "ok"
        << "red\nSHOE\nblue" << QByteArray() << 0 << QStringList{"shoe", "boot", "red", "blue"};
    QTest::newRow("ok: lines of any end, blank and ';' texts skipped")
        << "ok"
        << "a\r\nb\rc\n\n  \nx;y\nd" << QByteArray() << 0 << QStringList{"shoe", "boot", "a", "b", "c", "d"};
    QTest::newRow("cancel") << "cancel"
                            << "red" << QByteArray() << 0 << none;
    QTest::newRow("close box") << "close"
                               << "red" << QByteArray() << 0 << none;
    QTest::newRow("import ','") << "import"
                                << "" << QByteArray("a, B ,b,Boot") << 1
                                << QStringList{"shoe", "boot", "a", "B"};
    QTest::newRow("import ',' over two lines")
        << "import"
        << "" << QByteArray("a,b\nc,d\n") << 1 << QStringList{"shoe", "boot", "a", "b c", "d"};
    QTest::newRow("import one per line") << "import"
                                         << "" << QByteArray("red shoes, cheap\r\nboot\r\n") << 0
                                         << QStringList{"shoe", "boot", "red shoes, cheap"};
    QTest::newRow("import UTF-8 file")
        << "import"
        << ""
        << QByteArray("\xef\xbb\xbf"
                      "caf\xc3\xa9\r\nCAF\xc3\x89\r\n\xe2\x82\xac 5\r\n")
        << 0 << QStringList{"shoe", "boot", QStringLiteral("caf\u00e9"), QStringLiteral("\u20ac 5")};
    QTest::newRow("import Windows-1252 file")
        << "import"
        << "" << QByteArray("caf\xe9|\x80 5|SHOE") << 3
        << QStringList{"shoe", "boot", QStringLiteral("caf\u00e9"), QStringLiteral("\u20ac 5")};
    QTest::newRow("import missing file") << "import"
                                         << "" << QByteArray() << 0 << none;
}

void TestKeywordCommands::addDialogOutcomes()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QByteArray, file);
    QFETCH(int, separator);
    QFETCH(QStringList, after);
    Fixture f;
    writeLfList(f, {"shoe;-1", "boot;-1"});
    KeywordWindow& w = f.open();
    w.addKeywordsCommand();
    AddKeywordsDialog* d = openDialog(w);
    QVERIFY(d);
    QVERIFY(d->isModal());
    // Tracks deletion, so the test can wait for the dialog to go.
    const QPointer<AddKeywordsDialog> gone(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Add Keywords"));
    // Nothing is saved while the dialog is open.
    QVERIFY(!listSaved(f));
    const QString importFile = f.env.path("import.txt");
    if (!file.isEmpty())
        TestEnv::writeFile(importFile, file);
    if (how == u"ok") {
        control<QPlainTextEdit>(d, "keywordsEdit")->setPlainText(typed);
        control<QPushButton>(d, "okButton")->click();
    } else if (how == u"cancel") {
        control<QPlainTextEdit>(d, "keywordsEdit")->setPlainText(typed);
        control<QPushButton>(d, "cancelButton")->click();
    } else if (how == u"close") {
        control<QPlainTextEdit>(d, "keywordsEdit")->setPlainText(typed);
        d->close();
    } else {
        // The separator is chosen before the import starts.
        control<QComboBox>(d, "separatorBox")->setCurrentIndex(separator);
        f.env.fileDialog().answers.enqueue(importFile);
        control<QPushButton>(d, "importButton")->click();
        // The file is read on a thread of its own.
        QTRY_VERIFY(!w.isImporting());
    }
    // Every outcome closes the dialog.
    QVERIFY(!openDialog(w));
    QCOMPARE(listTexts(w), after);
    QCOMPARE(f.gridKeywords(), after);
    // The files are written whatever the outcome.
    QVERIFY(listSaved(f));
    QVERIFY(resultsSaved(f));
    QByteArray expected;
    // For example, after {"shoe", "boot"} the file is "shoe;-1\r\nboot;-1\r\n\r\n".
    for (const QString& text : after)
        expected += text.toUtf8() + ";-1\r\n";
    QCOMPARE(TestEnv::readFile(f.keywordFile()), expected + kCrLf);
    // The last row is selected after an add that reached the grid.
    if (how == u"ok" || how == u"import")
        QCOMPARE(f.grid().selectedRowNumbers(), QList<int>{int(after.size())});
    // The dialog goes once its event has returned.
    QTRY_VERIFY(!gone);
}

void TestKeywordCommands::addFromWebSite()
{
    Fixture f;
    // The page's keywords split on ','; the empty piece between the two commas is skipped.
    f.server.route("/site", FakeReply::page("<html><head><meta name=\"keywords\" "
                                            "content=\"red shoes, cheap shoes,,sale\"></head></html>"));
    writeLfList(f, {"shoe;-1"});
    KeywordWindow& w = f.open();
    w.addKeywordsCommand();
    AddKeywordsDialog* d = openDialog(w);
    QVERIFY(d);
    // The project's addresses are offered, without a scheme given "http://".
    auto* site = control<QComboBox>(d, "siteBox");
    QCOMPARE(site->itemText(0), QStringLiteral("http://www.myshop.com"));
    control<QPlainTextEdit>(d, "keywordsEdit")->setPlainText(QStringLiteral("a"));
    // The box also takes a typed address, here the fake server's page.
    site->setEditText(QStringLiteral("http://127.0.0.1:%1/site").arg(f.server.port()));
    auto* get = control<QPushButton>(d, "getButton");
    get->click();
    // The button shows "&Get" again once the fetch has ended.
    QTRY_COMPARE(get->text(), QStringLiteral("&Get"));
    control<QPushButton>(d, "okButton")->click();
    // The typed text is added before the keywords fetched from the site.
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "a", "red shoes", "cheap shoes", "sale"}));
}

void TestKeywordCommands::unloadClosesAddDialog()
{
    Fixture f;
    writeLfList(f, {"shoe;-1"});
    KeywordWindow& w = f.open();
    w.addKeywordsCommand();
    QPointer<AddKeywordsDialog> d = openDialog(w);
    QVERIFY(d);
    control<QPlainTextEdit>(d, "keywordsEdit")->setPlainText(QStringLiteral("red"));
    // Unloading closes the dialog at once and deletes it later, without adding "red".
    w.unload();
    QVERIFY(!d || !d->isVisible());
    QTRY_VERIFY(!d);
    QVERIFY(!listSaved(f));
    QVERIFY(!resultsSaved(f));
    // A dialog open when the window itself goes leaves nothing behind either.
    w.load();
    w.addKeywordsCommand();
    d = openDialog(w);
    QVERIFY(d);
    // Destroying the whole window also deletes a dialog that is still open.
    f.window.reset();
    QTRY_VERIFY(!d);
    QVERIFY(!listSaved(f));
}

void TestKeywordCommands::copyAndPasteIntoSameWindow()
{
    Fixture f;
    writeLfList(f, {"k1;-1", "k2;-1", "k3;-1"});
    KeywordWindow& w = f.open();
    // Copy without a selection does nothing.
    w.copyKeywordsCommand();
    // With nothing selected the buffer stays empty, and Paste stays disabled.
    QVERIFY(!w.copyBuffer().has_value());
    QVERIFY(!f.host.enabled(Command::PasteKeywords));
    f.grid().selectRows({3, 1});
    w.copyKeywordsCommand();
    // The buffer holds the texts in row order, not in the order the rows were selected.
    QCOMPARE(*w.copyBuffer(), (QStringList{"k1", "k3"}));
    QVERIFY(f.host.enabled(Command::PasteKeywords));
    // Copying saves nothing.
    QVERIFY(!listSaved(f));
    f.grid().selectRow(1);
    w.pasteKeywordsCommand();
    // Every text is there already: nothing added, the last row selected, both files written.
    QCOMPARE(f.gridKeywords(), (QStringList{"k1", "k2", "k3"}));
    // The last row is selected even though nothing was added.
    QCOMPARE(f.grid().selectedRowNumbers(), QList<int>{3});
    QVERIFY(listSaved(f));
    QVERIFY(resultsSaved(f));
    // A paste leaves the buffer as it was, so it can be pasted again.
    QCOMPARE(*w.copyBuffer(), (QStringList{"k1", "k3"}));
}

void TestKeywordCommands::pasteIntoAnotherProject()
{
    Fixture f;
    writeLfList(f, {"k1;-1", "k2;-1", "k3;-1"});
    const QString otherList = ProjectFiles::keywordListFile(QStringLiteral("Other"));
    // The other project's list already holds k2, unticked.
    TestEnv::writeFile(otherList, "k2;0\r\nz;-1\r\n");
    KeywordWindow& w = f.open();
    f.grid().selectRows({1, 2});
    w.copyKeywordsCommand();
    // The window goes to another project; the copied texts go with it.
    auto other = std::make_shared<Project>();
    other->setName(QStringLiteral("Other"));
    w.setProject(other);
    // The window now reads the other project's files; the copy buffer stays filled.
    w.reloadKeywords();
    QCOMPARE(f.gridKeywords(), QStringList{"z"});
    w.pasteKeywordsCommand();
    // k2 is there already (unticked, so without a row); k1 is new.
    QCOMPARE(f.gridKeywords(), (QStringList{"z", "k1"}));
    // k1 is appended at the end of the other list, which is then saved.
    QCOMPARE(TestEnv::readFile(otherList), QByteArray("k2;0\r\nz;-1\r\nk1;-1\r\n\r\n"));
    QVERIFY(QFileInfo::exists(ProjectFiles::resultsFile(QStringLiteral("Other"), f.engine())));
    // The first project's list is not touched.
    QVERIFY(!listSaved(f));
}

void TestKeywordCommands::exportKeywords_data()
{
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("default filter: ticked only")
        << false << true << "out.txt" << 1 << QByteArray("a\r\nc\r\n\r\n");
    QTest::newRow("show all") << true << true << "out.txt" << 1 << QByteArray("a\r\nb\r\nc\r\n\r\n");
    // With nothing selected the command asks for no file at all.
    QTest::newRow("no selection") << false << false << "out.txt" << 0 << QByteArray();
    QTest::newRow("dialog cancelled") << false << true << "" << 1 << QByteArray();
}

void TestKeywordCommands::exportKeywords()
{
    QFETCH(bool, showAll);
    QFETCH(bool, select);
    QFETCH(QString, answer);
    QFETCH(int, dialogs);
    QFETCH(QByteArray, written);
    Fixture f;
    writeLfList(f, {"a;-1", "b;0", "c;-1"});
    KeywordWindow& w = f.open();
    w.setShowAll(showAll);
    // Only row 1 is selected, yet every row the grid shows is written.
    if (select)
        f.grid().selectRow(1);
    const QString file = f.env.path("out.txt");
    // An existing file is replaced.
    TestEnv::writeFile(file, "old");
    // An empty answer is queued as a null string, which counts as a cancel.
    f.env.fileDialog().answers.enqueue(answer.isEmpty() ? QString() : f.env.path(answer));
    w.exportKeywordsCommand();
    QCOMPARE(f.env.fileDialog().requests.size(), dialogs);
    if (dialogs) {
        const platform::FileDialogRequest& request = f.env.fileDialog().requests.first();
        QVERIFY(request.save);
        // The filter uses the "description|pattern" pairs form.
        QCOMPARE(request.filter, QStringLiteral("Text files (*.txt)|*.txt|All Files (*.*)|*.*"));
    }
    // A cancelled or unasked export leaves the old file as it was.
    QCOMPARE(TestEnv::readFile(file), written.isEmpty() ? QByteArray("old") : written);
    // An export saves nothing.
    QVERIFY(!listSaved(f));
}

void TestKeywordCommands::exportedFileImportsNothingNew()
{
    Fixture f;
    writeLfList(f, {"red shoes;-1", "Boot;-1", "x, y;-1"});
    KeywordWindow& w = f.open();
    f.grid().selectRow(2);
    const QString file = f.env.path("export.txt");
    f.env.fileDialog().answers.enqueue(file);
    w.exportKeywordsCommand();
    // "x, y" is written on one line, as one keyword.
    QCOMPARE(TestEnv::readFile(file), QByteArray("red shoes\r\nBoot\r\nx, y\r\n\r\n"));
    w.addKeywordsCommand();
    AddKeywordsDialog* d = openDialog(w);
    QVERIFY(d);
    // The dialog starts with one keyword per line, so an exported file reads back as written.
    QCOMPARE(d->separator(), KeywordImport::oneKeywordPerLine());
    f.env.fileDialog().answers.enqueue(file);
    control<QPushButton>(d, "importButton")->click();
    QTRY_VERIFY(!w.isImporting());
    // Every imported text is already in the list, so nothing is added.
    QCOMPARE(f.gridKeywords(), (QStringList{"red shoes", "Boot", "x, y"}));
    QCOMPARE(listTexts(w), (QStringList{"red shoes", "Boot", "x, y"}));
}

void TestKeywordCommands::deleteKeywords_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::newRow("one in the middle")
        << QList<int>{3} << QStringList{"k1", "k2", "k4", "k5"} << QList<int>{3};
    QTest::newRow("a block") << QList<int>{2, 3} << QStringList{"k1", "k4", "k5"} << QList<int>{2};
    // k3 was the last deleted, so k4, now in row 2, is selected.
    QTest::newRow("apart") << QList<int>{1, 3} << QStringList{"k2", "k4", "k5"} << QList<int>{2};
    QTest::newRow("two blocks") << QList<int>{1, 2, 4, 5} << QStringList{"k3"} << QList<int>{1};
    // No row follows k5, so row 1 is selected; with no rows left, none is.
    QTest::newRow("the last rows") << QList<int>{4, 5} << QStringList{"k1", "k2", "k3"} << QList<int>{1};
    QTest::newRow("all rows") << QList<int>{1, 2, 3, 4, 5} << QStringList{} << QList<int>{};
}

void TestKeywordCommands::deleteKeywords()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, left);
    QFETCH(QList<int>, selectedAfter);
    Fixture f;
    writeLfList(f, numbered(5));
    // Only k3 and k4 have results, which must go with their keywords.
    f.writeResults({"k3;100;4;1;;4+;http://www.myshop.com/3;01/02/2024",
                    "k4;100;5;1;;5+;http://www.myshop.com/4;01/02/2024"});
    KeywordWindow& w = f.open();
    f.grid().selectRows(selected);
    f.env.messages().answers.enqueue(platform::mb::AnswerYes);
    w.deleteKeywordsCommand();
    QCOMPARE(f.gridKeywords(), left);
    QCOMPARE(listTexts(w), left);
    QCOMPARE(f.grid().selectedRowNumbers(), selectedAfter);
    QByteArray list;
    for (const QString& text : left)
        list += text.toUtf8() + ";-1\r\n";
    QCOMPARE(TestEnv::readFile(f.keywordFile()), list + kCrLf);
    const QByteArray results = TestEnv::readFile(f.resultsFile());
    QCOMPARE(results.contains("k3;100;4;"), left.contains("k3"));
    QCOMPARE(results.contains("k4;100;5;"), left.contains("k4"));
    // The status bar shows the new count.
    QCOMPARE(f.host.status.value("KeywordCount"), QStringLiteral("%1 keywords").arg(left.size()));
}

// The export writes the keywords the grid shows, never the rows of their further matches:
// read back, such a row would be a keyword of its own.
void TestKeywordCommands::exportLeavesFurtherMatchesOut_data()
{
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("default filter") << false
                                    << QByteArray("multi boots\r\nred shoes\r\nshoes\r\nshoes(1)\r\n\r\n");
    QTest::newRow("show all") << true
                              << QByteArray(
                                     "multi boots\r\nhidden\r\nred shoes\r\nshoes\r\nshoes(1)\r\n\r\n");
}

void TestKeywordCommands::exportLeavesFurtherMatchesOut()
{
    QFETCH(bool, showAll);
    QFETCH(QByteArray, written);
    Fixture f;
    writeFurtherMatches(f);
    KeywordWindow& w = f.open();
    w.setShowAll(showAll);
    // The further-match rows are in the grid whichever filter is set.
    QVERIFY(f.gridKeywords().contains("multi boots(2)"));
    f.grid().selectRow(1);
    const QString file = f.env.path("out.txt");
    f.env.fileDialog().answers.enqueue(file);
    w.exportKeywordsCommand();
    QCOMPARE(TestEnv::readFile(file), written);
}

// Delete Keywords takes a keyword's further-match rows with it, from the grid and the results
// file; a keyword the user typed that reads like one stays, and a further-match row deleted by
// itself goes alone.
void TestKeywordCommands::deleteTakesFurtherMatches_data()
{
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QStringList>("results");
    QTest::newRow("keyword with two further matches")
        << "multi boots"
        << QStringList{"hidden", "red shoes", "shoes", "shoes(1)", "hidden(1)", "red shoes(1)", "shoes(2)"}
        << QStringList{"hidden", "red shoes", "shoes", "shoes(1)", "hidden(1)", "red shoes(1)", "shoes(2)"};
    QTest::newRow("keyword beside one typed like its match")
        << "shoes" << QStringList{"multi boots",    "hidden",         "red shoes", "shoes(1)",
                                  "multi boots(1)", "multi boots(2)", "hidden(1)", "red shoes(1)"}
        << QStringList{"multi boots",    "hidden",         "red shoes", "shoes(1)",
                       "multi boots(1)", "multi boots(2)", "hidden(1)", "red shoes(1)"};
    QTest::newRow("a further-match row alone")
        << "multi boots(1)"
        << QStringList{"multi boots",    "hidden",    "red shoes",    "shoes",   "shoes(1)",
                       "multi boots(2)", "hidden(1)", "red shoes(1)", "shoes(2)"}
        << QStringList{"multi boots",    "hidden",    "red shoes",    "shoes",   "shoes(1)",
                       "multi boots(2)", "hidden(1)", "red shoes(1)", "shoes(2)"};
}

void TestKeywordCommands::deleteTakesFurtherMatches()
{
    QFETCH(QString, deleted);
    QFETCH(QStringList, grid);
    QFETCH(QStringList, results);
    Fixture f;
    writeFurtherMatches(f);
    KeywordWindow& w = f.open();
    w.setShowAll(true);
    // The row number is looked up, since the rows' order differs from the list's.
    f.grid().selectRow(f.rowOf(deleted));
    f.env.messages().answers.enqueue(platform::mb::AnswerYes);
    w.deleteKeywordsCommand();
    QCOMPARE(f.gridKeywords(), grid);
    QCOMPARE(listTexts(w), grid);
    QCOMPARE(resultKeywords(f), results);
    // The next window over the files shows the same rows.
    KeywordWindow& again = f.open();
    again.setShowAll(true);
    QCOMPARE(f.gridKeywords(), grid);
}

void TestKeywordCommands::deleteAsksFirst()
{
    Fixture f;
    writeLfList(f, numbered(3));
    // Each listing line is address;#title;#number; k2's listing has the title A.
    f.writeListing("k2", "http://www.a.org/;#A;#1\r\n");
    f.writeListing("k3", "http://www.c.org/;#C;#1\r\n");
    KeywordWindow& w = f.open();
    // Nothing selected: no question.
    w.deleteKeywordsCommand();
    QVERIFY(f.env.messages().shown.isEmpty());
    f.grid().selectRow(2);
    QCOMPARE(f.listedTitles(), QStringList{"A"});
    // No answer is queued, so the question is shown but nothing is deleted.
    w.deleteKeywordsCommand();
    QCOMPARE(f.env.messages().shown.size(), 1);
    const testsupport::ShownMessage& asked = f.env.messages().shown.first();
    QCOMPARE(asked.text, QStringLiteral("Are you sure you want to delete selected Keyword(s)?"));
    QCOMPARE(asked.style, 36);
    QCOMPARE(asked.title, QStringLiteral("Delete Keyword"));
    QCOMPARE(f.gridKeywords(), (QStringList{"k1", "k2", "k3"}));
    // Yes: k3 moves up into row 2, is selected and shows its own listing.
    f.env.messages().answers.enqueue(platform::mb::AnswerYes);
    w.deleteKeywordsCommand();
    QCOMPARE(f.gridKeywords(), (QStringList{"k1", "k3"}));
    QCOMPARE(f.grid().selectedRowNumbers(), QList<int>{2});
    QCOMPARE(f.listedTitles(), QStringList{"C"});
}

void TestKeywordCommands::refillDuringQuestion_data()
{
    QTest::addColumn<QString>("during");
    QTest::newRow("Show filter refill") << "show all";
    QTest::newRow("reload with new keywords") << "reset";
}

void TestKeywordCommands::refillDuringQuestion()
{
    QFETCH(QString, during);
    Fixture f;
    writeLfList(f, {"k1;-1", "hidden;0", "k2;-1", "k3;-1"});
    KeywordWindow& w = f.open();
    // Rows 2 and 3 hold k2 and k3 under the default filter, which hides the unticked "hidden".
    f.grid().selectRows({2, 3});
    QCOMPARE(f.grid().selectedRowNumbers(), (QList<int>{2, 3}));
    // Runs while the question box is open, before its answer is returned.
    f.env.messages().whileOpen = [&](const testsupport::ShownMessage&) {
        if (during == u"show all") {
            // Showing all puts "hidden" into row 2 and pushes k2 and k3 down.
            w.setShowAll(true);
        } else {
            // As the main window reloads the window after a scheduled run of its engine.
            TestEnv::writeFile(f.keywordFile(), "new1;-1\r\nk1;-1\r\nhidden;0\r\nk2;-1\r\nk3;-1\r\n");
            w.reloadKeywords();
        }
        // The rows that were asked about now hold other keywords.
        QVERIFY(f.gridKeywords().indexOf("k2") != 1 || f.gridKeywords().indexOf("k3") != 2);
    };
    f.env.messages().answers.enqueue(platform::mb::AnswerYes);
    w.deleteKeywordsCommand();
    QCOMPARE(f.env.messages().shown.size(), 1);
    // The keywords asked about are deleted, not the ones that now sit in those rows.
    QVERIFY(!listTexts(w).contains("k2"));
    QVERIFY(!listTexts(w).contains("k3"));
    QVERIFY(listTexts(w).contains("hidden"));
    QVERIFY(listTexts(w).contains("k1"));
    QVERIFY(!f.gridKeywords().contains("k2") && !f.gridKeywords().contains("k3"));
    QVERIFY(!TestEnv::readFile(f.keywordFile()).contains("k2;"));
    // The unticked keyword stays in the file unchanged.
    QVERIFY(TestEnv::readFile(f.keywordFile()).contains("hidden;0\r\n"));
}

void TestKeywordCommands::deleteKey_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("asks");
    QTest::newRow("idle, selected") << false << true << true;
    QTest::newRow("idle, nothing selected") << false << false << false;
    // While a lookup runs, the key neither asks nor deletes.
    QTest::newRow("lookup runs") << true << true << false;
}

void TestKeywordCommands::deleteKey()
{
    QFETCH(bool, running);
    QFETCH(bool, select);
    QFETCH(bool, asks);
    Fixture f;
    // The search never answers, so lookUpAll() leaves the window online.
    f.server.route("/get/search", FakeReply::hang());
    writeLfList(f, numbered(3));
    KeywordWindow& w = f.open();
    // The row is selected before any lookup starts.
    f.grid().selectRow(2);
    if (running)
        w.lookUpAll();
    QCOMPARE(w.isOnline(), running);
    if (!select)
        f.grid().clearRowSelection();
    // Yes is queued in every row; it is only used where a question is asked.
    f.env.messages().answers.enqueue(platform::mb::AnswerYes);
    // The key only reaches the grid if it has focus.
    f.grid().setFocus();
    QTest::keyClick(&f.grid(), Qt::Key_Delete);
    QCOMPARE(f.env.messages().shown.size(), asks ? 1 : 0);
    QCOMPARE(f.gridKeywords(), asks ? QStringList({"k1", "k3"}) : QStringList({"k1", "k2", "k3"}));
    // A key that does nothing saves nothing.
    QCOMPARE(listSaved(f), asks);
    if (running) {
        // Stops the run, so the fixture ends idle.
        w.stopLookup();
        QVERIFY(f.waitIdle());
    }
}

void TestKeywordCommands::builder_data()
{
    QTest::addColumn<bool>("addToList");
    QTest::newRow("AddToList") << true;
    QTest::newRow("nothing added") << false;
}

void TestKeywordCommands::builder()
{
    QFETCH(bool, addToList);
    // Installed before the Fixture is built, so the window finds the builder and is gone before it
    // is removed.
    BuilderInstalled installed;
    ScriptedBuilder& b = *installed.builder;
    Fixture f;
    writeLfList(f, {"shoe;-1"});
    KeywordWindow& w = f.open();
    w.keywordBuilderCommand();
    QCOMPARE(b.opened, 1);
    QCOMPARE(b.parent, static_cast<QWidget*>(&w));
    // The builder works on the window's own list object, not on a copy.
    QCOMPARE(b.list, w.keywordList());
    QVERIFY(b.sessionAlive);
    // A second click while it is open opens no second builder.
    w.keywordBuilderCommand();
    QCOMPARE(b.opened, 1);
    // Opening the builder saves nothing.
    QVERIFY(!listSaved(f));
    if (addToList)
        b.adds = QStringList{"red shoes", "blue shoes"};
    b.finish(addToList);
    // The window drops its session once it is told the builder finished.
    QVERIFY(!b.sessionAlive);
    const QStringList expected =
        addToList ? QStringList{"shoe", "red shoes", "blue shoes"} : QStringList{"shoe"};
    QCOMPARE(f.gridKeywords(), expected);
    QVERIFY(listSaved(f));
    QVERIFY(resultsSaved(f));
    // Each keyword has one ";-1" line, so the count matches the grid.
    QCOMPARE(TestEnv::readFile(f.keywordFile()).count(";-1\r\n"), expected.size());
    QCOMPARE(f.host.status.value("KeywordCount"), QStringLiteral("%1 keywords").arg(expected.size()));
}

void TestKeywordCommands::noBuilderInstalled()
{
    Fixture f;
    writeLfList(f, {"shoe;-1"});
    KeywordWindow& w = f.open();
    // Cleared so that only what the command sets is recorded.
    f.host.items.clear();
    w.keywordBuilderCommand();
    // Only the command states are set again, and the files are saved.
    QVERIFY(f.host.enabled(Command::KeywordBuilder));
    QCOMPARE(f.gridKeywords(), QStringList{"shoe"});
    QVERIFY(listSaved(f));
}

void TestKeywordCommands::unloadClosesBuilder()
{
    BuilderInstalled installed;
    ScriptedBuilder& b = *installed.builder;
    Fixture f;
    writeLfList(f, {"shoe;-1"});
    KeywordWindow& w = f.open();
    w.keywordBuilderCommand();
    QVERIFY(b.sessionAlive);
    w.unload();
    // Unloading destroys the session without the builder finishing, and nothing is saved.
    QVERIFY(!b.sessionAlive);
    QVERIFY(!listSaved(f));
}

QTEST_MAIN(TestKeywordCommands)
#include "tst_keywordcommands.moc"
