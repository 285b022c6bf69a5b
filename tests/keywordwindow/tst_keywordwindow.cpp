#include "KeywordWindowFixture.h"
#include "foundation/DamagedProjectFiles.h"
#include "foundation/ErrorLog.h"
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "keywordwindow/EngineReports.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "keywordwindow/KeywordWindowReports.h"
#include "lookup/EngineTable.h"
#include "lookup/ListingLine.h"
#include "lookup/ResultFiles.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"
#include "platform/WriteQueue.h"
#include "reports/ReportFiles.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/SlowDisk.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"
#include "support/ThreePageLookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace windowtest;

namespace {

class CountingCursorCalls : public platform::CursorService
{
public:
    void setBusy(bool busy) override { calls.append(busy); }
    QList<bool> calls;
};

QString today()
{
    return platform::shortDate(platform::Clock::today());
}

void mouseMove(QWidget* widget, const QPoint& p)
{
    QMouseEvent e(QEvent::MouseMove, p, widget->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &e);
}

// Moves the mouse over the header of the column at a grid position.
void hoverHeader(KeywordGrid& grid, int position)
{
    QHeaderView* header = grid.horizontalHeader();
    const int logical = header->logicalIndex(position);
    mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(logical) + 3, 5));
}

// Own site at the keyword's number (k2 -> position 2); other sites elsewhere.
QString ownAtNumber(const QString& keyword, int position)
{
    const int wanted = keyword.mid(1).toInt();
    return position == wanted ? QStringLiteral("http://www.myshop.com/%1").arg(keyword)
                              : QStringLiteral("http://www.site%1.org/").arg(position);
}

// Answers each keyword as plan says: "n" answers it at once with the shop at n places (its
// first match and n - 1 further matches), "n+" gives a first page with the shop at n places
// and a next page that never comes; a keyword not in plan never gets an answer.
void servePlan(FakeSearchEngine& server, const QHash<QString, QString>& plan)
{
    server.route("/get/search", [plan](const RecordedRequest& r) {
        const QString keyword = testsupport::requestedKeyword(r.target, r.body);
        const int page = qMax(1, r.query().queryItemValue("page").toInt());
        QString how = plan.value(keyword);
        const bool more = how.endsWith(u'+');
        if (how.isEmpty() || page > 1)
            return FakeReply::hang();
        if (more)
            how.chop(1);
        QStringList urls;
        for (int i = 1; i <= how.toInt(); ++i)
            urls << QStringLiteral("http://www.myshop.com/p%1").arg(i)
                 << QStringLiteral("http://other%1.org/").arg(i);
        const QString next =
            more ? "/get/search?q=" + QString::fromLatin1(QUrl::toPercentEncoding(keyword)) + "&page=2"
                 : QString();
        return FakeReply::page(testsupport::resultPage("get", urls, 1, 100, next));
    });
}

QStringList texts(const QList<KeywordList::KeywordPtr>& rows)
{
    QStringList out;
    for (const KeywordList::KeywordPtr& k : rows)
        out.append(k->text());
    return out;
}

// The rows of now that were not among start, in their order.
QStringList cameSince(const QList<KeywordList::KeywordPtr>& start, const QList<KeywordList::KeywordPtr>& now)
{
    QStringList out;
    for (const KeywordList::KeywordPtr& k : now) {
        if (!start.contains(k))
            out.append(k->text());
    }
    return out;
}

// The first field of each line of a results file.
QStringList resultsFileKeywords(const QByteArray& file)
{
    QStringList out;
    for (const QByteArray& line : file.split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QString::fromUtf8(line.left(line.indexOf(';'))));
    }
    return out;
}

// Each grid row as a line of the results file: keyword, count, position, page, last
// position, change, address, status.
QStringList gridLines(Fixture& f)
{
    QStringList out;
    for (int row = 1; row < f.grid().rows(); ++row) {
        QStringList fields;
        for (Col column : {Col::KeywordColumn, Col::CountsColumn, Col::PositionsColumn, Col::PageColumn,
                           Col::LastPositionColumn, Col::ChangeColumn, Col::UrlColumn, Col::StatusColumn})
            fields.append(f.cell(row, column));
        out.append(fields.join(u';'));
    }
    return out;
}

// A file's text as the program writes it: each line ended by CR LF, and one more CR LF.
QByteArray fileText(const QStringList& lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n")).toUtf8();
}

} // namespace

class TestKeywordWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnsByDefault();
    void columnsFitTheGrid_data();
    void columnsFitTheGrid();
    void movedColumnIsStored();
    void badColumnOrder_data();
    void badColumnOrder();
    void headerTips();
    void scrollTip();
    void showFilter();
    void clearedBoxShowsUntilReload();
    void tickSavesKeywordList();
    void renamedKeywordStaysOne();
    void refusedRename_data();
    void refusedRename();
    void renameKeepsExtraHitRows();
    void deleteKeyAndPopUp();
    void resultListing_data();
    void resultListing();
    void hostileKeywordStaysInResults();
    void resultColours_data();
    void resultColours();
    void doubleClick_data();
    void doubleClick();
    void lookupAllKeywords();
    void furtherMatchLeavesTypedKeyword_data();
    void furtherMatchLeavesTypedKeyword();
    void unwritableFilesGiveOneBox();
    void lookupSelected_data();
    void lookupSelected();
    void nothingToLookUp_data();
    void nothingToLookUp();
    void startTimer();
    void stopRestoresUnfinished();
    void rowsShowRunResultsAtItsEnd();
    void stoppedLookupTellsFailuresAfterItsEnd();
    void stopKeepsRowOrder();
    void stopAfterSomeKeywordsFinished();
    void stopPutsRowsBackInPlace_data();
    void stopPutsRowsBackInPlace();
    void stoppedRunKeepsWhatTheGridShows_data();
    void stoppedRunKeepsWhatTheGridShows();
    void stoppedRunTellsWhatItCouldNotWrite_data();
    void stoppedRunTellsWhatItCouldNotWrite();
    void stopOnASlowDisk();
    void failedResultsSaveIsWrittenAgain_data();
    void failedResultsSaveIsWrittenAgain();
    void failedListSaveIsWrittenAtTheLookupsEnd();
    void closeAsksAboutUnsavedFiles_data();
    void closeAsksAboutUnsavedFiles();
    void resetDuringRunIsDeferred();
    void unloadMidRun();
    void unloadInsideCompleted();
    void filesWrittenAfterTheRun_data();
    void filesWrittenAfterTheRun();
    void updateUi_data();
    void updateUi();
    void otherProjectInBox();
    void selectionSetsDeleteAndCopy();
    void unattendedTouchesNothing();
    void unreadableKeywordList();
    void damagedListNotCopiedIsNotWrittenOver();
    void isDuplicateKeyword_data();
    void isDuplicateKeyword();
};

void TestKeywordWindow::columnsByDefault()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("boot;-1")});
    f.writeResults({QStringLiteral("shoe;1200;3;1;5;+2;http://www.myshop.com/a;01/02/2024"),
                    QStringLiteral("boot;800;;;;;;01/02/2024")});
    KeywordWindow& w = f.open();
    QCOMPARE(w.columnOrderText(), QStringLiteral("0,1,2,3,4,5,6,7,8"));
    QStringList headers;
    for (int p = 0; p < 9; ++p)
        headers.append(f.grid().text(0, p));
    QCOMPARE(headers, (QStringList{"Show", "Keyword", "Counts", "Positions", "Page", "Last Position",
                                   "Change", "URL", "Status"}));
    QCOMPARE(f.grid().rows(), 3);
    QCOMPARE(f.cell(1, Col::ShowColumn), QStringLiteral("-1"));
    QCOMPARE(f.cell(1, Col::CountsColumn), QStringLiteral("1200"));
    QCOMPARE(f.cell(1, Col::PositionsColumn), QStringLiteral("3"));
    QCOMPARE(f.cell(1, Col::ChangeColumn), QStringLiteral("+2"));
    QCOMPARE(f.cell(1, Col::UrlColumn), QStringLiteral("http://www.myshop.com/a"));
    QCOMPARE(f.grid().columnAlignment(w.columnPosition(Col::KeywordColumn)), Qt::AlignLeft);
    QCOMPARE(f.grid().columnAlignment(w.columnPosition(Col::CountsColumn)), Qt::AlignHCenter);
    // A found keyword and a keyword without a position carry different pictures.
    const QIcon found = f.grid().icon(1, 0);
    const QIcon missing = f.grid().icon(2, 0);
    QVERIFY(!found.isNull() && !missing.isNull());
    QVERIFY(found.pixmap(16, 16).toImage() != missing.pixmap(16, 16).toImage());
    QCOMPARE(w.windowTitle(), QStringLiteral("Shop - Local GET"));
    QVERIFY(f.host.calls.contains(QStringLiteral("check showOptimized 1")));
    // The grid takes four fifths of the window's height at load.
    const QList<int> sizes = w.splitter()->sizes();
    QVERIFY(sizes.at(0) > 3 * sizes.at(1));
}

void TestKeywordWindow::columnsFitTheGrid_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("keywords");
    QTest::addColumn<bool>("scrolls");
    // The first widths are those a maximised window gets beside the left panel; with enough
    // keywords the vertical scroll bar takes its part.
    QTest::newRow("1280 px screen") << 1030 << 3 << false;
    QTest::newRow("1280 px screen, scroll bar") << 1030 << 80 << false;
    QTest::newRow("1024 px screen") << 780 << 3 << false;
    QTest::newRow("1024 px screen, scroll bar") << 780 << 80 << false;
    QTest::newRow("narrower than the headers") << 380 << 3 << true;
}

// The shares give way to the header texts, and what the raised columns add is taken from
// the wide ones, so that every column shows without a horizontal scroll bar.
void TestKeywordWindow::columnsFitTheGrid()
{
    QFETCH(int, width);
    QFETCH(int, keywords);
    QFETCH(bool, scrolls);
    Fixture f;
    f.writeKeywords(numbered(keywords));
    KeywordWindow& w = f.open();
    w.resize(width, 600);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    KeywordGrid& g = f.grid();
    QHeaderView* header = g.horizontalHeader();
    QCOMPARE(g.verticalScrollBar()->isVisible(), keywords > 20);
    int total = 0;
    for (int p = 0; p < KeywordWindow::ColumnCount; ++p) {
        const int logical = header->logicalIndex(p);
        QVERIFY2(header->sectionSize(logical) >= header->sectionSizeHint(logical), qPrintable(g.text(0, p)));
        total += header->sectionSize(logical);
    }
    QCOMPARE(g.horizontalScrollBar()->isVisible(), scrolls);
    if (scrolls) {
        QVERIFY(total > g.viewport()->width());
        return;
    }
    QVERIFY(total <= g.viewport()->width());
    // Little is left unused: the wide columns only gave what the others took.
    QVERIFY(total > g.viewport()->width() * 9 / 10);
}

void TestKeywordWindow::movedColumnIsStored()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1")});
    f.writeResults({QStringLiteral("shoe;1200;3;1;5;+2;http://www.myshop.com/a;01/02/2024")});
    {
        KeywordWindow& w = f.open();
        f.grid().moveColumn(7, 1);
        QCOMPARE(w.columnOrderText(), QStringLiteral("0,2,3,4,5,6,7,1,8"));
        QCOMPARE(f.grid().text(1, 1), QStringLiteral("http://www.myshop.com/a"));
        QCOMPARE(f.cell(1, Col::KeywordColumn), QStringLiteral("shoe"));
        w.unload();
    }
    QCOMPARE(Registry::value(startup::preferenceKeyPath, "ColumOrder", ""),
             QStringLiteral("0,2,3,4,5,6,7,1,8"));
    KeywordWindow& again = f.open();
    QCOMPARE(again.columnOrderText(), QStringLiteral("0,2,3,4,5,6,7,1,8"));
    QCOMPARE(f.grid().text(0, 1), QStringLiteral("URL"));
    QCOMPARE(f.grid().text(1, 1), QStringLiteral("http://www.myshop.com/a"));
    QCOMPARE(f.grid().text(1, 2), QStringLiteral("shoe"));
    QCOMPARE(f.grid().text(1, 3), QStringLiteral("1200"));
    QCOMPARE(f.grid().text(1, 0), QStringLiteral("-1"));
}

void TestKeywordWindow::badColumnOrder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<QString>("inUse");
    QTest::newRow("too few") << "0,1,2" << true << "0,1,2,3,4,5,6,7,8";
    QTest::newRow("not a number") << "a,1,2,3,4,5,6,7,8" << true << "0,1,2,3,4,5,6,7,8";
    QTest::newRow("nine zeros") << "0,0,0,0,0,0,0,0,0" << true << "0,1,2,3,4,5,6,7,8";
    QTest::newRow("position 9") << "0,1,2,3,4,5,6,7,9" << true << "0,1,2,3,4,5,6,7,8";
    QTest::newRow("ten values") << "0,2,3,4,5,6,7,1,8,4" << false << "0,2,3,4,5,6,7,1,8";
}

