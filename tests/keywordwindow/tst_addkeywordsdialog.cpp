/*
 * Tests the Add Keywords dialog through its named child widgets. It covers typing keywords,
 * choosing a separator and importing a file, and fetching a page's meta keywords from a fake web
 * server with the Get button, which reads "&Cancel" while a fetch runs. Each test gets its own
 * TestEnv, whose file dialog, message boxes and cursor record what the dialog asked of them. The
 * outcome codes checked are 0 for closing by the window frame, 1 for OK, 2 for Cancel or Escape
 * and 3 for an import.
 */
#include "foundation/Project.h"
#include "keywordwindow/AddKeywordsDialog.h"
#include "keywordwindow/KeywordImport.h"
#include "support/FakeSearchEngine.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;

namespace {

// Puts the given bytes into the content attribute unescaped, so a test can place commas, blanks,
// newlines or tabs inside the meta keywords.
QByteArray metaPage(const QByteArray& keywords)
{
    return "<html><head><title>Shoes</title><meta name=\"keywords\" content=\"" + keywords +
           "\"></head><body>Shoes for sale</body></html>";
}

// Tracks each URL as given and in the given order, in a project named "Shop".
Project projectWith(const QStringList& urls)
{
    Project project;
    project.setName(QStringLiteral("Shop"));
    Project::AddressList addresses;
    for (const QString& url : urls) {
        TrackedAddress address;
        address.setUrl(url);
        addresses.append(address);
    }
    project.setAddresses(addresses);
    return project;
}

// The dialog as its opener prepares it, with its controls at hand.
struct Dialog
{
    // The text and project are set before prepare(), in the same order the opener uses.
    explicit Dialog(const Project& project = Project(), const QString& keywordText = QString())
    {
        dialog.setKeywordText(keywordText);
        dialog.setProject(project);
        dialog.prepare();
    }

    // Finds a control by object name; findChild returns null when no child has that name.
    template <typename T> T* get(const char* name) { return dialog.findChild<T*>(QLatin1String(name)); }
    QPlainTextEdit* typed() { return get<QPlainTextEdit>("keywordsEdit"); }
    QComboBox* separators() { return get<QComboBox>("separatorBox"); }
    QPushButton* importButton() { return get<QPushButton>("importButton"); }
    QComboBox* site() { return get<QComboBox>("siteBox"); }
    QPushButton* getButton() { return get<QPushButton>("getButton"); }
    QCheckBox* append() { return get<QCheckBox>("appendBox"); }
    QListWidget* fetched() { return get<QListWidget>("fetchedList"); }
    QPushButton* ok() { return get<QPushButton>("okButton"); }
    QPushButton* cancel() { return get<QPushButton>("cancelButton"); }
    QLabel* status() { return get<QLabel>("statusLabel"); }

    QStringList entries()
    {
        QStringList out;
        for (int i = 0; i < fetched()->count(); ++i)
            out.append(fetched()->item(i)->text());
        return out;
    }
    // Starts a fetch of url with the Get button, as a user does.
    void getFrom(const QString& url)
    {
        site()->setEditText(url);
        getButton()->click();
    }
    // The dialog is idle when the Get button reads "&Get" again; during a fetch the button reads
    // "&Cancel".
    bool idle() { return getButton()->text() == QLatin1String("&Get"); }

    AddKeywordsDialog dialog;
};

} // namespace

class TestAddKeywordsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new TestEnv is made before each test and destroyed after it, so recorded dialogs,
    // messages, files and cursor state never carry over between tests.
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void controlsAndTexts();
    void trackedAddresses();
    void okFollowsTypingAndFetch();
    void typingBoxTakesEnter();
    void tabLeavesTypingBox();
    void outcomes_data();
    void outcomes();
    void importAsksForFile();
    void updateStatusDisablesImport();
    void metaKeywordsFill_data();
    void metaKeywordsFill();
    void typedAndFetchedStaySeparateLines();
    void appendAccumulates();
    void failedFetchKeepsList_data();
    void failedFetchKeepsList();
    void cancelBringsNothingLate();
    void schemelessAddressGetsHttp();
    void invalidAddress_data();
    void invalidAddress();
    void deleteKeyInList();
    void deletingDuringFetch();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestAddKeywordsDialog::controlsAndTexts()
{
    Dialog d;
    QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Add Keywords"));
    auto* tabs = d.get<QTabWidget>("tabs");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Enter Keywords"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Import Keywords"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Load Keywords from web site"));
    QStringList labels;
    for (const QLabel* label : d.dialog.findChildren<QLabel*>())
        labels.append(label->text());
    // The label texts are matched exactly, character for character.
    for (const char* text :
         {"Please type your keywords below with one keyword per line:", "Delimited Character:",
          "Please select or enter a delimited character from the list box below and click the 'Import\" "
          "button:",
          "This will retrieve keywords from the meta tag of your web site. Please enter your web site URL:"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    QCOMPARE(d.importButton()->text(), QStringLiteral("Import"));
    QCOMPARE(d.importButton()->toolTip(), QStringLiteral("Import keywords from a file"));
    QCOMPARE(d.getButton()->text(), QStringLiteral("&Get"));
    QCOMPARE(d.append()->text(), QStringLiteral("Append"));
    QVERIFY(!d.append()->isChecked());
    QCOMPARE(d.ok()->text(), QStringLiteral("Ok"));
    QVERIFY(d.ok()->isDefault());
    QCOMPARE(d.cancel()->text(), QStringLiteral("Cancel"));
    QVERIFY(d.status()->text().isEmpty());

    QStringList entries;
    for (int i = 0; i < d.separators()->count(); ++i)
        entries.append(d.separators()->itemText(i));
    // The first entry is "One keyword per line", followed by six single characters. separator()
    // returns the text of the chosen or typed entry, and the first entry is chosen at the start.
    QCOMPARE(entries, QStringList({"One keyword per line", ",", ".", "|", ";", ":", "#"}));
    QCOMPARE(d.dialog.separator(), QStringLiteral("One keyword per line"));
    // The user may type a separator of their own.
    d.separators()->setEditText(QStringLiteral("/"));
    QCOMPARE(d.dialog.separator(), QStringLiteral("/"));
    // Nothing has closed the dialog yet, so the outcome is still 0.
    QCOMPARE(d.dialog.outcome(), 0);
}

void TestAddKeywordsDialog::trackedAddresses()
{
    Dialog d(projectWith({"www.x.com", "HTTP://x.com", "https://x.com", "httpbin.org", "http://y.org/a"}));
    QStringList shown;
    for (int i = 0; i < d.site()->count(); ++i)
        shown.append(d.site()->itemText(i));
    QCOMPARE(shown, QStringList({"http://www.x.com", "HTTP://x.com", "https://x.com", "http://httpbin.org",
                                 "http://y.org/a"}));
    // The first tracked address is preselected. With no project the box has no entries and no
    // text.
    QCOMPARE(d.site()->currentText(), QStringLiteral("http://www.x.com"));

    Dialog none;
    QCOMPARE(none.site()->count(), 0);
    QVERIFY(none.site()->currentText().isEmpty());
}

void TestAddKeywordsDialog::okFollowsTypingAndFetch()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page(metaPage("b, c")));
    Dialog d;
    QVERIFY(!d.ok()->isEnabled());
    d.typed()->setPlainText(QStringLiteral("a"));
    QVERIFY(d.ok()->isEnabled());
    d.typed()->clear();
    QVERIFY(!d.ok()->isEnabled());

    // OK stays disabled while the fetch runs. Once the fetch has ended, the fetched keywords
    // enable OK.
    d.getFrom(engine.url("/"));
    QVERIFY(!d.ok()->isEnabled());
    QTRY_VERIFY(d.idle());
    QVERIFY(d.ok()->isEnabled());
    // An edit of the typed text decides OK by that text alone. Clearing the box therefore disables
    // OK even though b and c are still in the list.
    d.typed()->setPlainText(QStringLiteral("x"));
    d.typed()->clear();
    QVERIFY(!d.ok()->isEnabled());

    // Text handed in by the opener enables OK from the start.
    Dialog given(Project(), QStringLiteral("seo"));
    QCOMPARE(given.typed()->toPlainText(), QStringLiteral("seo"));
    QVERIFY(given.ok()->isEnabled());
}

