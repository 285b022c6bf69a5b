/*
 * Sets up a keyword window for tests. It uses a test environment, a fake search engine whose port
 * goes into the test engine file, an engine table loaded from that file, and a project "Shop" that
 * tracks one own address and one competitor. Tests write keyword, result and listing files first,
 * then call open(), which connects the window to the recording host and reports before load(). The
 * helpers then read the grid by 1-based row and column, drive its editor as a user would, and wait
 * for lookups to end. RecordingReports logs which report the window asked for.
 */
#pragma once

// The keyword window over a real project folder and a fake search engine, with a host and
// reports that record what the window sets.
#include "RecordingWindowHost.h"
#include "foundation/KeywordList.h"
#include "foundation/Project.h"
#include "foundation/ProjectFiles.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindow.h"
#include "keywordwindow/KeywordWindowReports.h"
#include "lookup/EngineTable.h"
#include "lookup/ResultFiles.h"
#include "support/FakeSearchEngine.h"
#include "support/ResultPages.h"
#include "support/TestEngines.h"
#include "support/TestEnv.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace windowtest {

using testsupport::FakeReply;
using testsupport::FakeSearchEngine;
using testsupport::RecordedRequest;
using testsupport::TestEnv;
using Col = KeywordWindow::Column;

const QString kOwn = QStringLiteral("www.myshop.com");
const QString kRival = QStringLiteral("www.rival.com");

// Records report requests instead of making them. Each request appends a short name to calls, in
// order, and the HTML request also runs onHtml when it is set, so a test can act at the moment a
// report starts.
class RecordingReports : public KeywordWindowReports
{
public:
    void createHtmlReport(KeywordWindow&) override
    {
        calls.append(QStringLiteral("html"));
        if (onHtml)
            onHtml();
    }
    void openReportIndex(KeywordWindow&) override { calls.append(QStringLiteral("index")); }
    void createTextReport(KeywordWindow&) override { calls.append(QStringLiteral("text")); }
    void createSpreadsheetReport(KeywordWindow&) override { calls.append(QStringLiteral("excel")); }
    QStringList calls;
    std::function<void()> onHtml;
};

// One project "Shop" (own address and a competitor) on the test engine "Local GET",
// against a fake search engine, with a keyword window over it.
struct Fixture
{
    // Members are built in declaration order, so env and server exist before the constructor
    // writes the engine file with server's port. Members are destroyed in reverse order, so window
    // goes before reports and host, which it points to.
    TestEnv env;
    FakeSearchEngine server;
    std::shared_ptr<EngineTable> engines = std::make_shared<EngineTable>();
    std::shared_ptr<Project> project = std::make_shared<Project>();
    RecordingWindowHost host;
    RecordingReports reports;
    std::unique_ptr<KeywordWindow> window;
    // Counts the window's completed signals; the connection is made in open().
    int completed = 0;

    Fixture()
    {
        // The engine file must hold the fake server's port before the table loads it, so that the
        // loaded engine's requests reach this server.
        testsupport::writeTestEngineFile(server.port());
        engines->load();
        project->setName(QStringLiteral("Shop"));
        TrackedAddress own;
        own.setUrl(kOwn);
        TrackedAddress rival;
        rival.setUrl(kRival);
        rival.setCompetitor(true);
        project->setAddresses(QList<TrackedAddress>{own, rival});
        project->setLinksLimit(10);
    }

    QString engine() const { return testsupport::engines::Get; }
    QString keywordFile() const { return ProjectFiles::keywordListFile(QStringLiteral("Shop")); }
    QString resultsFile() const { return ProjectFiles::resultsFile(QStringLiteral("Shop"), engine()); }