void TestKeywordWindow::badColumnOrder()
{
    QFETCH(QString, stored);
    QFETCH(bool, logged);
    QFETCH(QString, inUse);
    Fixture f;
    Registry::createKey(startup::preferenceKeyPath);
    Registry::setValue(startup::preferenceKeyPath, "ColumOrder", stored);
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("boot;-1")});
    KeywordWindow& w = f.open();
    QCOMPARE(f.env.log().contains("frmAutoBid_FormLoad error:  "), logged);
    QCOMPARE(w.columnOrderText(), inUse);
    // The window loads its keywords whatever the stored value held.
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "boot"}));
    QCOMPARE(f.grid().text(0, w.columnPosition(Col::UrlColumn)), QStringLiteral("URL"));
    w.unload();
    QCOMPARE(Registry::value(startup::preferenceKeyPath, "ColumOrder", ""), inUse);
}

void TestKeywordWindow::headerTips()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1")});
    KeywordWindow& w = f.open();
    KeywordGrid& g = f.grid();
    hoverHeader(g, 0);
    QCOMPARE(g.toolTipText(), QStringLiteral("Check this box for the keywords you want to optimize"));
    hoverHeader(g, w.columnPosition(Col::UrlColumn));
    QCOMPARE(g.toolTipText(), QStringLiteral("URL of your web site"));
    // Counts, Page and Status have no tip: the last one stays.
    for (Col c : {Col::CountsColumn, Col::PageColumn, Col::StatusColumn}) {
        hoverHeader(g, w.columnPosition(c));
        QCOMPARE(g.toolTipText(), QStringLiteral("URL of your web site"));
    }
    hoverHeader(g, w.columnPosition(Col::PositionsColumn));
    QCOMPARE(g.toolTipText(), QStringLiteral("Current position"));
    mouseMove(g.viewport(), g.visualRect(g.model()->index(0, 1)).center());
    QCOMPARE(g.toolTipText(), QString());
    // Position 0 gives the tip of the column standing there.
    g.moveColumn(w.columnPosition(Col::KeywordColumn), 0);
    hoverHeader(g, 0);
    QCOMPARE(g.toolTipText(), QStringLiteral("Search term"));
}

void TestKeywordWindow::scrollTip()
{
    Fixture f;
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines.append(QStringLiteral("  keyword %1  ;-1").arg(i));
    f.writeKeywords(lines);
    f.open();
    KeywordGrid& g = f.grid();
    QScrollBar* bar = g.verticalScrollBar();
    QVERIFY(bar->maximum() > 5);
    g.setScrollTipText(QStringLiteral("before"));
    bar->setSliderDown(true);
    bar->setSliderPosition(0); // row 1 keeps the tip as it was
    bar->setSliderPosition(1);
    QCOMPARE(g.scrollTipText(), QStringLiteral("keyword 2"));
    bar->setSliderPosition(4);
    QCOMPARE(g.scrollTipText(), QStringLiteral("keyword 5"));
    bar->setSliderPosition(0);
    QCOMPARE(g.scrollTipText(), QStringLiteral("keyword 5"));
    bar->setSliderDown(false);
    // A keyword that reads like markup is shown as typed.
    g.setScrollTipText(QStringLiteral("<b>bold</b>"));
    QVERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));
}

void TestKeywordWindow::showFilter()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("boot;0"), QStringLiteral("sock;-1")});
    KeywordWindow& w = f.open();
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "sock"}));
    w.setShowAll(true);
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "boot", "sock"}));
    QCOMPARE(f.host.status.value("KeywordCount"), QStringLiteral("3 keywords"));
    w.setShowAll(false);
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "sock"}));
    QCOMPARE(f.host.status.value("KeywordCount"), QStringLiteral("2 keywords"));

    Fixture none;
    none.writeKeywords({QStringLiteral("shoe;0"), QStringLiteral("boot;0")});
    KeywordWindow& hidden = none.open();
    QVERIFY(!hidden.hasKeywords());
    hidden.setShowAll(false);
    QCOMPARE(none.grid().rows(), 1);
    QCOMPARE(none.host.status.value("KeywordCount"), QStringLiteral("0 keywords"));
}

// The filter judges a row when the rows are filled: a box cleared while only ticked
// keywords show leaves its row in view until the next reload.
void TestKeywordWindow::clearedBoxShowsUntilReload()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("boot;-1"), QStringLiteral("sock;0")});
    KeywordWindow& w = f.open();
    QVERIFY(!w.isShowingAll());
    QVERIFY(f.setShowBox(f.rowOf("boot"), false));
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "boot"}));
    QCOMPARE(f.cell(f.rowOf("boot"), Col::ShowColumn), QStringLiteral("0"));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("shoe;-1\r\nboot;0\r\nsock;0\r\n\r\n"));
    w.reloadKeywords();
    QCOMPARE(f.gridKeywords(), QStringList{"shoe"});
}

void TestKeywordWindow::tickSavesKeywordList()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("boot;-1")});
    KeywordWindow& w = f.open();
    w.setShowAll(true);
    QVERIFY(f.setShowBox(2, false));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("shoe;-1\r\nboot;0\r\n\r\n"));
    QVERIFY(!w.keywordList()->find("boot")->isOptimized());
    QVERIFY(f.setShowBox(2, true));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("shoe;-1\r\nboot;-1\r\n\r\n"));
}

void TestKeywordWindow::renamedKeywordStaysOne()
{
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    f.writeKeywords({QStringLiteral("boot;-1"), QStringLiteral("shoe;-1"), QStringLiteral("sock;-1")});
    f.writeResults({QStringLiteral("shoe;50;4;1;;4+;http://www.myshop.com/s;01/02/2024")});
    KeywordWindow& w = f.open();
    QVERIFY(f.typeKeyword(2, QStringLiteral("shoes")));
    QCOMPARE(f.gridKeywords(), (QStringList{"boot", "shoes", "sock"}));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("boot;-1\r\nshoes;-1\r\nsock;-1\r\n\r\n"));
    QVERIFY(!w.keywordList()->contains("shoe"));
    QCOMPARE(w.keywordList()->find("shoes")->position(), QStringLiteral("4"));
    // The results follow the new name across a reload.
    w.reloadKeywords();
    QCOMPARE(f.cell(f.rowOf("shoes"), Col::PositionsColumn), QStringLiteral("4"));
    // A case-only change is a rename too.
    QVERIFY(f.typeKeyword(f.rowOf("shoes"), QStringLiteral("Shoes")));
    QCOMPARE(f.gridKeywords(), (QStringList{"boot", "Shoes", "sock"}));
    // Looked up, it stays one keyword with one row.
    f.grid().selectRow(f.rowOf("Shoes"));
    w.lookUpSelected();
    QVERIFY(f.waitIdle());
    QCOMPARE(f.requestedKeywords(), QStringList{"Shoes"});
    QCOMPARE(f.gridKeywords(), (QStringList{"boot", "Shoes", "sock"}));
    QCOMPARE(w.keywordList()->count(), 3);
    QCOMPARE(f.cell(f.rowOf("Shoes"), Col::StatusColumn), today());
    // Removed under its new name, it is gone from the files.
    QVERIFY(w.keywordList()->remove("shoes"));
    w.saveKeywordFiles();
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("boot;-1\r\nsock;-1\r\n\r\n"));
    QVERIFY(!TestEnv::readFile(f.resultsFile()).contains("hoe"));
}

void TestKeywordWindow::refusedRename_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("running");
    QTest::newRow("empty") << "shoe"
                           << "" << false;
    QTest::newRow("blanks") << "shoe"
                            << "   " << false;
    QTest::newRow("separator") << "shoe"
                               << "sho;e" << false;
    QTest::newRow("listed") << "shoe"
                            << "boot" << false;
    QTest::newRow("listed other case") << "shoe"
                                       << "BOOT" << false;
    QTest::newRow("extra-hit row") << "boot(2)"
                                   << "boots" << false;
    QTest::newRow("lookup running") << "shoe"
                                    << "shoes" << true;
}

void TestKeywordWindow::refusedRename()
{
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(bool, running);
    Fixture f;
    f.server.route("/get/search", FakeReply::hang());
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("boot;-1")});
    f.writeResults({QStringLiteral("boot;50;4;1;;4+;http://www.myshop.com/b;01/02/2024"),
                    QStringLiteral("boot(2);;9;1;;;http://www.myshop.com/c;01/02/2024")});
    const QByteArray listBefore = TestEnv::readFile(f.keywordFile());
    const QByteArray resultsBefore = TestEnv::readFile(f.resultsFile());
    KeywordWindow& w = f.open();
    if (running) {
        f.grid().selectRow(f.rowOf("boot"));
        w.lookUpSelected();
        QVERIFY(w.isOnline());
    }
    const int r = f.rowOf(row);
    QVERIFY(r > 0);
    QVERIFY(f.typeKeyword(r, typed));
    QCOMPARE(f.cell(r, Col::KeywordColumn), row);
    QVERIFY(w.keywordList()->contains(row));
    QCOMPARE(w.keywordList()->count(), 3);
    QCOMPARE(TestEnv::readFile(f.keywordFile()), listBefore);
    QCOMPARE(TestEnv::readFile(f.resultsFile()), resultsBefore);
}

void TestKeywordWindow::renameKeepsExtraHitRows()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("boot;-1")});
    f.writeResults({QStringLiteral("shoe;50;4;1;;4+;http://www.myshop.com/s;01/02/2024"),
                    QStringLiteral("boot;;;;;;;01/02/2024"),
                    QStringLiteral("shoe(2);;9;1;;;http://www.myshop.com/t;01/02/2024")});
    KeywordWindow& w = f.open();
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "boot", "shoe(2)"}));
    QVERIFY(f.typeKeyword(1, QStringLiteral("shoes")));
    QCOMPARE(f.gridKeywords(), (QStringList{"shoes", "boot", "shoes(2)"}));
    QVERIFY(w.keywordList()->find("shoes(2)")->isExtraHit());
    w.reloadKeywords();
    QCOMPARE(f.gridKeywords(), (QStringList{"shoes", "boot", "shoes(2)"}));
    QCOMPARE(f.cell(3, Col::PositionsColumn), QStringLiteral("9"));
}

void TestKeywordWindow::deleteKeyAndPopUp()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1")});
    KeywordWindow& w = f.open();
    KeywordGrid& g = f.grid();
    // The Delete key asks the delete command's question; answered No, nothing goes.
    f.grid().selectRow(1);
    QTest::keyClick(&g, Qt::Key_Delete);
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(f.gridKeywords(), QStringList{"shoe"});
    QSignalSpy deleted(&g, &KeywordGrid::deleteKeyPressed);
    QTest::keyClick(&g, Qt::Key_Delete);
    QCOMPARE(deleted.count(), 1);
    const QPoint at = g.visualRect(g.model()->index(0, 1)).center();
    QTest::mouseRelease(g.viewport(), Qt::RightButton, {}, at);
    QCOMPARE(f.host.popUps.size(), 1);
    Q_UNUSED(w);
}

void TestKeywordWindow::resultListing_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("fileFor");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("three parts") << "shoe"
                                 << "shoe"
                                 << QByteArray("http://a.com/;#Alpha;#1\r\nhttp://b.com/;#Beta;#1\r\n")
                                 << QStringList{"Alpha", "Beta"};
    QTest::newRow("two and four parts skipped")
        << "shoe"
        << "shoe"
        << QByteArray("a;#b\r\nhttp://a.com/;#Alpha;#1\r\na;#b;#c;#d\r\nhttp://c.com/;#Gamma;#2\r\n")
        << QStringList{"Alpha", "Gamma"};
    QTest::newRow("empty line stops")
        << "shoe"
        << "shoe" << QByteArray("http://a.com/;#Alpha;#1\r\n\r\nhttp://b.com/;#Beta;#1\r\n")
        << QStringList{"Alpha"};
    QTest::newRow("missing file") << "shoe"
                                  << "other" << QByteArray("http://a.com/;#Alpha;#1\r\n") << QStringList{};
    QTest::newRow("flagged row shows its keyword's")
        << "shoe(2)"
        << "shoe" << QByteArray("http://a.com/;#Alpha;#1\r\n") << QStringList{"Alpha"};
    QTest::newRow("own keyword with a count shape")
        << "shoes (2)"
        << "shoes (2)" << QByteArray("http://a.com/;#Own file;#1\r\n") << QStringList{"Own file"};
    QTest::newRow("markup shown as text")
        << "shoe"
        << "shoe" << QByteArray("http://a.com/;#<b>Bold</b>;#1\r\n") << QStringList{"<b>Bold</b>"};
}

