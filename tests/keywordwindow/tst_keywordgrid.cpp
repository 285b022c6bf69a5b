// The keyword grid and its model on their own: the steps that trap their errors log them
// under the labels users search their Error.log for, and the rest of the work goes on.
#include "foundation/KeywordList.h"
#include "keywordwindow/KeywordFilterModel.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordTableModel.h"
#include "platform/AppError.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using testsupport::TestEnv;

namespace {

// A grid over a list of n keywords "k1" ... "kn", all shown.
struct Grid
{
    // The members are built before this body runs, so the filter already wraps the table and the
    // grid wraps the filter. Showing the grid at 400 by 200 gives its rows a layout and its
    // vertical scroll bar a range.
    explicit Grid(int n)
    {
        for (int i = 1; i <= n; ++i)
            list.add(QStringLiteral("k%1").arg(i));
        table.reload(&list);
        grid.resize(400, 200);
        grid.show();
    }

    // Starts at grid row 1, so there are rows() - 1 entries. The column is looked up through
    // positionOf, so a moved keyword column still reads the right cell.
    QStringList shownKeywords() const
    {
        QStringList out;
        for (int row = 1; row < grid.rows(); ++row)
            out.append(grid.text(row, grid.positionOf(KeywordTableModel::KeywordColumn)));
        return out;
    }
    // Only a visible QLineEdit under the viewport counts, so a hidden editor left over from an
    // earlier edit does not count as open.
    bool editorOpen() const
    {
        for (const QLineEdit* editor : grid.viewport()->findChildren<QLineEdit*>()) {
            if (editor->isVisible())
                return true;
        }
        return false;
    }

    // Members are built in the order they are declared. rows takes &table and grid takes &rows, so
    // moving these lines would hand out pointers to members not yet built.
    KeywordList list;
    KeywordTableModel table;
    KeywordFilterModel rows{&table};
    KeywordGrid grid{&rows};
};

// Stored as int in the data table, because the step column is declared as int.
enum Step { RowFill, EditStart, ScrollTip };

} // namespace

class TestKeywordGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedStepIsLogged_data();
    void failedStepIsLogged();
};

// Each row pairs a step that is made to fail with the exact log line, "\r\n" included, that must
// appear once.
void TestKeywordGrid::failedStepIsLogged_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("line");
    QTest::newRow("a row that cannot be filled")
        << int(RowFill) << "frmAutoBid_AddNewRow error: Object variable or With block variable not set\r\n";
    QTest::newRow("the edit rule fails")
        << int(EditStart) << "frmAutoBid_grdBidsManage_BeforeEdit error: Subscript out of range\r\n";
    QTest::newRow("the scroll tip fails")
        << int(ScrollTip) << "frmAutoBid_grdBidsManage_BeforeScrollTip error: Subscript out of range\r\n";
}

void TestKeywordGrid::failedStepIsLogged()
{
    QFETCH(int, step);
    QFETCH(QString, line);
    TestEnv env;
    // With 60 keywords the grid can scroll well past row 5, which the ScrollTip case checks before
    // it moves the slider.
    Grid g(60);
    // A generic lambda takes any arguments and always throws. The bool return type lets it serve
    // as an edit filter as it stands.
    const auto fail = [](auto...) -> bool { throw platform::AppError(platform::err::SubscriptOutOfRange); };
    switch (step) {
    case RowFill: {
        g.list.add(QStringLiteral("new one"));
        g.list.add(QStringLiteral("new two"));
        // The nullptr in the middle is the row that cannot be filled. Its neighbours still arrive:
        // k60 stays at index 59, "new one" is at 60 and "new two" at 61, so there are 62 keywords
        // and no gap.
        g.table.appendKeywords(
            {g.list.find(QStringLiteral("new one")), nullptr, g.list.find(QStringLiteral("new two"))});
        // The other rows still come, in their order.
        QCOMPARE(g.shownKeywords().size(), 62);
        QCOMPARE(g.shownKeywords().mid(59),
                 (QStringList{QStringLiteral("k60"), QStringLiteral("new one"), QStringLiteral("new two")}));
        QCOMPARE(g.table.rowOf(g.list.find(QStringLiteral("new two")).get()), 61);
        break;
    }
    case EditStart: {
        g.grid.setEditFilter(fail);
        const QModelIndex cell = g.grid.cellIndex(1, g.grid.positionOf(KeywordTableModel::KeywordColumn));
        g.grid.setCurrentIndex(cell);
        // Called through the base class to reach QAbstractItemView::edit(const QModelIndex&).
        static_cast<QAbstractItemView&>(g.grid).edit(cell);
        // Refused: no editor opens, and the grid still answers.
        QVERIFY(!g.editorOpen());
        // When the same cell now opens, the earlier throw has not left the grid stuck.
        g.grid.setEditFilter([](int, int) { return true; });
        static_cast<QAbstractItemView&>(g.grid).edit(cell);
        QVERIFY(g.editorOpen());
        break;
    }
    case ScrollTip: {
        // Slider position p asks for row p + 1. Position 1 gives "row 2". Position 3 asks for row
        // 4, which throws, so the tip stays "row 2". Position 4 gives "row 5".
        g.grid.setScrollTipSource([fail](int row) -> std::optional<QString> {
            if (row == 4)
                fail();
            return QStringLiteral("row %1").arg(row);
        });
        QScrollBar* bar = g.grid.verticalScrollBar();
        QVERIFY(bar->maximum() > 5);
        // The slider is held down, as a drag would hold it, until it is released after the last
        // check.
        bar->setSliderDown(true);
        bar->setSliderPosition(1);
        QCOMPARE(g.grid.scrollTipText(), QStringLiteral("row 2"));
        // The tip stays as it was; the next row's tip comes.
        bar->setSliderPosition(3);
        QCOMPARE(g.grid.scrollTipText(), QStringLiteral("row 2"));
        bar->setSliderPosition(4);
        QCOMPARE(g.grid.scrollTipText(), QStringLiteral("row 5"));
        bar->setSliderDown(false);
        break;
    }
    }
    // count() counts every occurrence of the line, so a step that logged twice would also fail
    // here.
    QCOMPARE(env.log().count(line), 1);
}

QTEST_MAIN(TestKeywordGrid)
#include "tst_keywordgrid.moc"