void TestAddKeywordsDialog::typingBoxTakesEnter()
{
    Dialog d;
    // Focus in the typing box takes the default role away from OK, and losing focus gives it back.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(d.typed(), &in);
    QVERIFY(!d.ok()->isDefault());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(d.typed(), &out);
    QVERIFY(d.ok()->isDefault());
}

void TestAddKeywordsDialog::tabLeavesTypingBox()
{
    Dialog d;
    // The window must be active before key clicks can move the focus.
    d.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&d.dialog));
    d.typed()->setFocus();
    QTest::keyClicks(d.typed(), QStringLiteral("shoe"));
    QCOMPARE(QApplication::focusWidget(), d.typed());
    // Tab goes on to the next control (OK, enabled by the typed text) and types nothing.
    QTest::keyClick(d.typed(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), d.ok());
    QCOMPARE(d.typed()->toPlainText(), QStringLiteral("shoe"));
    // Shift+Tab comes back.
    QTest::keyClick(d.ok(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), d.typed());
    // A second Backtab moves focus out of the box backwards, and the text is still unchanged.
    QTest::keyClick(d.typed(), Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != d.typed());
    QCOMPARE(d.typed()->toPlainText(), QStringLiteral("shoe"));
}

void TestAddKeywordsDialog::outcomes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("action");
    QTest::newRow("ok") << "ok" << 1;
    QTest::newRow("cancel") << "cancel" << 2;
    QTest::newRow("escape") << "escape" << 2;
    // Closing by the window frame gives outcome 0, whereas Escape counts as Cancel and gives 2.
    QTest::newRow("window frame") << "close" << 0;
}

void TestAddKeywordsDialog::outcomes()
{
    QFETCH(QString, how);
    QFETCH(int, action);
    Dialog d(Project(), QStringLiteral("typed"));
    QSignalSpy finished(&d.dialog, &QDialog::finished);
    // open() shows the dialog window-modal and returns at once, so the test can click while the
    // dialog is showing.
    d.dialog.open();
    QVERIFY(d.dialog.isVisible());
    if (how == u"ok")
        d.ok()->click();
    else if (how == u"cancel")
        d.cancel()->click();
    else if (how == u"escape")
        QTest::keyClick(&d.dialog, Qt::Key_Escape);
    else
        d.dialog.close();
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.dialog.outcome(), action);
    // finished fires exactly once and carries the same code as outcome(). On OK, keywordText gains
    // CR LF after each line, so "typed" becomes "typed\r\n".
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), action);
    // Only OK hands the keywords out.
    QCOMPARE(d.dialog.keywordText(), action == 1 ? QStringLiteral("typed\r\n") : QStringLiteral("typed"));
}

void TestAddKeywordsDialog::importAsksForFile()
{
    Dialog d;
    QSignalSpy finished(&d.dialog, &QDialog::finished);
    d.dialog.open();
    // Index 1 is ",", which is checked later as the separator handed out.
    d.separators()->setCurrentIndex(1);

    // An empty answer from the file dialog leaves this dialog open and unfinished. The second
    // answer, a path, closes it with outcome 3; the file is never written or read here.
    m_env->fileDialog().answers.enqueue(QString()); // the user cancels the file dialog
    d.importButton()->click();
    QVERIFY(d.dialog.isVisible());
    QCOMPARE(d.dialog.outcome(), 0);
    QVERIFY(finished.isEmpty());

    const QString file = m_env->path("keywords.txt");
    m_env->fileDialog().answers.enqueue(file);
    d.importButton()->click();
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.dialog.outcome(), 3);
    QCOMPARE(d.dialog.importFileName(), file);
    QCOMPARE(d.dialog.separator(), QStringLiteral(","));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 3);

    QCOMPARE(m_env->fileDialog().requests.size(), 2);
    // Only the second request is inspected: an open request, not a save, using the import filter
    // with filter index 1 and starting in the data root.
    const platform::FileDialogRequest& request = m_env->fileDialog().requests.at(1);
    QVERIFY(!request.save);
    QCOMPARE(request.filter, KeywordImport::fileFilter());
    QCOMPARE(request.filterIndex, 1);
    QCOMPARE(request.initialDir, m_env->dataRoot());
}