void TestKeywordWindow::resultListing()
{
    QFETCH(QString, keyword);
    QFETCH(QString, fileFor);
    QFETCH(QByteArray, listing);
    QFETCH(QStringList, titles);
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("shoes (2);-1"), QStringLiteral("shoes;-1")});
    f.writeResults({QStringLiteral("shoe;50;4;1;;4+;http://a.com/;01/02/2024"),
                    QStringLiteral("shoe(2);;9;1;;;http://a.com/;01/02/2024")});
    f.writeListing(fileFor, listing);
    f.writeListing(QStringLiteral("shoes"), "http://z.com/;#Not this;#1\r\n");
    f.open();
    const int row = f.rowOf(keyword);
    QVERIFY(row > 0);
    f.grid().selectRow(row);
    QCOMPARE(f.listedTitles(), titles);
    QTreeWidget* list = f.window->resultList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        QCOMPARE(list->topLevelItem(i)->text(0), QString::number(i + 1));
}

void TestKeywordWindow::hostileKeywordStaysInResults()
{
    Fixture f;
    const QString hostile = QStringLiteral("../../escape");
    f.writeKeywords({hostile + QStringLiteral(";-1")});
    // Where a path joined from the name would lead: outside the Results folder.
    const QString outside = QDir(ResultFiles::resultsFolder()).filePath(f.engine() + "/" + hostile + ".dat");
    TestEnv::writeFile(outside, "http://evil.example/;#Outside;#1\r\n");
    QVERIFY(!QDir::cleanPath(outside).startsWith(ResultFiles::resultsFolder()));
    f.open();
    f.grid().selectRow(1);
    QVERIFY(f.listedTitles().isEmpty());
    // The keyword's own listing lies inside the Results folder and is shown.
    const QString inside = ResultFiles::listingFile(f.engine(), hostile);
    QVERIFY(QDir::cleanPath(inside).startsWith(ResultFiles::resultsFolder() + "/"));
    TestEnv::writeFile(inside, "http://a.com/;#Inside;#1\r\n");
    f.window->showRanking();
    QCOMPARE(f.listedTitles(), QStringList{"Inside"});
}

void TestKeywordWindow::resultColours_data()
{
    QTest::addColumn<QStringList>("tracked"); // address, "*" in front for a competitor
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("colours");
    QTest::newRow("part of a longer address")
        << QStringList{"myshop.com"} << QStringList{"http://www.MyShop.com/shoes", "http://other.org/"}
        << QStringList{"red", "text"};
    QTest::newRow("longer tracked address holds the row's")
        << QStringList{"http://www.myshop.com/shoes/index.html"} << QStringList{"www.myshop.com/shoes"}
        << QStringList{"red"};
    QTest::newRow("later competitor decides")
        << QStringList{"myshop.com", "*myshop.com/sale"}
        << QStringList{"http://myshop.com/sale/x", "http://myshop.com/"} << QStringList{"green", "red"};
    QTest::newRow("no addresses") << QStringList{} << QStringList{"http://myshop.com/"}
                                  << QStringList{"text"};
    QTest::newRow("blank address") << QStringList{"  "} << QStringList{"http://myshop.com/", "http://a.org/"}
                                   << QStringList{"text", "text"};
}

void TestKeywordWindow::resultColours()
{
    QFETCH(QStringList, tracked);
    QFETCH(QStringList, urls);
    QFETCH(QStringList, colours);
    Fixture f;
    QList<TrackedAddress> addresses;
    for (const QString& t : tracked) {
        TrackedAddress a;
        a.setCompetitor(t.startsWith(u'*'));
        a.setUrl(t.startsWith(u'*') ? t.mid(1) : t);
        addresses.append(a);
    }
    f.project->setAddresses(addresses);
    f.writeKeywords({QStringLiteral("shoe;-1")});
    QByteArray listing;
    for (const QString& u : urls)
        listing += u.toUtf8() + ";#Title;#1\r\n";
    f.writeListing("shoe", listing);
    f.open();
    f.grid().selectRow(1);
    QTreeWidget* list = f.window->resultList();
    QCOMPARE(list->topLevelItemCount(), int(urls.size()));
    const QColor text = list->palette().color(QPalette::Text);
    for (int i = 0; i < urls.size(); ++i) {
        const QString want = colours.at(i);
        const QColor expected = want == "red"     ? QColor(255, 0, 0)
                                : want == "green" ? QColor(0, 128, 0)
                                                  : text;
        for (int c = 0; c < 3; ++c) {
            const QBrush b = list->topLevelItem(i)->foreground(c);
            const QColor got = b.style() == Qt::NoBrush ? text : b.color();
            QCOMPARE(got, expected);
        }
    }
}

void TestKeywordWindow::doubleClick_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("no scheme") << "www.myshop.com/a" << QStringList{"http://www.myshop.com/a"};
    QTest::newRow("scheme in capitals")
        << "HTTP://www.myshop.com/a" << QStringList{"http://www.myshop.com/a"};
    QTest::newRow("https") << "https://www.myshop.com/a" << QStringList{"https://www.myshop.com/a"};
    QTest::newRow("javascript refused") << "javascript:alert(1)" << QStringList{};
}

void TestKeywordWindow::doubleClick()
{
    QFETCH(QString, address);
    QFETCH(QStringList, opened);
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1")});
    f.writeListing("shoe", address.toUtf8() + ";#Title;#1\r\n");
    f.open();
    f.grid().selectRow(1);
    QTreeWidget* list = f.window->resultList();
    QCOMPARE(list->topLevelItemCount(), 1);
    list->setCurrentItem(list->topLevelItem(0));
    const QRect rect = list->visualItemRect(list->topLevelItem(0));
    // A double click: press, release, then the double-click press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(f.env.desktop().urls, opened);
    QVERIFY(f.env.desktop().files.isEmpty());
}

void TestKeywordWindow::lookupAllKeywords()
{
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    f.writeKeywords({QStringLiteral("k1;-1"), QStringLiteral("k2;-1"), QStringLiteral("k3;0"),
                     QStringLiteral("iphone (3);-1")});
    f.writeResults({QStringLiteral("k1;100;3;1;;3+;http://www.myshop.com/k1;01/02/2024"),
                    QStringLiteral("k1(2);;7;1;;;http://www.myshop.com/x;01/02/2024")});
    KeywordWindow& w = f.open();
    QCOMPARE(f.gridKeywords(), (QStringList{"k1", "k2", "iphone (3)", "k1(2)"}));
    startup::newLookupFlag = false;
    QString descriptionAtCompleted;
    QObject::connect(&w, &KeywordWindow::completed,
                     [&] { descriptionAtCompleted = f.host.status.value("Description"); });
    bool savedBeforeReport = false;
    bool refilledBeforeReport = false;
    int completedBeforeReport = -1;
    f.reports.onHtml = [&] {
        savedBeforeReport = TestEnv::readFile(f.resultsFile()).contains("k2;1234;2;1;;2+;");
        refilledBeforeReport = f.cell(f.rowOf("k2"), Col::PositionsColumn) == "2";
        completedBeforeReport = f.completed;
    };
    w.lookUpAll();
    QVERIFY(startup::newLookupFlag || f.server.requestCount() > 0);
    QCOMPARE(f.host.max, 5);
    QVERIFY(f.waitIdle());
    QCOMPARE(f.completed, 1);
    QStringList asked = f.requestedKeywords();
    asked.sort();
    // Flagged rows are skipped; unticked and hidden keywords, and a user's own "(3)", are looked up.
    QCOMPARE(asked, (QStringList{"iphone (3)", "k1", "k2", "k3"}));
    QVERIFY(!f.host.passedMax);
    QCOMPARE(f.host.highest, 5);
    QVERIFY(savedBeforeReport);
    QVERIFY(refilledBeforeReport);
    QCOMPARE(completedBeforeReport, 0);
    QCOMPARE(f.reports.calls, QStringList{"html"});
    QCOMPARE(descriptionAtCompleted,
             QStringLiteral("Please wait while retrieving search results from the internet ..."));
    QCOMPARE(f.host.status.value("Description"), QStringLiteral("Look up completed"));
    QCOMPARE(f.host.value, 0);
    QVERIFY(!f.host.barVisible);
    // The old further match of k1 went with the new lookup.
    QVERIFY(!w.keywordList()->contains("k1(2)"));
    QCOMPARE(f.cell(f.rowOf("k1"), Col::LastPositionColumn), QStringLiteral("3"));
    QCOMPARE(f.cell(f.rowOf("k1"), Col::PositionsColumn), QStringLiteral("1"));
    // The first keyword of the batch is selected again after the refill.
    QCOMPARE(f.grid().firstSelectedRow(), f.rowOf("k1"));
    // The keyword list file itself is not written by a lookup.
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("k1;-1\r\nk2;-1\r\nk3;0\r\niphone (3);-1\r\n"));
}

void TestKeywordWindow::furtherMatchLeavesTypedKeyword_data()
{
    // The order of the lookups: "own" is the user's keyword "shoes(1)", "shoes" the keyword
    // whose second match would be filed under that text; "all" looks both up in one run.
    QTest::addColumn<QStringList>("order");
    QTest::newRow("own, then shoes") << QStringList{"shoes(1)", "shoes"};
    QTest::newRow("shoes, then own") << QStringList{"shoes", "shoes(1)"};
    QTest::newRow("one run of all") << QStringList{"all"};
}

// A further match of "shoes" whose row would read "shoes(1)" never takes the row of the
// keyword "shoes(1)" that the user typed: that keyword keeps its own position, address and
// change, the match is noted in the log, and the results file says the same.
void TestKeywordWindow::furtherMatchLeavesTypedKeyword()
{
    QFETCH(QStringList, order);
    Fixture f;
    // shoes finds the shop at 2 and 9, shoes(1) at 5.
    testsupport::serveResults(f.server, "get", 10, 1, [](const QString& keyword, int position) {
        const bool own = keyword == "shoes" ? position == 2 || position == 9 : position == 5;
        return own ? QStringLiteral("http://www.myshop.com/%1/%2")
                         .arg(keyword == "shoes" ? "s" : "s1")
                         .arg(position)
                   : QStringLiteral("http://www.site%1.org/").arg(position);
    });
    f.writeKeywords({QStringLiteral("shoes;-1"), QStringLiteral("shoes(1);-1")});
    // The user's keyword was at 7 the last time.
    f.writeResults({QStringLiteral("shoes(1);1234;7;1;;7+;http://www.myshop.com/s1/7;01/02/2024")});
    KeywordWindow& w = f.open();
    QCOMPARE(f.gridKeywords(), (QStringList{"shoes", "shoes(1)"}));
    QVERIFY(!w.keywordList()->find("shoes(1)")->isExtraHit());
    for (const QString& keyword : order) {
        if (keyword == "all") {
            w.lookUpAll();
        } else {
            f.grid().selectRow(f.rowOf(keyword));
            w.lookUpSelected();
        }
        QVERIFY(w.isOnline());
        QVERIFY(f.waitIdle());
        if (keyword == "shoes") {
            // Looked up alone, shoes leaves the user's keyword as it stood.
            const auto own = w.keywordList()->find("shoes(1)");
            const bool ownDone = order.first() != "shoes";
            QCOMPARE(own->position(), ownDone ? QStringLiteral("5") : QStringLiteral("7"));
            QCOMPARE(own->url(), ownDone ? QStringLiteral("http://www.myshop.com/s1/5")
                                         : QStringLiteral("http://www.myshop.com/s1/7"));
        }
    }
    QStringList asked = f.requestedKeywords();
    asked.sort();
    QCOMPARE(asked, (QStringList{"shoes", "shoes(1)"}));
    // One row each: no further-match row was made for the refused match.
    QCOMPARE(f.gridKeywords(), (QStringList{"shoes", "shoes(1)"}));
    QCOMPARE(w.keywordList()->count(), 2);
    const int row = f.rowOf("shoes(1)");
    QCOMPARE(f.cell(row, Col::PositionsColumn), QStringLiteral("5"));
    QCOMPARE(f.cell(row, Col::LastPositionColumn), QStringLiteral("7"));
    QCOMPARE(f.cell(row, Col::ChangeColumn), QStringLiteral("+2"));
    QCOMPARE(f.cell(row, Col::UrlColumn), QStringLiteral("http://www.myshop.com/s1/5"));
    QCOMPARE(f.cell(f.rowOf("shoes"), Col::PositionsColumn), QStringLiteral("2"));
    QCOMPARE(f.cell(f.rowOf("shoes"), Col::UrlColumn), QStringLiteral("http://www.myshop.com/s/2"));
    // The match that was not stored is noted once, under the result parser's label.
    const QString line =
        QStringLiteral("clsRanking_GetResult: Engine Name = Local GETError= Further match not "
                       "stored: shoes(1) is a keyword of its own (position 9, page 1, "
                       "http://www.myshop.com/s/9)\r\n");
    QCOMPARE(f.env.log().count(line), 1);
    // The run saved the results as the grid shows them.
    QCOMPARE(TestEnv::readFile(f.resultsFile()),
             ("shoes;1234;2;1;;2+;http://www.myshop.com/s/2;" + today() +
              "\r\nshoes(1);1234;5;1;7;+2;http://www.myshop.com/s1/5;" + today() + "\r\n\r\n")
                 .toUtf8());
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("shoes;-1\r\nshoes(1);-1\r\n"));
}