    void writeKeywords(const QStringList& lines)
    {
        // Writes each line in UTF-8 followed by CR LF, the last line included; {"k1;-1","k2;-1"}
        // becomes "k1;-1\r\nk2;-1\r\n".
        TestEnv::writeFile(keywordFile(),
                           (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    void writeResults(const QStringList& lines)
    {
        TestEnv::writeFile(resultsFile(),
                           (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    void writeListing(const QString& keyword, const QByteArray& bytes)
    {
        TestEnv::writeFile(ResultFiles::listingFile(engine(), keyword), bytes);
    }

    // Each call replaces any earlier window. Host, reports, engine table, project and engine are
    // all set before load(). An unattended window is loaded but never shown.
    KeywordWindow& open(bool unattended = false)
    {
        window = std::make_unique<KeywordWindow>();
        QObject::connect(window.get(), &KeywordWindow::completed, [this] { ++completed; });
        window->setHost(&host);
        window->setReports(&reports);
        window->setEngineTable(engines);
        window->setProject(project);
        window->setEngineName(engine());
        window->setUnattended(unattended);
        window->resize(900, 600);
        window->load();
        if (!unattended)
            window->show();
        return *window;
    }

    KeywordGrid& grid() { return *window->grid(); }
    QString cell(int row, Col column) { return grid().text(row, window->columnPosition(column)); }
    // Row 0 is skipped and rows are searched from 1. Returns -1 when no row's Keyword cell equals
    // keyword exactly.
    int rowOf(const QString& keyword)
    {
        for (int row = 1; row < grid().rows(); ++row) {
            if (cell(row, Col::KeywordColumn) == keyword)
                return row;
        }
        return -1;
    }
    QStringList gridKeywords()
    {
        QStringList out;
        for (int row = 1; row < grid().rows(); ++row)
            out.append(cell(row, Col::KeywordColumn));
        return out;
    }
    QStringList listedTitles()
    {
        QStringList out;
        for (int i = 0; i < window->resultList()->topLevelItemCount(); ++i)
            out.append(window->resultList()->topLevelItem(i)->text(1));
        return out;
    }
    QStringList requestedKeywords()
    {
        QStringList out;
        for (const RecordedRequest& r : server.requests())
            out.append(testsupport::requestedKeyword(r.target, r.body));
        return out;
    }
    // Polls until the window is no longer online, for up to ms milliseconds (20 s by default).
    // Returns false if the window never goes idle.
    bool waitIdle(int ms = 20000)
    {
        return QTest::qWaitFor([this] { return !window->isOnline(); }, ms);
    }

    // Types text into the Keyword cell of a row through the grid's own editor.
    bool typeKeyword(int row, const QString& text)
    {
        KeywordGrid& g = grid();
        // Grid row n is model row n - 1. columnPosition gives the visual position, which the
        // header maps back to the model's logical column.
        const QModelIndex index = g.model()->index(
            row - 1, g.horizontalHeader()->logicalIndex(window->columnPosition(Col::KeywordColumn)));
        g.setCurrentIndex(index);
        static_cast<QAbstractItemView&>(g).edit(index);
        QLineEdit* editor = nullptr;
        // The last visible line edit in the viewport is taken as the editor that edit() opened. If
        // none is found, nothing is typed and false is returned.
        for (QLineEdit* e : g.viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible())
                editor = e;
        }
        if (!editor)
            return false;
        editor->setText(text);
        // What the delegate does when the user presses Enter.
        Q_EMIT g.itemDelegate()->commitData(editor);
        Q_EMIT g.itemDelegate()->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        return true;
    }
    // Ticks or clears a Show box as a click on it does.
    bool setShowBox(int row, bool ticked)
    {
        KeywordGrid& g = grid();
        const QModelIndex index = g.model()->index(
            row - 1, g.horizontalHeader()->logicalIndex(window->columnPosition(Col::ShowColumn)));
        // The check state goes straight into the model, as a click would set it; the result says
        // whether the model accepted it.
        return g.model()->setData(index, ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
};

// Keyword list lines "k1;-1" ... "kn;-1".
QStringList numbered(int n, const QString& flag = QStringLiteral(";-1"))
{
    // numbered(2) gives {"k1;-1","k2;-1"}, and numbered(0) gives an empty list. Passing another
    // flag replaces ";-1" on every line.
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out.append(QStringLiteral("k%1").arg(i) + flag);
    return out;
}

} // namespace windowtest