void TestAddKeywordsDialog::updateStatusDisablesImport()
{
    Dialog d;
    QVERIFY(d.importButton()->isEnabled());
    // prepare() runs again so that the flag takes effect. From then on Import stays disabled, even
    // after text is typed.
    d.dialog.setUpdateStatus(true);
    d.dialog.prepare();
    QVERIFY(!d.importButton()->isEnabled());
    d.typed()->setPlainText(QStringLiteral("a"));
    QVERIFY(!d.importButton()->isEnabled());
}

void TestAddKeywordsDialog::metaKeywordsFill_data()
{
    QTest::addColumn<QByteArray>("meta");
    QTest::addColumn<QStringList>("entries");
    // entries is the list as the dialog fills it, and keywords is what splitLines makes of
    // keywordText after OK.
    QTest::addColumn<QStringList>("keywords"); // what the opener's split of keywordText gives
    QTest::newRow("commas") << QByteArray("red shoes, cheap shoes,sale")
                            << QStringList{"red shoes", "cheap shoes", "sale"}
                            << QStringList{"red shoes", "cheap shoes", "sale"};
    // When there is no comma, the content is split on blanks into one keyword per word.
    QTest::newRow("blanks") << QByteArray("red shoes sale") << QStringList{"red", "shoes", "sale"}
                            << QStringList{"red", "shoes", "sale"};
    // An empty part between two commas shows as an empty entry but gives no keyword after OK.
    QTest::newRow("empty part") << QByteArray("red shoes,, cheap shoes,sale")
                                << QStringList{"red shoes", "", "cheap shoes", "sale"}
                                << QStringList{"red shoes", "cheap shoes", "sale"};
    // With a comma present the content is split on commas only. The newline inside "red\nshoes"
    // becomes one space and the tab before "sale" is trimmed away.
    QTest::newRow("broken over lines") << QByteArray("red\nshoes,\tsale") << QStringList{"red shoes", "sale"}
                                       << QStringList{"red shoes", "sale"};
}

void TestAddKeywordsDialog::metaKeywordsFill()
{
    QFETCH(QByteArray, meta);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, keywords);
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page(metaPage(meta)));
    Dialog d;
    d.fetched()->addItem(QStringLiteral("from before"));
    // The request's path is checked after the fetch ends and must be /shop.
    d.getFrom(engine.url("/shop"));
    QCOMPARE(d.getButton()->text(), QStringLiteral("&Cancel"));
    QCOMPARE(d.status()->text(), QStringLiteral("Please wait while retrieving web site ..."));
    QVERIFY(m_env->cursor().busy);
    // The list is untouched right after the click, because the fetch ends later through the event
    // loop; QTRY_VERIFY waits for that.
    QVERIFY(d.entries() == QStringList{"from before"}); // never filled from inside the click

    // Append is unchecked, so the page's keywords replace "from before".
    QTRY_VERIFY(d.idle());
    QCOMPARE(d.entries(), entries);
    QVERIFY(d.status()->text().isEmpty());
    QVERIFY(!m_env->cursor().busy);
    QCOMPARE(engine.lastRequest().path(), QStringLiteral("/shop"));

    d.ok()->click();
    QCOMPARE(KeywordImport::splitLines(d.dialog.keywordText()), keywords);
}

void TestAddKeywordsDialog::typedAndFetchedStaySeparateLines()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page(metaPage("b, c")));
    Dialog d;
    d.typed()->setPlainText(QStringLiteral("a"));
    d.getFrom(engine.url("/"));
    QTRY_VERIFY(d.idle());
    d.ok()->click();
    QCOMPARE(d.dialog.outcome(), 1);
    // Typed lines come first and fetched entries after them, each line ending in CR LF.
    QCOMPARE(d.dialog.keywordText(), QStringLiteral("a\r\nb\r\nc\r\n"));
    QCOMPARE(KeywordImport::splitLines(d.dialog.keywordText()), QStringList({"a", "b", "c"}));
}