// A lookup whose files cannot be written still shows the positions found, and says once
// which files failed and why.
void TestKeywordWindow::unwritableFilesGiveOneBox()
{
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    f.writeKeywords(numbered(3));
    KeywordWindow& w = f.open();
    // A plain file where the project's reports folder must be; a folder where the stored
    // results must be.
    const QString reports = f.env.path(QStringLiteral("reports/Shop"));
    TestEnv::writeFile(reports, "a file where a folder must be");
    QVERIFY(QDir().mkpath(f.resultsFile()));
    w.lookUpAll();
    QVERIFY(f.waitIdle());
    QCOMPARE(f.completed, 1);

    for (const QString& k : {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")})
        QCOMPARE(f.cell(f.rowOf(k), Col::PositionsColumn), k.mid(1));
    QCOMPARE(f.env.messages().shown.size(), 1);
    const testsupport::ShownMessage box = f.env.messages().shown.first();
    QCOMPARE(box.title, QStringLiteral("Save File"));
    QCOMPARE(box.style, platform::mb::Exclamation);
    QCOMPARE(box.text, QStringLiteral("These files could not be written:\n") + reports +
                           QStringLiteral(" (6 files): Not a directory\n") + f.resultsFile() +
                           QStringLiteral(": Is a directory\n\nThe positions found are kept. Error.log "
                                          "names every result file that could not be written."));
    QCOMPARE(f.host.status.value("Description"),
             QStringLiteral("Look up completed, but some files could not be written"));
    QVERIFY(f.env.log().contains(ResultFiles::pageFile("Shop", f.engine(), "k2", 1) +
                                 QStringLiteral(": Not a directory")));

    // The next lookup that writes everything says so.
    QVERIFY(QFile::remove(reports));
    QVERIFY(QDir(f.resultsFile()).removeRecursively());
    w.lookUpAll();
    QVERIFY(f.waitIdle());
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(f.host.status.value("Description"), QStringLiteral("Look up completed"));
}

void TestKeywordWindow::lookupSelected_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<bool>("addresses");
    QTest::addColumn<QStringList>("select");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("asked");
    const QString noWord =
        QStringLiteral("There is no keyword in the Keyword list. Please clicking the 'Load Keyword' "
                       "button on the Toolbar to retrieve keywords from your search engine account.");
    QTest::newRow("no rows") << QStringList{} << true << QStringList{} << noWord << 48 << "Look Up"
                             << QStringList{};
    QTest::newRow("nothing selected")
        << QStringList{"k1;-1"} << true << QStringList{}
        << "Please select(or highlight) the keywords you want to look up in the keyword list" << 64
        << "Keyword Look Up" << QStringList{};
    QTest::newRow("no tracked address")
        << QStringList{"k1;-1"} << false << QStringList{"k1"}
        << "Please specify a web site URL for your account." << 64 << "Keyword Look Up" << QStringList{};
    QTest::newRow("unticked skipped")
        << QStringList{"k1;-1", "k2;0", "k3;-1"} << true << QStringList{"k1", "k2", "k3"} << "" << 0 << ""
        << QStringList{"k1", "k3"};
    QTest::newRow("only unticked: silent")
        << QStringList{"k1;-1", "k2;0"} << true << QStringList{"k2"} << "" << 0 << "" << QStringList{};
}

void TestKeywordWindow::lookupSelected()
{
    QFETCH(QStringList, keywords);
    QFETCH(bool, addresses);
    QFETCH(QStringList, select);
    QFETCH(QString, message);
    QFETCH(int, style);
    QFETCH(QString, title);
    QFETCH(QStringList, asked);
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    if (!addresses)
        f.project->setAddresses(QList<TrackedAddress>{});
    if (!keywords.isEmpty())
        f.writeKeywords(keywords);
    KeywordWindow& w = f.open();
    w.setShowAll(true);
    QList<int> rows;
    for (const QString& s : select)
        rows.append(f.rowOf(s));
    f.grid().selectRows(rows);
    w.lookUpSelected();
    if (message.isEmpty()) {
        QVERIFY(f.env.messages().shown.isEmpty());
    } else {
        QCOMPARE(f.env.messages().shown.size(), 1);
        QCOMPARE(f.env.messages().shown.at(0).text, message);
        QCOMPARE(f.env.messages().shown.at(0).style, style);
        QCOMPARE(f.env.messages().shown.at(0).title, title);
    }
    QVERIFY(f.waitIdle());
    QStringList got = f.requestedKeywords();
    got.sort();
    QCOMPARE(got, asked);
    // A lookup of selected keywords never raises the window's completed.
    QCOMPARE(f.completed, 0);
    if (!asked.isEmpty())
        QCOMPARE(f.host.status.value("Description"), QStringLiteral("Look up completed"));
}

void TestKeywordWindow::nothingToLookUp_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("results");
    QTest::newRow("empty list") << QStringList{} << QStringList{};
    QTest::newRow("all flagged") << QStringList{"k1;-1"} << QStringList{"k1(2);;7;1;;;http://x/;01/02/2024"};
}

void TestKeywordWindow::nothingToLookUp()
{
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, results);
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    if (!keywords.isEmpty())
        f.writeKeywords(keywords);
    if (!results.isEmpty())
        f.writeResults(results);
    KeywordWindow& w = f.open();
    if (!results.isEmpty()) {
        // Only the flagged row is left once its keyword is gone from the list.
        QVERIFY(w.keywordList()->remove("k1"));
        QCOMPARE(w.keywordList()->count(), 1);
    }
    w.lookUpAll();
    QCOMPARE(f.completed, 1);
    QVERIFY(!w.isOnline());
    QTest::qWait(50);
    QCOMPARE(f.server.requestCount(), 0);
}

void TestKeywordWindow::startTimer()
{
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    f.writeKeywords(numbered(2));
    KeywordWindow& w = f.open();
    QVERIFY(!w.lookupStartTimer()->isActive());
    QCOMPARE(w.lookupStartTimer()->interval(), 1000);
    QVERIFY(w.lookupStartTimer()->isSingleShot());
    w.lookupStartTimer()->start();
    QVERIFY(QTest::qWaitFor([&] { return f.completed == 1; }, 20000));
    QCOMPARE(f.server.requestCount(), 2);
    QVERIFY(!w.lookupStartTimer()->isActive());

    // Busy: the timer raises completed at once and starts nothing more.
    f.server.clearRoutes();
    f.server.route("/get/search", FakeReply::hang());
    f.server.clearRequests();
    f.grid().selectRow(1);
    w.lookUpSelected();
    QVERIFY(w.isOnline());
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestCount() == 1; }, 5000));
    w.lookupStartTimer()->start();
    QVERIFY(QTest::qWaitFor([&] { return f.completed == 2; }, 5000));
    QVERIFY(w.isOnline());
    QCOMPARE(f.server.requestCount(), 1);
    w.stopLookup();
    QVERIFY(f.waitIdle());
}

void TestKeywordWindow::stopRestoresUnfinished()
{
    Fixture f;
    // k1 is answered whole; k2 gets a first page without the shop and a next link that
    // hangs; k3 hangs from its first page.
    f.server.route("/get/search", [&](const RecordedRequest& r) {
        const QString keyword = testsupport::requestedKeyword(r.target, r.body);
        const int page = qMax(1, r.query().queryItemValue("page").toInt());
        if (keyword == "k1")
            return FakeReply::page(testsupport::resultPage("get", {"http://www.myshop.com/k1"}, 1, 10));
        if (keyword == "k2" && page == 1)
            return FakeReply::page(testsupport::resultPage("get", {"http://a.org/", "http://b.org/"}, 1, 10,
                                                           "/get/search?q=k2&page=2"));
        return FakeReply::hang();
    });
    f.writeKeywords(numbered(3));
    f.writeResults({QStringLiteral("k1;100;5;1;;5+;http://www.myshop.com/old;01/02/2024"),
                    QStringLiteral("k2;200;6;1;;6+;http://www.myshop.com/old2;01/02/2024"),
                    QStringLiteral("k2(2);;8;1;;;http://www.myshop.com/old3;01/02/2024"),
                    QStringLiteral("k3;300;7;1;;7+;http://www.myshop.com/old4;01/02/2024")});
    KeywordWindow& w = f.open();
    w.lookUpAll();
    QVERIFY(w.isOnline());
    QVERIFY(f.host.enabled(Command::StopLookup));
    // Wait until k1 is finished and k2 has asked for its second page.
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestCount() == 4; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return f.host.value >= 2; }, 10000));
    f.host.calls.clear();
    w.stopLookup();
    // Stop is disabled at once, before the run answers.
    QVERIFY(!f.host.enabled(Command::StopLookup));
    QCOMPARE(f.host.calls.first(), QStringLiteral("enable stopLookup 0"));
    QVERIFY(w.isOnline());
    QVERIFY(f.waitIdle());
    QCOMPARE(f.host.status.value("Description"), QStringLiteral("stop"));
    QCOMPARE(f.completed, 0);
    // The engine's page is written from what was saved, as after a completed run.
    QCOMPARE(f.reports.calls, QStringList{"html"});
    // The finished keyword keeps its new result; the stopped ones show what they had.
    QCOMPARE(f.cell(f.rowOf("k1"), Col::PositionsColumn), QStringLiteral("1"));
    QCOMPARE(f.cell(f.rowOf("k1"), Col::StatusColumn), today());
    QCOMPARE(f.cell(f.rowOf("k2"), Col::PositionsColumn), QStringLiteral("6"));
    QCOMPARE(f.cell(f.rowOf("k2"), Col::ChangeColumn), QStringLiteral("6+"));
    QCOMPARE(f.cell(f.rowOf("k2"), Col::StatusColumn), QStringLiteral("01/02/2024"));
    QCOMPARE(f.cell(f.rowOf("k3"), Col::PositionsColumn), QStringLiteral("7"));
    QVERIFY(w.keywordList()->contains("k2(2)"));
    QVERIFY(w.keywordList()->find("k2(2)")->isExtraHit());
    QCOMPARE(w.keywordList()->find("k2(2)")->position(), QStringLiteral("8"));
    // The stop has written what the grid shows.
    const QByteArray saved = TestEnv::readFile(f.resultsFile());
    QVERIFY(saved.contains("k2;200;6;1;;6+;http://www.myshop.com/old2;01/02/2024\r\n"));
    QVERIFY(saved.contains("k2(2);;8;1;;;http://www.myshop.com/old3;01/02/2024\r\n"));
    QVERIFY(saved.contains("k1;10;1;1;5;"));
}

