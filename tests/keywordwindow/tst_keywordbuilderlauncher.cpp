/*
 * Tests KeywordBuilderLauncher, which opens a modal KeywordBuilderDialog over a shared KeywordList
 * and reports through a callback whether keywords were added. init() gives each test a fresh
 * TestEnv and fake server, an engine file, a history naming "cars" and one stored suggestion for
 * "cars", so the dialog opens with that suggestion ready. The tests find the dialog among the
 * top-level widgets, press its buttons by object name, and drop the session returned by open().
 * They check that the callback runs once on close and never after the session is gone, even when
 * the session is dropped from inside the callback. They also check that the dialog is then deleted
 * later.
 */
#include "foundation/KeywordList.h"
#include "keywordwindow/KeywordBuilderLauncher.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"
#include "tools/KeywordBuilderDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::TestEnv;

namespace {

// Returns the first visible KeywordBuilderDialog, or nullptr; a dialog that is hidden but not yet
// deleted is not found.
QPointer<KeywordBuilderDialog> openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<KeywordBuilderDialog*>(w);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

class TestKeywordBuilderLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void closingReportsWhetherKeywordsWereAdded_data();
    void closingReportsWhetherKeywordsWereAdded();
    void deletingTheSessionClosesSilently();
    void sessionMayGoInsideFinished();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeSearchEngine> m_server;
    // The launcher lives as long as the test object, while env and server are rebuilt for each
    // test by init().
    KeywordBuilderLauncher m_launcher;
};

void TestKeywordBuilderLauncher::init()
{
    m_env = std::make_unique<TestEnv>();
    m_server = std::make_unique<FakeSearchEngine>();
    testsupport::writeTestEngineFile(m_server->port());
    TestEnv::writeFile(KeywordBuilderDialog::historyFile(), "cars\r\n");
    TestEnv::writeFile(m_env->path("KeywordBuilder/Local Suggest/cars.dat"), "used cars;120\r\n");
}

void TestKeywordBuilderLauncher::cleanup()
{
    // Destroyed in the reverse of the order init() built them in.
    m_server.reset();
    m_env.reset();
}

void TestKeywordBuilderLauncher::closingReportsWhetherKeywordsWereAdded_data()
{
    QTest::addColumn<bool>("add");
    QTest::newRow("closed without adding") << false;
    QTest::newRow("added, then closed") << true;
}

void TestKeywordBuilderLauncher::closingReportsWhetherKeywordsWereAdded()
{
    QFETCH(bool, add);
    auto keywords = std::make_shared<KeywordList>();
    QWidget parent;
    parent.show();
    QList<bool> outcomes;
    // The session returned by open() is kept until the test resets it; outcomes records every call
    // of the callback.
    auto session = m_launcher.open(&parent, keywords, [&](bool added) { outcomes.append(added); });
    QPointer<KeywordBuilderDialog> dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    // One item: the stored "used cars" suggestion, read before the dialog is shown.
    QCOMPARE(dialog->findChild<QTreeWidget*>("suggestionList")->topLevelItemCount(), 1); // prepared
    if (add)
        dialog->findChild<QPushButton*>("addButton")->click();
    dialog->findChild<QPushButton*>("closeButton")->click();
    // The callback ran during the close click, exactly once, with whether Add was pressed.
    QCOMPARE(outcomes, QList<bool>{add});
    QCOMPARE(keywords->count(), add ? 1 : 0);
    // Dropping the session deletes the dialog later, and the callback is not called a second time.
    session.reset();
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(outcomes.size(), 1);
}

void TestKeywordBuilderLauncher::deletingTheSessionClosesSilently()
{
    // Requests to /suggest are held unanswered until release().
    m_server->route("/suggest", FakeReply::hang());
    QList<bool> outcomes;
    auto session = m_launcher.open(nullptr, std::make_shared<KeywordList>(),
                                   [&](bool added) { outcomes.append(added); });
    QPointer<KeywordBuilderDialog> dialog = openDialog();
    QVERIFY(dialog);
    dialog->findChild<QPushButton*>("getButton")->click();
    // Waits until the Get click has actually reached the server.
    QTRY_COMPARE(m_server->hangingCount(), 1);
    // Dropping the session while the request is pending hides the dialog at once.
    session.reset();
    QVERIFY(!dialog || !dialog->isVisible());
    // The reply arrives only after the session has ended.
    m_server->release(FakeReply::page(testsupport::suggestionPage({{"1", "x"}})));
    QTRY_VERIFY(dialog.isNull());
    // Gives a late reply time to be handled before checking that it changed nothing.
    QTest::qWait(100);
    QVERIFY(outcomes.isEmpty());
    QVERIFY(m_env->messages().shown.isEmpty());
    // The late suggestions are neither reported nor stored over the cached file.
    QCOMPARE(TestEnv::readFile(m_env->path("KeywordBuilder/Local Suggest/cars.dat")), "used cars;120\r\n");
}

void TestKeywordBuilderLauncher::sessionMayGoInsideFinished()
{
    // Declared before open() so that the callback can reset it.
    std::unique_ptr<KeywordBuilderSession> session;
    int calls = 0;
    session = m_launcher.open(nullptr, std::make_shared<KeywordList>(), [&](bool) {
        ++calls;
        // The owner drops the session from inside its own finished callback.
        session.reset();
    });
    QPointer<KeywordBuilderDialog> dialog = openDialog();
    QVERIFY(dialog);
    dialog->findChild<QPushButton*>("closeButton")->click();
    QCOMPARE(calls, 1);
    QVERIFY(!session);
    QTRY_VERIFY(dialog.isNull());
}

QTEST_MAIN(TestKeywordBuilderLauncher)
#include "tst_keywordbuilderlauncher.moc"
