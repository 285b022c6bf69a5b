/*
 * Checks ProjectEngines::byMarket, which takes a table of "market|engine" lines and a project's
 * engine names and groups those engines under their markets. Each data row gives the table, the
 * project's engines and the expected markets; the test compares the count, then each market's name
 * and engine list in order.
 */
#include "mainwindow/ProjectEngines.h"

#include <QTest>

using Market = ProjectEngines::Market;
// Registers the list type so QTest can hold it in a data column and QFETCH can read it back.
Q_DECLARE_METATYPE(QList<Market>)

namespace {

// N One is listed under both North and South, which the row about an engine in two markets relies
// on.
const QStringList kTable = {"North|N One", "North|N Two", "South|S One", "North|N Three", "South|N One"};

} // namespace

class TestProjectEngines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byMarket_data();
    void byMarket();
};

void TestProjectEngines::byMarket_data()
{
    QTest::addColumn<QStringList>("table");
    QTest::addColumn<QStringList>("projectEngines");
    QTest::addColumn<QList<Market>>("expected");

    // The order follows the table, not the project list: North comes first through N One on line
    // one, and N One precedes N Three although the project names N Three first.
    QTest::newRow("markets in the order of their first engine, engines grouped under them")
        << kTable << QStringList{"S One", "N Three", "N One"}
        << QList<Market>{{"North", {"N One", "N Three"}}, {"South", {"S One"}}};
    QTest::newRow("an engine in two markets comes under the first")
        << kTable << QStringList{"N One"} << QList<Market>{{"North", {"N One"}}};
    QTest::newRow("project names match with spaces and letter case ignored")
        << kTable << QStringList{"  s one "} << QList<Market>{{"South", {"S One"}}};
    QTest::newRow("no engine of the project in the table")
        << kTable << QStringList{"Gone"} << QList<Market>{};
    // "broken" has no market, so reading stops there and S One is never reached.
    QTest::newRow("the table is read up to its first name without a market")
        << QStringList{"North|N One", "broken", "South|S One"} << QStringList{"N One", "S One"}
        << QList<Market>{{"North", {"N One"}}};
    QTest::newRow("market names fold: one market")
        << QStringList{"North|N One", "NORTH|N Two"} << QStringList{"N One", "N Two"}
        << QList<Market>{{"North", {"N One", "N Two"}}};
}

void TestProjectEngines::byMarket()
{
    QFETCH(QStringList, table);
    QFETCH(QStringList, projectEngines);
    QFETCH(QList<Market>, expected);
    const QList<Market> markets = ProjectEngines::byMarket(table, projectEngines);
    // The sizes are compared first so that expected[i] stays in range in the loop.
    QCOMPARE(markets.size(), expected.size());
    for (qsizetype i = 0; i < markets.size(); ++i) {
        QCOMPARE(markets[i].name, expected[i].name);
        QCOMPARE(markets[i].engines, expected[i].engines);
    }
}

QTEST_APPLESS_MAIN(TestProjectEngines)
#include "tst_projectengines.moc"