// A running lookup writes into the keywords as it goes; the grid shows the values it was
// filled with, also when it repaints, until the run's end fills it again.
void TestKeywordWindow::rowsShowRunResultsAtItsEnd()
{
    Fixture f;
    bool answerAll = false;
    f.server.route("/get/search", [&](const RecordedRequest& r) {
        if (answerAll || testsupport::requestedKeyword(r.target, r.body) == "k1")
            return FakeReply::page(testsupport::resultPage("get", {"http://www.myshop.com/k1"}, 1, 10));
        return FakeReply::hang();
    });
    f.writeKeywords(numbered(3));
    f.writeResults({QStringLiteral("k1;100;5;1;;5+;http://www.myshop.com/old;01/02/2024")});
    KeywordWindow& w = f.open();
    // Each value column of k1's row as the reports read it and as the view paints it.
    const QList<Col> values{Col::CountsColumn,       Col::PositionsColumn, Col::PageColumn,
                            Col::LastPositionColumn, Col::ChangeColumn,    Col::UrlColumn,
                            Col::StatusColumn};
    const auto k1Cells = [&] {
        const int row = f.rowOf("k1");
        QStringList out;
        for (Col column : values) {
            out.append(f.cell(row, column));
            out.append(f.grid().model()->index(row - 1, int(column)).data().toString());
        }
        return out;
    };
    const QStringList before = k1Cells();
    QCOMPARE(before.at(2), QStringLiteral("5"));
    QCOMPARE(before.at(3), QStringLiteral("5"));
    QSignalSpy progressed(&w, &KeywordWindow::lookupProgressed);
    w.lookUpAll();
    // Progress comes once at the start and once per finished keyword.
    QVERIFY(QTest::qWaitFor([&] { return progressed.count() >= 2; }, 10000));
    QVERIFY(w.isOnline());
    // k1 is done and carries its new position in the list.
    QCOMPARE(w.keywordList()->find("k1")->position(), QStringLiteral("1"));
    f.grid().viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(k1Cells(), before);
    answerAll = true;
    f.server.release(FakeReply::page(testsupport::resultPage("get", {"http://a.org/"}, 1, 10)));
    QVERIFY(f.waitIdle());
    const QStringList after = k1Cells();
    QCOMPARE(after.at(2), QStringLiteral("1"));
    QCOMPARE(after.at(3), QStringLiteral("1"));
    QCOMPARE(after.at(12), today());
    QCOMPARE(after.at(13), today());
}

// A stopped lookup's box comes once the stop has been handled: what the user does while it
// is open (here: the window goes) cannot pull the window away under the handler.
void TestKeywordWindow::stoppedLookupTellsFailuresAfterItsEnd()
{
    Fixture f;
    f.server.route("/get/search", [&](const RecordedRequest& r) {
        if (testsupport::requestedKeyword(r.target, r.body) == "k1")
            return FakeReply::page(testsupport::resultPage("get", {"http://www.myshop.com/k1"}, 1, 10));
        return FakeReply::hang();
    });
    f.writeKeywords(numbered(3));
    // A plain file where the project's reports folder must be: k1's page cannot be kept.
    const QString reports = f.env.path(QStringLiteral("reports/Shop"));
    TestEnv::writeFile(reports, "a file where a folder must be");
    KeywordWindow& w = f.open();
    QString statusWhileOpen;
    f.env.messages().whileOpen = [&](const testsupport::ShownMessage&) {
        statusWhileOpen = f.host.status.value("Description");
        f.window.reset();
    };
    w.lookUpAll();
    QVERIFY(
        QTest::qWaitFor([&] { return f.env.log().contains(QStringLiteral(": Not a directory")); }, 10000));
    w.stopLookup();
    QTRY_COMPARE(f.env.messages().shown.size(), 1);
    QVERIFY(!f.window);
    QCOMPARE(statusWhileOpen, QStringLiteral("stop"));
    const testsupport::ShownMessage box = f.env.messages().shown.first();
    QCOMPARE(box.title, QStringLiteral("Save File"));
    QVERIFY2(box.text.contains(reports + u'/') && box.text.contains(QStringLiteral(": Not a directory")),
             qPrintable(box.text));
    QTest::qWait(50);
    QCOMPARE(f.env.messages().shown.size(), 1);
}

void TestKeywordWindow::stopKeepsRowOrder()
{
    Fixture f;
    // Every page hangs, so no keyword finishes and every further-match row is restored.
    f.server.route("/get/search", FakeReply::hang());
    f.writeKeywords(numbered(6));
    QStringList results;
    for (const char* suffix : {"", "(1)", "(2)"}) {
        for (int i = 1; i <= 6; ++i)
            results << QStringLiteral("k%1%2;;%3;1;;;http://www.myshop.com/%1;01/02/2024")
                           .arg(i)
                           .arg(QLatin1String(suffix))
                           .arg(i + 10);
    }
    f.writeResults(results);
    KeywordWindow& w = f.open();
    w.setShowAll(true);
    const QStringList before = f.gridKeywords();
    QCOMPARE(before.size(), 18);
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestCount() >= 1; }, 10000));
    w.stopLookup();
    QVERIFY(f.waitIdle());
    QCOMPARE(f.gridKeywords(), before);
    QCOMPARE(w.keywordList()->find("k3(2)")->position(), QStringLiteral("13"));
    QVERIFY(w.keywordList()->find("k3(2)")->isExtraHit());
}

// The rule of a stopped lookup's order: the rows of the run's start keep their order, the
// further-match rows put back each in its own place among them; the rows that came during
// the run (further matches of finished keywords, keywords the user added) stand after them
// in the order the run left them, as a completed run puts them.
void TestKeywordWindow::stopAfterSomeKeywordsFinished()
{
    Fixture f;
    servePlan(f.server, {{"multi clogs", "3"}, {"sandals", "2"}});
    f.writeKeywords({"sandals;-1", "multi slippers;-1", "multi clogs;-1", "flip flops;-1"});
    f.writeResults({"sandals;10;4;1;;4+;http://www.myshop.com/s;01/02/2024",
                    "multi slippers;20;5;1;;5+;http://www.myshop.com/ms;01/02/2024",
                    "multi clogs;30;6;1;;6+;http://www.myshop.com/mc;01/02/2024",
                    "flip flops;40;7;1;;7+;http://www.myshop.com/ff;01/02/2024",
                    "multi clogs(1);;11;2;;;http://www.myshop.com/mc1;01/02/2024",
                    "multi clogs(2);;12;2;;;http://www.myshop.com/mc2;01/02/2024",
                    "multi slippers(1);;13;2;;;http://www.myshop.com/ms1;01/02/2024",
                    "multi slippers(2);;14;2;;;http://www.myshop.com/ms2;01/02/2024",
                    "sandals(1);;15;2;;;http://www.myshop.com/s1;01/02/2024"});
    KeywordWindow& w = f.open();
    w.setShowAll(true);
    const QList<KeywordList::KeywordPtr> start = w.keywordList()->keywords();
    QCOMPARE(texts(start),
             (QStringList{"sandals", "multi slippers", "multi clogs", "flip flops", "multi clogs(1)",
                          "multi clogs(2)", "multi slippers(1)", "multi slippers(2)", "sandals(1)"}));
    QSignalSpy progressed(&w, &KeywordWindow::lookupProgressed);
    w.lookUpAll();
    // Once at the start and once for each of the two keywords answered.
    QVERIFY(QTest::qWaitFor([&] { return progressed.count() == 3; }, 10000));
    const QStringList came = cameSince(start, w.keywordList()->keywords());
    QCOMPARE(QSet<QString>(came.begin(), came.end()),
             (QSet<QString>{"multi clogs(1)", "multi clogs(2)", "sandals(1)"}));
    w.stopLookup();
    QVERIFY(f.waitIdle());
    const QStringList wanted = QStringList{"sandals",    "multi slippers",    "multi clogs",
                                           "flip flops", "multi slippers(1)", "multi slippers(2)"} +
                               came;
    QCOMPARE(texts(w.keywordList()->keywords()), wanted);
    QCOMPARE(f.gridKeywords(), wanted);
    QCOMPARE(w.keywordList()->find("multi slippers(2)")->position(), QStringLiteral("14"));
    QCOMPARE(w.keywordList()->find("multi clogs(2)")->position(), QStringLiteral("5"));
    QCOMPARE(w.keywordList()->find("multi slippers")->position(), QStringLiteral("5"));
    // The stop has written the files.
    QCOMPARE(TestEnv::readFile(f.keywordFile()),
             QByteArray("sandals;-1\r\nmulti slippers;-1\r\nmulti clogs;-1\r\nflip flops;-1\r\n\r\n"));
    QCOMPARE(resultsFileKeywords(TestEnv::readFile(f.resultsFile())), wanted);
    // The list is read back as it was saved.
    w.reloadKeywords();
    QCOMPARE(f.gridKeywords(), wanted);
}

void TestKeywordWindow::stopPutsRowsBackInPlace_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("extraRows");
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("pastedBefore");
    QTest::addColumn<QStringList>("deletedDuring");
    QTest::addColumn<QStringList>("pastedDuring");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("came");
    // plan: "keyword=answer" as servePlan reads it. came: the rows that come during the run
    // and stay. after: the order after the stop, "*" standing for those rows in the order the
    // run left them.
    const QStringList none;
    QTest::newRow("finished keyword's rows between stopped ones'")
        << QStringList{"a", "b", "c"} << QStringList{"a(1)", "b(1)", "a(2)", "b(2)", "c(1)"}
        << QStringList{"a=2"} << none << none << none << none
        << QStringList{"a", "b", "c", "b(1)", "b(2)", "c(1)", "*"} << QStringList{"a(1)"};
    QTest::newRow("stopped after its first page")
        << QStringList{"a", "b", "c"} << QStringList{"b(1)", "a(1)", "c(1)", "a(2)", "b(2)"}
        << QStringList{"a=3", "b=2+"} << none << none << none << none
        << QStringList{"a", "b", "c", "b(1)", "c(1)", "b(2)", "*"} << QStringList{"a(1)", "a(2)"};
    QTest::newRow("two finished, rows at both ends")
        << QStringList{"a", "b", "c", "d"} << QStringList{"c(1)", "a(1)", "b(1)", "d(1)", "a(2)", "c(2)"}
        << QStringList{"a=1", "c=2", "d=2+"} << none << none << none << none
        << QStringList{"a", "b", "c", "d", "b(1)", "d(1)", "*"} << QStringList{"c(1)"};
    QTest::newRow("a keyword added after the rows")
        << QStringList{"a", "b"} << QStringList{"a(1)", "b(1)", "a(2)"} << QStringList{"a=2"} << none
        << QStringList{"e"} << none << none << QStringList{"a", "b", "b(1)", "e", "*"} << QStringList{"a(1)"};
    QTest::newRow("selected keywords only")
        << QStringList{"a", "b", "c"} << QStringList{"a(1)", "b(1)", "c(1)", "a(2)"} << QStringList{"a=2"}
        << QStringList{"a", "c"} << none << none << none << QStringList{"a", "b", "c", "b(1)", "c(1)", "*"}
        << QStringList{"a(1)"};
    // Ten keywords run at once: k12 never starts and keeps its row where it is.
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("k%1").arg(i);
    QTest::newRow("a keyword that never started")
        << twelve << QStringList{"k12(1)", "k1(1)", "k11(1)", "k2(1)"} << QStringList{"k1=2"} << none << none
        << none << none << twelve + QStringList{"k12(1)", "k11(1)", "k2(1)", "*"} << QStringList{"k1(1)"};
    QTest::newRow("keywords added and deleted during the run")
        << QStringList{"a", "b", "c", "d"} << QStringList{"a(1)", "c(1)", "b(1)", "c(2)"}
        << QStringList{"a=2"} << none << none << QStringList{"d"} << QStringList{"e", "f"}
        << QStringList{"a", "b", "c", "c(1)", "b(1)", "c(2)", "*"} << QStringList{"a(1)", "e", "f"};
}