void TestAddKeywordsDialog::appendAccumulates()
{
    FakeSearchEngine engine;
    engine.route("/one", FakeReply::page(metaPage("a, b")));
    engine.route("/two", FakeReply::page(metaPage("c")));
    engine.route("/three", FakeReply::page(metaPage("d")));
    engine.route("/none", FakeReply::page("<html><body>no meta tag</body></html>"));
    Dialog d;
    // With Append checked each fetch adds to the list, and a page without meta keywords leaves the
    // list as it was.
    d.append()->setChecked(true);
    d.getFrom(engine.url("/one"));
    QTRY_VERIFY(d.idle());
    d.getFrom(engine.url("/two"));
    QTRY_VERIFY(d.idle());
    QCOMPARE(d.entries(), QStringList({"a", "b", "c"}));
    d.getFrom(engine.url("/none"));
    QTRY_VERIFY(d.idle());
    QCOMPARE(d.entries(), QStringList({"a", "b", "c"}));

    // Without Append each page's keywords replace the list, also when it names none.
    d.append()->setChecked(false);
    d.getFrom(engine.url("/three"));
    QTRY_VERIFY(d.idle());
    QCOMPARE(d.entries(), QStringList({"d"}));
    d.getFrom(engine.url("/none"));
    QTRY_VERIFY(d.idle());
    QCOMPARE(d.entries(), QStringList());
}

void TestAddKeywordsDialog::failedFetchKeepsList_data()
{
    QTest::addColumn<FakeReply>("reply");
    // These bodies hold meta keywords, but the error status must keep "error", "missing" and
    // "page" out of the list.
    QTest::newRow("500") << FakeReply::error(500, metaPage("error, page"));
    QTest::newRow("404") << FakeReply::error(404, metaPage("missing, page"));
    QTest::newRow("empty") << FakeReply::empty();
    QTest::newRow("closed") << FakeReply::closeConnection();
}

void TestAddKeywordsDialog::failedFetchKeepsList()
{
    QFETCH(FakeReply, reply);
    FakeSearchEngine engine;
    engine.route("/good", FakeReply::page(metaPage("a, b")));
    engine.route("/bad", reply);
    Dialog d;
    d.getFrom(engine.url("/good"));
    QTRY_VERIFY(d.idle());
    d.typed()->setPlainText(QStringLiteral("x"));
    d.typed()->clear();
    QVERIFY(!d.ok()->isEnabled());

    d.getFrom(engine.url("/bad"));
    // The fetch is still running right after the click; the wait allows up to 10 s for it to end.
    QVERIFY(!d.idle());
    QTRY_VERIFY_WITH_TIMEOUT(d.idle(), 10000);
    QCOMPARE(d.entries(), QStringList({"a", "b"}));
    // After the failure the earlier entries remain and enable OK again. No message is shown, the
    // status is empty and the cursor is no longer busy.
    QVERIFY(d.ok()->isEnabled());
    QVERIFY(d.status()->text().isEmpty());
    QVERIFY(!m_env->cursor().busy);
    QVERIFY(m_env->messages().shown.isEmpty());
}

void TestAddKeywordsDialog::cancelBringsNothingLate()
{
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    engine.route("/good", FakeReply::page(metaPage("fresh")));
    Dialog d;
    d.fetched()->addItem(QStringLiteral("kept"));
    d.getFrom(engine.url("/hang"));
    // Waits until the fake server is holding the request open, so that the Cancel below hits a
    // running fetch.
    QTRY_COMPARE(engine.hangingCount(), 1);
    QVERIFY(m_env->cursor().busy);

    // Clicking the button while it reads "&Cancel" stops the fetch at once; idle needs no wait.
    d.getButton()->click(); // "&Cancel"
    QVERIFY(d.idle());
    QVERIFY(!m_env->cursor().busy);
    QVERIFY(d.status()->text().isEmpty());
    QVERIFY(!d.ok()->isEnabled()); // nothing typed, nothing fetched
    // The held request is answered only after the cancel. The pause gives a late reply time to
    // arrive, and "kept" must still be the only entry.
    engine.release(FakeReply::page(metaPage("late, keywords")));
    QTest::qWait(300);
    QCOMPARE(d.entries(), QStringList({"kept"}));

    // The next Get works as the first did.
    d.getFrom(engine.url("/good"));
    QTRY_VERIFY(d.idle());
    QCOMPARE(d.entries(), QStringList({"fresh"}));
    // The list is checked again after a pause, which would catch a second, late fill from the same
    // fetch.
    QTest::qWait(200);
    QCOMPARE(d.entries(), QStringList({"fresh"}));
}