void TestKeywordWindow::stopPutsRowsBackInPlace()
{
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, extraRows);
    QFETCH(QStringList, plan);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, pastedBefore);
    QFETCH(QStringList, deletedDuring);
    QFETCH(QStringList, pastedDuring);
    QFETCH(QStringList, after);
    QFETCH(QStringList, came);
    Fixture f;
    QHash<QString, QString> answers;
    int answered = 0;
    int firstPages = 0;
    for (const QString& entry : plan) {
        answers.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        (entry.endsWith(u'+') ? firstPages : answered) += 1;
    }
    servePlan(f.server, answers);
    QStringList list;
    QStringList results;
    // Each start row holds a position of its own, 20 and up.
    QHash<QString, QString> stored;
    for (const QString& k : keywords + extraRows) {
        stored.insert(k, QString::number(20 + stored.size()));
        results << k + ";5;" + stored.value(k) + ";2;;;http://www.myshop.com/old;01/02/2024";
    }
    for (const QString& k : keywords)
        list << k + ";-1";
    f.writeKeywords(list);
    f.writeResults(results);
    KeywordWindow& w = f.open();
    w.setShowAll(true);
    if (!pastedBefore.isEmpty()) {
        w.copyBuffer() = pastedBefore;
        w.pasteKeywordsCommand();
    }
    const QList<KeywordList::KeywordPtr> start = w.keywordList()->keywords();
    QCOMPARE(texts(start), keywords + extraRows + pastedBefore);
    QSignalSpy progressed(&w, &KeywordWindow::lookupProgressed);
    if (selected.isEmpty()) {
        w.lookUpAll();
    } else {
        QList<int> rows;
        for (const QString& k : selected)
            rows.append(f.rowOf(k));
        f.grid().selectRows(rows);
        w.lookUpSelected();
    }
    QVERIFY(w.isOnline());
    QVERIFY(QTest::qWaitFor([&] { return progressed.count() == 1 + answered; }, 10000));
    // The keywords stopped after their first page have asked for the next one.
    const auto secondPages = [&] {
        int n = 0;
        for (const RecordedRequest& r : f.server.requests())
            n += r.query().queryItemValue("page") == "2";
        return n;
    };
    QVERIFY(QTest::qWaitFor([&] { return secondPages() == firstPages; }, 10000));
    if (!deletedDuring.isEmpty()) {
        QList<int> rows;
        for (const QString& k : deletedDuring)
            rows.append(f.rowOf(k));
        f.grid().selectRows(rows);
        f.env.messages().answers.enqueue(platform::mb::AnswerYes);
        w.deleteKeywordsCommand();
    }
    if (!pastedDuring.isEmpty()) {
        w.copyBuffer() = pastedDuring;
        w.pasteKeywordsCommand();
    }
    // The rows that came during the run and stay: the further matches of a keyword stopped
    // after its first page go again.
    QStringList cameNow;
    for (const QString& k : cameSince(start, w.keywordList()->keywords())) {
        if (came.contains(k))
            cameNow.append(k);
    }
    QStringList sorted = cameNow;
    sorted.sort();
    QCOMPARE(sorted, came);
    w.stopLookup();
    QVERIFY(f.waitIdle());
    QCOMPARE(progressed.count(), 1 + answered);
    QStringList wanted;
    for (const QString& row : after)
        wanted += row == "*" ? cameNow : QStringList{row};
    const QList<KeywordList::KeywordPtr> now = w.keywordList()->keywords();
    QCOMPARE(texts(now), wanted);
    QCOMPARE(f.gridKeywords(), wanted);
    for (const KeywordList::KeywordPtr& k : now) {
        // Every row is found under its text: the list's index holds the new order.
        QCOMPARE(w.keywordList()->find(k->text()), k);
        // Rows of keywords that were not answered show what they held at the start.
        const QString base = k->isExtraHit() ? k->extraHitOf() : k->text();
        if (!answers.contains(base) || answers.value(base).endsWith(u'+')) {
            if (stored.contains(k->text()))
                QCOMPARE(k->position(), stored.value(k->text()));
        }
    }
    // The stop has written the rows in the grid's order.
    QCOMPARE(resultsFileKeywords(TestEnv::readFile(f.resultsFile())), wanted);
}

void TestKeywordWindow::stoppedRunKeepsWhatTheGridShows_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("reload");
    // ending: "stop" waits for the run's answer; "unload" unloads the window, "stop, unload"
    // unloads it before the stopped run has answered. reload: "other" retargets the window to
    // another project and engine while the run stops; "same" reloads the same files, which
    // another run (a scheduled one) has just written.
    QTest::newRow("stop") << "stop" << true << "";
    QTest::newRow("stop before any answer") << "stop" << false << "";
    QTest::newRow("unload") << "unload" << true << "";
    QTest::newRow("unload while stopping") << "stop, unload" << true << "";
    QTest::newRow("unload before any answer") << "unload" << false << "";
    QTest::newRow("retargeted while stopping") << "stop" << true << "other";
    QTest::newRow("another run wrote the results meanwhile") << "stop" << true << "same";
}

// Four keywords, two answered and two held, and the run ends early: the files hold what the
// grid shows (the finished keywords' new results, the others' old ones, in the grid's
// order), as a keyword command would write them, and a window read back from them shows the
// same. A run that finished no keyword leaves both files as they were, byte for byte.
void TestKeywordWindow::stoppedRunKeepsWhatTheGridShows()
{
    QFETCH(QString, ending);
    QFETCH(bool, answered);
    QFETCH(QString, reload);
    Fixture f;
    if (answered)
        servePlan(f.server, {{"b", "2"}, {"d", "1"}});
    else
        f.server.route("/get/search", FakeReply::hang());
    // "b;1" reads as ticked but is written "b;-1"; a write drops the results of "gone", which
    // is no longer listed: a file written shows.
    f.writeKeywords({"a;-1", "b;1", "c;0", "d;-1"});
    f.writeResults({"a;10;4;1;;4+;http://www.myshop.com/a;01/02/2024",
                    "b;20;5;1;;5+;http://www.myshop.com/b;01/02/2024",
                    "c;30;6;1;;6+;http://www.myshop.com/c;01/02/2024",
                    "gone;1;1;1;;1+;http://www.myshop.com/g;01/02/2024",
                    "d;40;7;1;;7+;http://www.myshop.com/d;01/02/2024",
                    "a(1);;11;2;;;http://www.myshop.com/a1;01/02/2024",
                    "b(1);;12;2;;;http://www.myshop.com/b1;01/02/2024"});
    const QByteArray listBefore = TestEnv::readFile(f.keywordFile());
    const QByteArray resultsBefore = TestEnv::readFile(f.resultsFile());
    KeywordWindow& w = f.open();
    w.setShowAll(true);
    const QStringList gridBefore = gridLines(f);
    QSignalSpy progressed(&w, &KeywordWindow::lookupProgressed);
    w.lookUpAll();
    // Progress comes once at the start and once per finished keyword.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return progressed.count() == (answered ? 3 : 1) && f.server.hangingCount() == (answered ? 2 : 4);
        },
        10000));
    const QStringList otherRun{"a;15;2;1;4;+2;http://www.myshop.com/x;09/09/2025",
                               "b;25;3;1;5;+2;http://www.myshop.com/y;09/09/2025",
                               "c;35;4;1;6;+2;http://www.myshop.com/z;09/09/2025",
                               "d;45;5;1;7;+2;http://www.myshop.com/w;09/09/2025"};
    if (reload == "same") {
        f.writeResults(otherRun);
        w.reloadKeywords();
    }
    const QByteArray otherRunFile = TestEnv::readFile(f.resultsFile());
    if (ending.startsWith("stop"))
        w.stopLookup();
    if (reload == "other") {
        TestEnv::writeFile(ProjectFiles::keywordListFile("Other"), "x;-1\r\ny;-1\r\n\r\n");
        auto other = std::make_shared<Project>();
        other->setName(QStringLiteral("Other"));
        w.setProject(other);
        w.setEngineName(testsupport::engines::Post);
        w.reloadKeywords();
    }
    if (ending.endsWith("unload")) {
        w.unload();
        QVERIFY(!w.isOnline());
    } else {
        QVERIFY(f.waitIdle());
        QCOMPARE(f.host.status.value("Description"), QStringLiteral("stop"));
        QVERIFY(!f.host.enabled(Command::StopLookup));
    }
    QCOMPARE(f.completed, 0);
    // The engine's page follows the results file the stop writes; a window retargeted meanwhile
    // writes no page for a project it no longer shows, nor does a stop whose results another run
    // has just written.
    QCOMPARE(f.reports.calls, answered && reload.isEmpty() ? QStringList{"html"} : QStringList());
    QVERIFY(f.env.messages().shown.isEmpty());

    const QString day = today();
    // b at 1 (and its further match at 3), d at 1; a and c, with a's further match, as they were.
    const QStringList expected = answered ? QStringList{"a;10;4;1;;4+;http://www.myshop.com/a;01/02/2024",
                                                        "b;100;1;1;5;+4;http://www.myshop.com/p1;" + day,
                                                        "c;30;6;1;;6+;http://www.myshop.com/c;01/02/2024",
                                                        "d;100;1;1;7;+6;http://www.myshop.com/p1;" + day,
                                                        "a(1);;11;2;;;http://www.myshop.com/a1;01/02/2024",
                                                        "b(1);;3;1;;;http://www.myshop.com/p2;" + day}
                                          : gridBefore;
    if (ending == "stop" && reload.isEmpty())
        QCOMPARE(gridLines(f), expected);
    if (reload == "other")
        QCOMPARE(f.gridKeywords(), (QStringList{"x", "y"}));
    if (answered) {
        QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("a;-1\r\nb;-1\r\nc;0\r\nd;-1\r\n\r\n"));
        // The other run's results are newer than ours for the keywords we did not finish.
        QCOMPARE(TestEnv::readFile(f.resultsFile()), reload == "same" ? otherRunFile : fileText(expected));
    } else {
        QCOMPARE(TestEnv::readFile(f.keywordFile()), listBefore);
        QCOMPARE(TestEnv::readFile(f.resultsFile()), resultsBefore);
    }
    // Read back from the files, the grid is what it was.
    if (reload != "same") {
        f.window.reset();
        f.open().setShowAll(true);
        QCOMPARE(gridLines(f), expected);
    } else if (reload == "same") {
        QCOMPARE(gridLines(f), otherRun);
    }
}

void TestKeywordWindow::stoppedRunTellsWhatItCouldNotWrite_data()
{
    QTest::addColumn<bool>("unload");
    QTest::newRow("stop") << false;
    QTest::newRow("unload") << true;
}

// A stopped run's results file that cannot be written is told in a "Save File" box, after
// the stop has been handled; the keyword list file is written all the same.
void TestKeywordWindow::stoppedRunTellsWhatItCouldNotWrite()
{
    QFETCH(bool, unload);
    Fixture f;
    servePlan(f.server, {{"b", "1"}});
    f.writeKeywords({"a;1", "b;-1"});
    KeywordWindow& w = f.open();
    QSignalSpy progressed(&w, &KeywordWindow::lookupProgressed);
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return progressed.count() == 2 && f.server.hangingCount() == 1; }, 10000));
    // A folder where the results file must go.
    QVERIFY(QDir().mkpath(f.resultsFile()));
    QString statusWhileOpen;
    f.env.messages().whileOpen = [&](const testsupport::ShownMessage&) {
        statusWhileOpen = f.host.status.value("Description");
    };
    if (unload) {
        w.unload();
        QCOMPARE(f.env.messages().shown.size(), 1);
    } else {
        w.stopLookup();
        QTRY_COMPARE(f.env.messages().shown.size(), 1);
        QCOMPARE(statusWhileOpen, QStringLiteral("stop"));
    }
    const testsupport::ShownMessage box = f.env.messages().shown.first();
    QCOMPARE(box.title, QStringLiteral("Save File"));
    QVERIFY2(box.text.startsWith(f.resultsFile() + QStringLiteral(": ")), qPrintable(box.text));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("a;-1\r\nb;-1\r\n\r\n"));
    QTest::qWait(50);
    QCOMPARE(f.env.messages().shown.size(), 1);
}

// Stop on a disk that holds every write until the test lets it go: no write of the lookup or
// of the stop runs on the window's thread, the stop answers at once (its status "stop" while
// the writes wait) and nothing reaches the engine after it. Once the writes are on disk, k1,
// finished, has its new listing whole; k2 and k3, stopped after their first page, keep their
// earlier listing and fragment beside their earlier row; and the page that could not be
// written is told in one box.
void TestKeywordWindow::stopOnASlowDisk()
{
    using testsupport::ThreePageLookup;
    Fixture f;
    f.project->setLinksLimit(ThreePageLookup::LinksLimit);
    ThreePageLookup::serve(f.server, kOwn, {"k2", "k3"});
    f.writeKeywords(numbered(3));
    ThreePageLookup::writeEarlierLookup(QStringLiteral("Shop"), kOwn, {"k1", "k2", "k3"});
    // A folder where k1's second page goes.
    const QString refused =
        ResultFiles::pageFile(QStringLiteral("Shop"), f.engine(), QStringLiteral("k1"), 2);
    QVERIFY(QDir().mkpath(refused));
    KeywordWindow& w = f.open();
    testsupport::SlowDisk disk;
    disk.close();
    QSignalSpy progressed(&w, &KeywordWindow::lookupProgressed);
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return progressed.count() == 2 && f.server.hangingCount() == 2; }, 20000));
    QCOMPARE(disk.windowThreadWrites(), QStringList());
    QTRY_VERIFY(disk.held() > 0);
    const int requests = f.server.requestCount();
    w.stopLookup();
    QTRY_COMPARE(f.host.status.value("Description"), QStringLiteral("stop"));
    QVERIFY(disk.held() > 0);
    QVERIFY(!f.host.enabled(Command::StopLookup));
    QCOMPARE(f.env.messages().shown.size(), 0);
    QCOMPARE(disk.windowThreadWrites(), QStringList());

    disk.open();
    QVERIFY(f.waitIdle());
    QTRY_COMPARE(f.env.messages().shown.size(), 1);
    const testsupport::ShownMessage box = f.env.messages().shown.first();
    QCOMPARE(box.title, QStringLiteral("Save File"));
    QVERIFY2(box.text.startsWith(refused + QStringLiteral(": ")) &&
                 box.text.contains(QStringLiteral("The positions found are kept.")),
             qPrintable(box.text));
    QCOMPARE(f.host.status.value("Description"), QStringLiteral("stop"));
    QCOMPARE(f.server.requestCount(), requests);
    QCOMPARE(disk.windowThreadWrites(), QStringList());
    const QList<ListingLine> k1 = ListingLine::readFile(ResultFiles::listingFile(f.engine(), "k1"));
    QCOMPARE(k1.size(), ThreePageLookup::LinksLimit);
    QCOMPARE(k1[ThreePageLookup::position("k1") - 1].address, QStringLiteral("http://www.myshop.com/k1"));
    QCOMPARE(f.cell(f.rowOf("k1"), Col::PositionsColumn), QString::number(ThreePageLookup::position("k1")));
    for (const QString keyword : {"k2", "k3"}) {
        QCOMPARE(TestEnv::readFile(ResultFiles::listingFile(f.engine(), keyword)),
                 ThreePageLookup::earlierListing(kOwn, keyword));
        QCOMPARE(TestEnv::readFile(ResultFiles::fragmentFile(QStringLiteral("Shop"), f.engine(), keyword)),
                 ThreePageLookup::earlierFragment(keyword));
        QCOMPARE(f.cell(f.rowOf(keyword), Col::PositionsColumn), QStringLiteral("5"));
    }
    QCOMPARE(ThreePageLookup::rowsAgainstListings(QStringLiteral("Shop")), QStringList());
}

void TestKeywordWindow::failedResultsSaveIsWrittenAgain_data()
{
    QTest::addColumn<QString>("next");
    QTest::newRow("copy") << "copy";
    QTest::newRow("a Show box") << "show box";
    QTest::newRow("another engine chosen") << "reload";
}

// A results file that the lookup's end could not write (a full disk) is written by what the
// user does next, once it can be: it then holds what the grid shows, as the listings do.
void TestKeywordWindow::failedResultsSaveIsWrittenAgain()
{
    QFETCH(QString, next);
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    f.writeKeywords(numbered(3));
    KeywordWindow& w = f.open();
    {
        testsupport::FileSizeLimit limit(64);
        w.lookUpAll();
        QVERIFY(f.waitIdle());
    }
    QCOMPARE(f.env.messages().shown.size(), 1);
    QVERIFY2(f.env.messages().shown[0].text.contains(f.resultsFile() + QStringLiteral(": File too large")),
             qPrintable(f.env.messages().shown[0].text));
    QVERIFY(!QFileInfo::exists(f.resultsFile()));
    QVERIFY(w.hasUnsavedFiles());
    QCOMPARE(f.cell(f.rowOf("k3"), Col::PositionsColumn), QStringLiteral("3"));
    const QStringList shown = gridLines(f);

    if (next == "copy") {
        f.grid().selectRow(1);
        w.copyKeywordsCommand();
    } else if (next == "show box") {
        QVERIFY(f.setShowBox(1, false));
    } else {
        w.reloadKeywords();
        QCOMPARE(gridLines(f), shown);
    }
    QCOMPARE(TestEnv::readFile(f.resultsFile()), fileText(shown));
    QVERIFY(!w.hasUnsavedFiles());
    QCOMPARE(f.env.messages().shown.size(), 1);
}

// A keyword added during a lookup while its list file could not be written is written with
// the lookup's results once that can be.
void TestKeywordWindow::failedListSaveIsWrittenAtTheLookupsEnd()
{
    Fixture f;
    f.server.route("/get/search", FakeReply::hang());
    f.writeKeywords(numbered(1));
    KeywordWindow& w = f.open();
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestCount() == 1; }, 5000));
    {
        testsupport::FileSizeLimit limit(8);
        w.copyBuffer() = QStringList{QStringLiteral("boot")};
        w.pasteKeywordsCommand();
    }
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(f.env.messages().shown[0].text, f.keywordFile() + QStringLiteral(": File too large"));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("k1;-1\r\n"));
    f.server.release(FakeReply::page(testsupport::resultPage("get", {"http://www.myshop.com/k1"}, 1, 10)));
    QVERIFY(f.waitIdle());
    QCOMPARE(TestEnv::readFile(f.keywordFile()), fileText({"k1;-1", "boot;-1"}));
    QCOMPARE(resultsFileKeywords(TestEnv::readFile(f.resultsFile())), (QStringList{"k1", "boot"}));
    QVERIFY(!w.hasUnsavedFiles());
    QCOMPARE(f.env.messages().shown.size(), 1);
}

void TestKeywordWindow::closeAsksAboutUnsavedFiles_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("try again") << int(platform::mb::AnswerYes);
    QTest::newRow("close anyway") << int(platform::mb::AnswerNo);
}

// Closing with files a failed save left unsaved writes them again; while that fails the
// user is asked whether to try again. "No" closes without them.
void TestKeywordWindow::closeAsksAboutUnsavedFiles()
{
    QFETCH(int, answer);
    Fixture f;
    f.writeKeywords(numbered(1));
    KeywordWindow& w = f.open();
    std::optional<testsupport::FileSizeLimit> limit;
    limit.emplace(8);
    w.copyBuffer() = QStringList{QStringLiteral("boot")};
    w.pasteKeywordsCommand();
    // One box for the results file and the list file.
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(f.env.messages().shown[0].text, "These files could not be written:\n" + f.resultsFile() +
                                                 ": File too large\n" + f.keywordFile() + ": File too large");
    QVERIFY(w.hasUnsavedFiles());
    f.env.messages().answers.enqueue(answer);
    // Space is freed while the question waits.
    f.env.messages().whileOpen = [&](const testsupport::ShownMessage&) { limit.reset(); };
    w.saveBeforeClosing();
    QCOMPARE(f.env.messages().shown.size(), 2);
    const testsupport::ShownMessage& box = f.env.messages().shown[1];
    QCOMPARE(box.text, "The keyword lists of project \"Shop\" could not be saved:\n" + f.resultsFile() +
                           ": File too large\n" + f.keywordFile() +
                           ": File too large\n\nTry again? No closes without saving them.");
    QCOMPARE(box.style, platform::mb::YesNo | platform::mb::Exclamation);
    QCOMPARE(box.title, startup::appTitle);
    w.unload();
    QCOMPARE(f.env.messages().shown.size(), 2);
    if (answer == platform::mb::AnswerYes) {
        QCOMPARE(TestEnv::readFile(f.keywordFile()), fileText({"k1;-1", "boot;-1"}));
        QCOMPARE(resultsFileKeywords(TestEnv::readFile(f.resultsFile())), (QStringList{"k1", "boot"}));
    } else {
        QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("k1;-1\r\n"));
        QVERIFY(!QFileInfo::exists(f.resultsFile()));
    }
}

void TestKeywordWindow::resetDuringRunIsDeferred()
{
    Fixture f;
    f.server.route("/get/search", FakeReply::hang());
    f.writeKeywords(numbered(2));
    KeywordWindow& w = f.open();
    w.lookUpAll();
    QVERIFY(w.isOnline());
    const std::shared_ptr<KeywordList> list = w.keywordList();
    // A keyword written to the file meanwhile shows only after the run.
    f.writeKeywords(numbered(3));
    w.reloadKeywords();
    QVERIFY(w.isOnline());
    QCOMPARE(w.keywordList(), list);
    QCOMPARE(f.grid().rows(), 3);
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestCount() == 2; }, 5000));
    f.server.release(FakeReply::page(testsupport::resultPage("get", {"http://a.org/"}, 1, 10)));
    QVERIFY(f.waitIdle());
    QCOMPARE(f.completed, 1);
    QVERIFY(w.keywordList() != list);
    QCOMPARE(f.gridKeywords(), (QStringList{"k1", "k2", "k3"}));
    QCOMPARE(f.cell(1, Col::StatusColumn), today());
}

void TestKeywordWindow::unloadMidRun()
{
    Fixture f;
    f.server.route("/get/search", FakeReply::hang());
    f.writeKeywords(numbered(15));
    KeywordWindow& w = f.open();
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestCount() == 10; }, 5000));
    f.grid().moveColumn(7, 1);
    f.host.calls.clear();
    w.unload();
    QVERIFY(!w.isOnline());
    QCOMPARE(Registry::value(startup::preferenceKeyPath, "ColumOrder", ""),
             QStringLiteral("0,2,3,4,5,6,7,1,8"));
    const QStringList callsAtUnload = f.host.calls;
    f.server.release(FakeReply::page(testsupport::resultPage("get", {"http://a.org/"}, 1, 10)));
    QTest::qWait(300);
    QCOMPARE(f.server.requestCount(), 10);
    QCOMPARE(f.host.calls, callsAtUnload);
    QCOMPARE(f.completed, 0);
    QVERIFY(!QFileInfo::exists(f.resultsFile()));
    f.window.reset();
    QTest::qWait(50);
}

void TestKeywordWindow::unloadInsideCompleted()
{
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    f.writeKeywords(numbered(2));
    KeywordWindow& w = f.open();
    QObject::connect(&w, &KeywordWindow::completed, [&] { f.window.reset(); });
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return f.window == nullptr; }, 20000));
    QTest::qWait(50);
    QCOMPARE(f.completed, 1);
    // The steps after completed were skipped: no status text after it.
    QCOMPARE(f.host.status.value("Description"),
             QStringLiteral("Please wait while retrieving search results from the internet ..."));
}

void TestKeywordWindow::filesWrittenAfterTheRun_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("completes");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("stop") << "stop" << true;
    QTest::newRow("unload") << "unload" << false;
    QTest::newRow("delete") << "delete" << false;
}

// The end of a run writes the results file and then the engine's fragment away from the
// window's thread. The run stays online until both are in place, so that whoever waits on
// completed finds them; what the user does meanwhile neither loses the results nor reaches
// a window that is gone.
void TestKeywordWindow::filesWrittenAfterTheRun()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, completes);
    Fixture f;
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    f.writeKeywords(numbered(3));
    f.writeResults({QStringLiteral("k1;5;9;1;;;http://www.myshop.com/old;01/02/2024")});
    KeywordWindow& w = f.open();
    EngineReports reports(&f.host);
    w.setReports(&reports);
    const QString fragment = ReportFiles::engineFragmentFile(QStringLiteral("Shop"), f.engine());
    bool filesAtCompleted = false;
    QObject::connect(&w, &KeywordWindow::completed, [&] {
        filesAtCompleted = TestEnv::readFile(f.resultsFile()).contains("k3;1234;3;") &&
                           TestEnv::readFile(fragment).contains("http://www.myshop.com/k3");
    });
    // The write queue is held until the run's end has handed over its files.
    QSemaphore gate;
    platform::writequeue::run([&gate] {
        gate.acquire();
        return QString();
    });
    w.lookUpAll();
    QVERIFY(QTest::qWaitFor([&] { return f.cell(f.rowOf("k3"), Col::PositionsColumn) == "3"; }, 20000));
    QVERIFY(w.isOnline());
    QVERIFY(!TestEnv::readFile(f.resultsFile()).contains("k3;"));
    if (meanwhile == "stop") {
        w.stopLookup();
    } else if (meanwhile == "unload") {
        w.unload();
    } else if (meanwhile == "delete") {
        f.window.reset();
    }
    gate.release();
    if (completes) {
        QVERIFY(f.waitIdle());
        QVERIFY(filesAtCompleted);
        QCOMPARE(f.host.status.value("Description"), QStringLiteral("Look up completed"));
    } else {
        platform::writequeue::waitForDone();
        QTest::qWait(50);
        platform::writequeue::waitForDone();
        QTest::qWait(50);
    }
    QCOMPARE(f.completed, completes ? 1 : 0);
    // The looked-up results are kept whatever happened to the window.
    QVERIFY(TestEnv::readFile(f.resultsFile()).contains("k3;1234;3;"));
}

void TestKeywordWindow::updateUi_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("copied");
    QTest::newRow("idle, no rows") << false << false << false << false;
    QTest::newRow("idle, rows") << false << true << false << false;
    QTest::newRow("idle, selected, copy buffer") << false << true << true << true;
    QTest::newRow("running, selected") << true << true << true << false;
}