void TestAddKeywordsDialog::schemelessAddressGetsHttp()
{
    FakeSearchEngine engine;
    engine.route("/", FakeReply::page(metaPage("plain")));
    Dialog d;
    // An address without a scheme is still fetched, and its path /page reaches the server
    // unchanged.
    d.getFrom(QStringLiteral("127.0.0.1:%1/page").arg(engine.port()));
    QTRY_VERIFY(d.idle());
    QCOMPARE(d.entries(), QStringList({"plain"}));
    QCOMPARE(engine.lastRequest().path(), QStringLiteral("/page"));
}

void TestAddKeywordsDialog::invalidAddress_data()
{
    QTest::addColumn<QString>("address");
    // Each of these is refused before any request: a host without a dot, an empty address, an ftp
    // address and a file address.
    QTest::newRow("no dot") << "localhost";
    QTest::newRow("empty") << "";
    QTest::newRow("ftp") << "ftp://x.com/keywords.txt";
    QTest::newRow("file") << "file:///etc/x.conf";
}

void TestAddKeywordsDialog::invalidAddress()
{
    QFETCH(QString, address);
    Dialog d;
    d.fetched()->addItem(QStringLiteral("kept"));
    d.getFrom(address);
    QVERIFY(d.idle());
    QCOMPARE(m_env->messages().shown.size(), 1);
    const testsupport::ShownMessage& shown = m_env->messages().shown.at(0);
    QCOMPARE(shown.text,
             QStringLiteral("Invalid web site URL. Please check your web site URL and try again."));
    QCOMPARE(shown.style, 64);
    QCOMPARE(shown.title, QStringLiteral("Get Keywords"));
    // The refused address stays in the box as typed, and after a short wait the list still holds
    // only "kept".
    QCOMPARE(d.site()->currentText(), address);
    QVERIFY(d.status()->text().isEmpty());
    QVERIFY(!m_env->cursor().busy);
    QTest::qWait(50);
    QCOMPARE(d.entries(), QStringList({"kept"}));
}

void TestAddKeywordsDialog::deleteKeyInList()
{
    Dialog d;
    d.fetched()->addItems({"a", "b", "c"});
    // With no current row, Delete removes nothing.
    d.fetched()->clearSelection();
    QTest::keyClick(d.fetched(), Qt::Key_Delete);
    QCOMPARE(d.entries(), QStringList({"a", "b", "c"}));

    // Row 1, "b", becomes the current row, so Delete removes it.
    d.fetched()->setCurrentRow(1);
    QTest::keyClick(d.fetched(), Qt::Key_Delete);
    QCOMPARE(d.entries(), QStringList({"a", "c"}));
    // The next Delete needs a new choice.
    QTest::keyClick(d.fetched(), Qt::Key_Delete);
    QCOMPARE(d.entries(), QStringList({"a", "c"}));
}

void TestAddKeywordsDialog::deletingDuringFetch()
{
    FakeSearchEngine engine;
    engine.route("/hang", FakeReply::hang());
    {
        Dialog d;
        d.getFrom(engine.url("/hang"));
        QTRY_COMPARE(engine.hangingCount(), 1);
        d.cancel()->click(); // Cancel does not stop the fetch; deleting the dialog does
        QCOMPARE(d.dialog.outcome(), 2);
        // Cancel closed the dialog but the fetch goes on, so the cursor stays busy while the
        // dialog object exists.
        QVERIFY(m_env->cursor().busy);
    }
    // Destroying the dialog ended the fetch and restored the cursor.
    QVERIFY(!m_env->cursor().busy);
    engine.release(FakeReply::page(metaPage("late")));
    QTest::qWait(200); // nothing may reach the deleted dialog
}

// QTEST_MAIN creates the QApplication that the widget, focus and key event tests need.
QTEST_MAIN(TestAddKeywordsDialog)
#include "tst_addkeywordsdialog.moc"