void TestKeywordWindow::updateUi()
{
    QFETCH(bool, running);
    QFETCH(bool, withRows);
    QFETCH(bool, selected);
    QFETCH(bool, copied);
    Fixture f;
    f.server.route("/get/search", FakeReply::hang());
    if (withRows)
        f.writeKeywords(numbered(3));
    KeywordWindow& w = f.open();
    if (copied)
        w.copyBuffer() = QStringList{};
    if (selected)
        f.grid().selectRows({1, 2});
    if (running)
        w.lookUpSelected();
    else
        w.updateUi();
    QCOMPARE(w.isOnline(), running);
    const bool idle = !running;
    const RecordingWindowHost& h = f.host;
    QCOMPARE(h.boxEnabled, idle);
    QCOMPARE(h.enabled(Command::NewProject), idle);
    QCOMPARE(h.enabled(Command::EditProject), idle);
    QCOMPARE(h.enabled(Command::DeleteProject), idle);
    QCOMPARE(h.enabled(Command::UpdateEngineData), idle);
    QVERIFY(h.enabled(Command::AddKeywords));
    QCOMPARE(h.enabled(Command::DeleteKeywords), idle && selected);
    QCOMPARE(h.enabled(Command::CopyKeywords), selected);
    QCOMPARE(h.enabled(Command::PasteKeywords), copied);
    QVERIFY(h.enabled(Command::KeywordBuilder));
    QCOMPARE(h.enabled(Command::ExportKeywords), withRows);
    QVERIFY(h.enabled(Command::ShowAll) && h.enabled(Command::ShowOptimized));
    for (Command c :
         {Command::HtmlReport, Command::TextReport, Command::SpreadsheetReport, Command::SendReport})
        QCOMPARE(h.enabled(c), withRows);
    QVERIFY(h.enabled(Command::Optimizer));
    for (Command c : {Command::LookUpSelected, Command::LookUpAll, Command::LookUpAllEngines})
        QCOMPARE(h.enabled(c), idle);
    QCOMPARE(h.enabled(Command::StopLookup), running);
    QCOMPARE(h.barVisible, running);
    QCOMPARE(h.status.value("KeywordCount"), QStringLiteral("%1 keywords").arg(withRows ? 3 : 0));
    if (running) {
        w.stopLookup();
        QVERIFY(f.waitIdle());
    }
}

void TestKeywordWindow::otherProjectInBox()
{
    Fixture f;
    f.server.route("/get/search", FakeReply::hang());
    f.host.box = QStringLiteral("Other");
    f.writeKeywords(numbered(2));
    KeywordWindow& w = f.open();
    f.grid().selectRow(1);
    w.lookUpSelected();
    QVERIFY(w.isOnline());
    QVERIFY(f.host.items.isEmpty());
    QVERIFY(f.host.boxEnabled);
    QVERIFY(!f.host.status.contains("KeywordCount"));
    // Letter case does not matter.
    f.host.box = QStringLiteral("SHOP");
    w.updateUi();
    QVERIFY(f.host.enabled(Command::StopLookup));
    w.stopLookup();
    QVERIFY(f.waitIdle());
}

// A change of the grid's selection sets Delete Keywords and Copy and nothing else; the
// hidden window of a scheduled run and a window of another project than the box shows set
// nothing.
void TestKeywordWindow::selectionSetsDeleteAndCopy()
{
    {
        Fixture f;
        f.server.route("/get/search", FakeReply::hang());
        f.writeKeywords(numbered(3));
        KeywordWindow& w = f.open();
        f.host.calls.clear();
        f.grid().selectRows({1, 3});
        QCOMPARE(f.host.calls, (QStringList{"enable deleteKeywords 1", "enable copyKeywords 1"}));
        f.host.calls.clear();
        f.grid().clearRowSelection();
        QCOMPARE(f.host.calls, (QStringList{"enable deleteKeywords 0", "enable copyKeywords 0"}));
        // While a lookup runs, Delete stays off.
        f.grid().selectRow(2);
        w.lookUpSelected();
        QVERIFY(w.isOnline());
        f.host.calls.clear();
        f.grid().selectRow(1);
        QCOMPARE(f.host.calls, (QStringList{"enable deleteKeywords 0", "enable copyKeywords 1"}));
        w.stopLookup();
        QVERIFY(f.waitIdle());
    }
    {
        Fixture f;
        f.host.box = QStringLiteral("Other");
        f.writeKeywords(numbered(3));
        f.open();
        f.host.calls.clear();
        f.grid().selectRow(2);
        f.grid().clearRowSelection();
        QVERIFY(f.host.calls.isEmpty());
        // The box shows the window's project in other letters: the window's own.
        f.host.box = QStringLiteral("shop");
        f.grid().selectRow(2);
        QCOMPARE(f.host.calls, (QStringList{"enable deleteKeywords 1", "enable copyKeywords 1"}));
    }
    {
        Fixture f;
        f.writeKeywords(numbered(3));
        f.open(true);
        f.grid().selectRow(2);
        f.grid().selectRows({1, 2});
        f.grid().clearRowSelection();
        QVERIFY(f.host.calls.isEmpty());
    }
}

void TestKeywordWindow::unattendedTouchesNothing()
{
    Fixture f;
    auto cursor = std::make_shared<CountingCursorCalls>();
    platform::ui::setCursor(cursor);
    testsupport::serveResults(f.server, "get", 10, 1, ownAtNumber);
    f.writeKeywords(numbered(2));
    KeywordWindow& w = f.open(true);
    w.lookupStartTimer()->start();
    QVERIFY(QTest::qWaitFor([&] { return f.completed == 1; }, 20000));
    QCOMPARE(f.server.requestCount(), 2);
    QVERIFY(f.host.calls.isEmpty());
    QVERIFY(f.host.items.isEmpty());
    // The keyword files and the report are written as for the visible window.
    QVERIFY(TestEnv::readFile(f.resultsFile()).contains("k2;1234;2;"));
    QCOMPARE(f.reports.calls, QStringList{"html"});
    // Nothing that the window does by itself sets the pointer (file reads and writes of the
    // keyword list set it on their own).
    const QList<bool> before = cursor->calls;
    mouseMove(f.grid().viewport(), QPoint(5, 5));
    mouseMove(f.grid().horizontalHeader()->viewport(), QPoint(5, 5));
    w.setShowAll(true);
    w.stopLookup();
    QCOMPARE(cursor->calls, before);
    QVERIFY(f.host.calls.isEmpty());
}

void TestKeywordWindow::unreadableKeywordList()
{
    Fixture f;
    f.writeKeywords({QStringLiteral("shoe;-1"), QStringLiteral("boot;-1")});
    f.writeResults({QStringLiteral("shoe;50;4;1;;4+;http://www.myshop.com/s;01/02/2024")});
    const QByteArray listBefore = TestEnv::readFile(f.keywordFile());
    const QByteArray resultsBefore = TestEnv::readFile(f.resultsFile());
    const bool root = ::geteuid() == 0;
    if (root) {
        // Root reads any file: a folder in its place cannot be read either.
        QFile::remove(f.keywordFile());
        QVERIFY(QDir().mkpath(f.keywordFile()));
    } else {
        QVERIFY(QFile::setPermissions(f.keywordFile(), QFileDevice::WriteOwner));
    }
    KeywordWindow& w = f.open();
    QVERIFY(w.keywordList()->isListUnreadable());
    QCOMPARE(f.grid().rows(), 1);
    const QString reason = platform::systemErrorText(root ? EISDIR : EACCES);
    QVERIFY(f.env.log().contains("frmAutoBidetting_LoadKeywords error : the keyword list " + f.keywordFile() +
                                 " could not be opened: " + reason + "; it is not written over\r\n"));
    w.keywordList()->add(QStringLiteral("new"));
    w.saveKeywordFiles();
    QVERIFY(f.env.log().contains("clsKeywords_SaveKeywordsPath/File access error"));
    QVERIFY(f.env.log().contains("clsKeywords_SaveKeywordResultsPath/File access error"));
    // Each refused save is told as a failed save is, in one box.
    const QString refusal = ": not written while the keyword list cannot be opened (" + reason + ")";
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(f.env.messages().shown[0].title, QStringLiteral("Save File"));
    QCOMPARE(f.env.messages().shown[0].text, "These files could not be written:\n" + f.resultsFile() +
                                                 refusal + "\n" + f.keywordFile() + refusal);
    // A run's end gets the refusal as its results write's error, for its own box.
    QString queued;
    QCOMPARE(w.keywordList()->queueResultsSave(&queued).result(), refusal.mid(2));
    QCOMPARE(queued, f.resultsFile());
    QCOMPARE(TestEnv::readFile(f.resultsFile()), resultsBefore);
    if (!root) {
        QVERIFY(QFile::setPermissions(f.keywordFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(TestEnv::readFile(f.keywordFile()), listBefore);
    } else {
        QDir(f.keywordFile()).removeRecursively();
        TestEnv::writeFile(f.keywordFile(), listBefore);
    }
    // Once a reload reads the file, saving works again.
    w.reloadKeywords();
    QVERIFY(!w.keywordList()->isListUnreadable());
    QCOMPARE(f.gridKeywords(), (QStringList{"shoe", "boot"}));
    QVERIFY(f.setShowBox(2, false));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("shoe;-1\r\nboot;0\r\n\r\n"));
}

// A damaged list that could not be copied is said so and never written over; once a copy can
// be made, saves go on.
void TestKeywordWindow::damagedListNotCopiedIsNotWrittenOver()
{
    Fixture f;
    platform::Clock::setNowForTest(QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)));
    // A line far longer than the size this process may write: it cannot be copied.
    const QByteArray list = "shoe;-1\r\nboot;" + QByteArray(64 * 1024, 'x') + "\r\n\r\n";
    TestEnv::writeFile(f.keywordFile(), list);
    f.writeResults({QStringLiteral("shoe;50;4;1;;4+;http://www.myshop.com/s;01/02/2024")});
    const QByteArray results = TestEnv::readFile(f.resultsFile());
    KeywordWindow* w = nullptr;
    {
        testsupport::FileSizeLimit limit(32 * 1024);
        w = &f.open();
        QCOMPARE(f.gridKeywords(), QStringList{"shoe"});
        w->keywordList()->add(QStringLiteral("new"));
        w->saveKeywordFiles();
    }
    QVERIFY(f.env.log().contains("clsKeywords_SaveKeywordsPath/File access error\r\n"));
    QVERIFY(f.env.log().contains("clsKeywords_SaveKeywordResultsPath/File access error\r\n"));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), list);
    QCOMPARE(TestEnv::readFile(f.resultsFile()), results);
    // Each refused save is told as a failed save is, in one box.
    const QString refusal = ": not written while the damaged keyword list cannot be copied to keep it";
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(f.env.messages().shown[0].title, QStringLiteral("Save File"));
    QCOMPARE(f.env.messages().shown[0].text, "These files could not be written:\n" + f.resultsFile() +
                                                 refusal + "\n" + f.keywordFile() + refusal);
    f.env.messages().shown.clear();
    QVERIFY(
        f.env.log().contains("frmAutoBidetting_LoadKeywords error : the keyword list " + f.keywordFile() +
                             " could not be read whole, not read: 1 of 2 lines (line 2); the copies could "
                             "not all be made, so none of these files is written over\r\n"));
    DamagedProjectFiles::tellPending();
    QCOMPARE(f.env.messages().shown.size(), 1);
    QCOMPARE(
        f.env.messages().shown[0].text,
        "The keyword list " + f.keywordFile() +
            " could not be read whole. Not read: 1 of 2 lines (line 2); the other lines are loaded. The file "
            "and the project's engine results could not all be copied to keep them, so none of them is "
            "written over until they can be; changes made meanwhile are not saved.");
    QCOMPARE(f.env.messages().shown[0].title, QStringLiteral("Open File"));

    w->reloadKeywords();
    QVERIFY(!w->keywordList()->isListUnreadable());
    const QString copy = ProjectFiles::folder("Shop") + "/Keywords-damaged-2026-12-14-093005.dat";
    QCOMPARE(TestEnv::readFile(copy), list);
    QVERIFY(f.setShowBox(1, false));
    QCOMPARE(TestEnv::readFile(f.keywordFile()), QByteArray("shoe;0\r\n\r\n"));
    QCOMPARE(TestEnv::readFile(copy), list);
}

void TestKeywordWindow::isDuplicateKeyword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("after");
    QTest::newRow("kw(2)") << "kw(2)" << true << "kw";
    QTest::newRow("kw (12)") << "kw (12)" << true << "kw ";
    QTest::newRow("kw(123)") << "kw(123)" << false << "kw(123)";
    QTest::newRow("kw(1") << "kw(1" << false << "kw(1";
    QTest::newRow("(ab)") << "(ab)" << true << "";
    QTest::newRow("no parenthesis") << "shoes" << false << "shoes";
    QTest::newRow("last one counts") << "a(b) c(9)" << true << "a(b) c";
}

void TestKeywordWindow::isDuplicateKeyword()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(QString, after);
    QString s = text;
    QCOMPARE(KeywordWindow::isDuplicateKeyword(s), result);
    QCOMPARE(s, after);
}

QTEST_MAIN(TestKeywordWindow)
#include "tst_keywordwindow.moc"
