#include "keywordwindow/KeywordWindow.h"

#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordBuilderHook.h"
#include "keywordwindow/KeywordColumns.h"
#include "keywordwindow/KeywordFilterModel.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "keywordwindow/KeywordWindowReports.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/SaveFailures.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QEvent>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <utility>

namespace {

const QString kColumnOrder = QStringLiteral("ColumOrder");
const QString kKeywordCount = QStringLiteral("KeywordCount");

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

} // namespace

QString KeywordWindow::iconFile(const QString& name)
{
    return QDir(platform::installedDataDir()).filePath(QStringLiteral("icons/") + name);
}

KeywordWindow::KeywordWindow(QWidget* parent)
    : QWidget(parent), m_table(new KeywordTableModel(this)), m_filter(new KeywordFilterModel(m_table, this)),
      m_grid(new KeywordGrid(m_filter)), m_resultList(new QTreeWidget),
      m_splitter(new QSplitter(Qt::Vertical)), m_startTimer(new QTimer(this))
{
    m_table->setShowIcons(QIcon(iconFile(QStringLiteral("keyword-found.png"))),
                          QIcon(iconFile(QStringLiteral("keyword-not-found.png"))));
    connect(m_table, &KeywordTableModel::showBoxToggled, this, &KeywordWindow::onShowBoxToggled);
    connect(m_table, &KeywordTableModel::renameRequested, this, &KeywordWindow::onRenameRequested);

    m_resultList->setRootIsDecorated(false);
    m_resultList->setUniformRowHeights(true);
    m_resultList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_resultList->setAllColumnsShowFocus(true);
    m_resultList->setMouseTracking(true);
    m_resultList->viewport()->setMouseTracking(true);
    m_resultList->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    // A vertical scroll bar that comes or goes changes what the columns may take.
    m_grid->viewport()->installEventFilter(this);

    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(m_resultList);
    m_splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(1000);
    connect(m_startTimer, &QTimer::timeout, this, &KeywordWindow::onStartTimer);
    m_importTimer = new QTimer(this);

    m_grid->setEditFilter([this](int row, int position) { return onBeforeEdit(row, position); });
    connect(m_grid, &KeywordGrid::rowSelectionChanged, this, &KeywordWindow::onSelectionChanged);
    connect(m_grid, &KeywordGrid::mouseMovedOver, this, &KeywordWindow::onGridMouseMove);
    connect(m_grid, &KeywordGrid::rightButtonReleased, this, &KeywordWindow::onGridRightButton);
    connect(m_grid, &KeywordGrid::deleteKeyPressed, this, &KeywordWindow::onDeleteKey);
    m_grid->setScrollTipSource([this](int row) { return scrollTip(row); });
    connect(m_resultList, &QTreeWidget::itemDoubleClicked, this, &KeywordWindow::onResultDoubleClicked);
}

KeywordWindow::~KeywordWindow()
{
    unload();
}

void KeywordWindow::setProject(std::shared_ptr<Project> project)
{
    m_project = std::move(project);
    m_projectName = m_project ? m_project->name() : QString();
}

bool KeywordWindow::hasKeywords() const
{
    return m_grid->rows() > 1;
}

QList<KeywordList::KeywordPtr> KeywordWindow::keywords() const
{
    return m_keywords ? m_keywords->keywords() : QList<KeywordList::KeywordPtr>();
}

int KeywordWindow::columnPosition(Column column) const
{
    return m_grid->positionOf(column);
}

QString KeywordWindow::columnOrderText() const
{
    return KeywordColumns::orderText(*m_grid);
}

bool KeywordWindow::isShowingAll() const
{
    return m_filter->showsAll();
}

// --- load and unload -------------------------------------------------------------------

void KeywordWindow::load()
{
    m_loaded = true;
    KeywordColumns::Order order = KeywordColumns::defaultOrder();
    const QString stored = Registry::value(startup::preferenceKeyPath, kColumnOrder, QString());
    if (!stored.isEmpty()) {
        try {
            order = KeywordColumns::parseOrder(stored);
        } catch (const std::exception& e) {
            // A damaged value must not cost the user the window: the default order serves.
            ErrorLog::write(QStringLiteral("frmAutoBid_FormLoad error:  "), e);
        }
    }
    try {
        KeywordColumns::arrange(*m_grid, order);
        layoutColumns();
        m_resultList->setColumnCount(3);
        m_resultList->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Title"), QStringLiteral("URL")});
        layoutResultColumns();
        if (m_host && !m_unattended)
            m_host->setCommandChecked(Command::ShowOptimized, !isShowingAll());
        reloadKeywords();
        const int h = std::max(height(), 100);
        m_splitter->setSizes({h * 4 / 5, h - h * 4 / 5});
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_FormLoad error:  "), e);
    }
}

void KeywordWindow::unload(QList<platform::QueuedWrite>* queuedWrites)
{
    if (!m_loaded)
        return;
    // What could not be written is told once the window has let go of everything.
    platform::SaveFailureScope failures;
    try {
        m_startTimer->stop();
        closeCommandDialogs();
        // The program or the session is ending: what an import has added stays, as on Cancel.
        if (m_import) {
            closeImport();
            saveAfterCommand();
        }
        // A run stopped here (or already stopping) never reports its end to the window: what
        // it finished is kept now, as its cancelled would keep it. A run whose files are
        // being written has finished everything.
        const bool stopping = m_lookupState != 0 && !m_finishing;
        const QStringList finished = stopping && m_run ? m_run->finishedKeywords() : QStringList();
        if (m_lookupState != 0)
            stopLookup();
        // What the run's writes, and its end's, could not write is told by whoever waits for
        // them; without one, what is known now.
        QList<platform::QueuedWrite> runWrites;
        if (queuedWrites && m_lookupState != 0)
            handOverRunWrites(runWrites, failures);
        else if (stopping)
            addRunFailures(failures);
        // Nothing of the run may reach the window from here on.
        m_loaded = false;
        releaseRun();
        m_lookupState = 0;
        m_finishing = false;
        if (stopping) {
            StoppedRunWrites writes;
            keepStoppedRun(finished, queuedWrites ? &writes : nullptr);
            if (queuedWrites)
                *queuedWrites += writes.queued();
        }
        if (queuedWrites)
            *queuedWrites += runWrites;
        m_endWrites.clear();
        m_stopWrites = {};
        saveUnsavedFiles(true);
        m_resetPending = false;
        Registry::createKey(startup::preferenceKeyPath);
        Registry::setValue(startup::preferenceKeyPath, kColumnOrder, columnOrderText());
        m_engines.reset();
        m_copyBuffer.reset();
        m_project.reset();
        m_keywords.reset();
        m_unsaved.clear();
        m_snapshot.clear();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_Form_Unload error: "), e);
    }
    m_loaded = false;
    // Nobody takes what is held once the window is gone.
    m_pendingFailures.setHeld(false);
    if (!queuedWrites) {
        m_pendingFailures.finish(failures, false);
        return;
    }
    // What is known now is told with the queued writes, in their one box.
    int unlisted = 0;
    QString note;
    failures.add(m_pendingFailures.take(&unlisted, &note));
    failures.addUnlisted(unlisted);
    if (!note.isEmpty())
        failures.setNote(note);
    const QList<platform::FileFailure> known = failures.take(&unlisted, &note);
    if (known.isEmpty() && unlisted == 0)
        return;
    platform::QueuedWrite told;
    told.tell = [known, unlisted, note](platform::SaveFailureScope& box) {
        box.add(known);
        box.addUnlisted(unlisted);
        if (!note.isEmpty())
            box.setNote(note);
    };
    queuedWrites->prepend(told);
}

// --- filling ---------------------------------------------------------------------------

void KeywordWindow::reloadKeywords()
{
    if (m_lookupState != 0 || m_import) {
        // The list stays under the running lookup or import; the reload follows their end.
        m_resetPending = true;
        return;
    }
    const bool waited = std::exchange(m_resetPending, false);
    // One box for the files this fails to write: those written again below, and a damaged
    // list's rewrite by its load.
    platform::SaveFailureScope failures;
    if (m_keywords && !m_unsaved.isEmpty()) {
        // The list is about to be replaced by what its files hold: what a failed save left
        // unsaved is written first. Results that a waiting reload reads were written by
        // another run meanwhile, and are newer.
        m_unsaved.saveAgain(*m_keywords, !waited);
        // The list they belong to goes: nothing of it is left to write again.
        m_unsaved.clear();
    }
    setCursorBusy(true);
    try {
        setWindowTitle(m_projectName + QStringLiteral(" - ") + m_engineName);
        auto list = std::make_shared<KeywordList>();
        m_keywords = list;
        if (m_projectName.compare(list->projectName(), Qt::CaseInsensitive) != 0) {
            list->setProjectName(m_projectName);
            list->load();
        }
        list->setEngine(m_engineName);
        list->loadResults();
        reloadRows();
        m_lookupState = 0;
        updateUi();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_ResetForm error: "), e);
    }
    setCursorBusy(false);
}

void KeywordWindow::reloadRows()
{
    try {
        m_resultList->clear();
        m_refilling = true;
        m_grid->clearRowSelection();
        m_table->reload(m_keywords.get());
        // The run's first keyword, where the filter shows it.
        const QString wanted = fold(m_lookupKeyword);
        for (int row = 0; !wanted.isEmpty() && row < m_table->rowCount(); ++row) {
            if (fold(m_table->keywordAt(row)->text()) != wanted)
                continue;
            const QModelIndex shown = m_filter->mapFromSource(m_table->index(row, 0));
            if (shown.isValid()) {
                m_grid->selectRow(shown.row() + 1);
                break;
            }
        }
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_PopulateKeywords error:  "), e);
    }
    m_refilling = false;
}

void KeywordWindow::setShowAll(bool showAll)
{
    m_filter->setShowAll(showAll);
    reloadRows();
    setKeywordCountText();
}

void KeywordWindow::setKeywordCountText()
{
    if (!m_host || m_unattended)
        return;
    m_host->setStatusVisible(kKeywordCount, true);
    m_host->setStatusText(kKeywordCount, QString::number(m_grid->rows() - 1) + QStringLiteral(" keywords"));
}

void KeywordWindow::saveKeywordFiles()
{
    if (!m_keywords)
        return;
    platform::SaveFailureScope failures; // one box for both files
    noteResultsSave(m_keywords->saveResults());
    noteListSave(m_keywords->save());
}

void KeywordWindow::saveBeforeClosing()
{
    const QPointer<KeywordWindow> alive(this);
    while (alive && m_loaded && m_keywords && !m_unsaved.isEmpty()) {
        // A run's results are written by its stop as the window closes.
        QList<platform::FileFailure> failed;
        {
            platform::SaveFailureScope failures;
            if (saveUnsavedFiles(true))
                return;
            failed = failures.take();
        }
        const int answer =
            platform::showMessage(UnsavedKeywordFiles::question(m_keywords->projectName(), failed),
                                  platform::mb::YesNo | platform::mb::Exclamation, startup::appTitle);
        if (answer != platform::mb::AnswerYes) {
            if (alive)
                m_unsaved.clear();
            return;
        }
    }
}

KeywordList::KeywordPtr KeywordWindow::shownKeyword(int row) const
{
    return m_table->keywordAt(m_filter->tableRow(row - 1));
}

QString KeywordWindow::shownText(int row) const
{
    const KeywordList::KeywordPtr keyword = shownKeyword(row);
    return keyword ? keyword->text() : QString();
}

// --- grid events -----------------------------------------------------------------------

void KeywordWindow::onGridMouseMove(int row, int position)
{
    if (m_lookupState != 0) {
        setCursorBusy(true);
        return;
    }
    setCursorBusy(false);
    if (row >= 1) {
        m_grid->setToolTipText(QString());
    } else if (row == 0 && position >= 0) {
        // Columns without a tip of their own leave the last one standing.
        const QString tip = KeywordColumns::headerTip(m_grid->logicalAt(position));
        if (!tip.isEmpty())
            m_grid->setToolTipText(tip);
    }
}

void KeywordWindow::onGridRightButton(const QPoint& globalPosition)
{
    if (m_host && !m_unattended)
        m_host->popUpKeywordsMenu(globalPosition);
}

bool KeywordWindow::onBeforeEdit(int row, int position)
{
    if (row < 1)
        return false;
    return position == columnPosition(ShowColumn) || position == columnPosition(KeywordColumn);
}

void KeywordWindow::onShowBoxToggled(int tableRow)
{
    try {
        if (!m_keywords)
            return;
        const KeywordList::KeywordPtr keyword = m_keywords->find(m_table->text(tableRow, KeywordColumn));
        if (!keyword)
            throw platform::AppError(platform::err::InvalidCall);
        keyword->setOptimized(m_table->isTicked(tableRow));
        // The list, and what a failed save left unsaved: one box for what fails of them.
        platform::SaveFailureScope failures;
        noteListSave(m_keywords->save());
        saveUnsavedFiles(true);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_grdBidsManage_AfterEdit error: "), e);
    }
}

void KeywordWindow::onRenameRequested(int tableRow, const QString& text)
{
    try {
        if (!m_keywords)
            return;
        const KeywordList::KeywordPtr keyword = m_keywords->find(m_table->text(tableRow, KeywordColumn));
        if (!keyword)
            throw platform::AppError(platform::err::InvalidCall);
        renameKeyword(keyword, text);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_grdBidsManage_AfterEdit error: "), e);
    }
}

void KeywordWindow::renameKeyword(const KeywordList::KeywordPtr& keyword, const QString& newText)
{
    const QString oldText = keyword->text();
    if (newText == oldText)
        return;
    // A running lookup writes under the old text and would bring it back as a second
    // keyword; an extra-hit row is named after its keyword; two keywords must not share
    // a text; an empty or ";" text would break the keyword files.
    if (m_lookupState != 0 || keyword->isExtraHit() || !KeywordList::isValidKeyword(newText) ||
        (fold(newText) != fold(oldText) && m_keywords->contains(newText)))
        return;
    QList<KeywordList::KeywordPtr> extraHits;
    const QString oldKey = fold(oldText);
    const QList<KeywordList::KeywordPtr> all = m_keywords->keywords();
    int place = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i) == keyword)
            place = i + 1;
        else if (all.at(i)->isExtraHit() && fold(all.at(i)->extraHitOf()) == oldKey)
            extraHits.append(all.at(i));
    }
    m_keywords->remove(oldText);
    keyword->setText(newText);
    m_keywords->addKeyword(keyword, place);
    // Its further-match rows follow the new name, at their places.
    for (const KeywordList::KeywordPtr& hit : extraHits) {
        const QList<KeywordList::KeywordPtr> now = m_keywords->keywords();
        const int at = int(now.indexOf(hit)) + 1;
        const QString suffix = hit->text().mid(oldText.size());
        const QString renamed = newText + suffix;
        if (m_keywords->contains(renamed) && fold(renamed) != fold(hit->text()))
            continue;
        m_keywords->remove(hit->text());
        hit->setText(renamed);
        hit->setExtraHitOf(newText);
        m_keywords->addKeyword(hit, at);
    }
    if (fold(m_lookupKeyword) == oldKey)
        m_lookupKeyword = newText;
    m_table->takeNewText(keyword.get());
    // The results go with the keyword, so a reload finds them under the new name.
    saveKeywordFiles();
    if (!extraHits.isEmpty()) {
        const QList<int> selected = m_grid->selectedRowNumbers();
        reloadRows();
        m_grid->selectRows(selected);
    }
}

void KeywordWindow::onSelectionChanged()
{
    try {
        // A fresh window has no selected row and the user may clear the selection, so
        // Delete and Copy cannot wait for the next updateUi.
        updateSelectionCommands();
        const int row = m_grid->firstSelectedRow();
        if (row < 1)
            return;
        if (m_lastRow == 0 || m_lastRow != row || m_refilling)
            showRanking();
        m_lastRow = row;
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_grdBidsManage_AfterSelChange:  "), e);
    }
}

std::optional<QString> KeywordWindow::scrollTip(int row) const
{
    // Row 1 and an empty keyword leave the tip as it was.
    if (row < 2 || row >= m_grid->rows())
        return std::nullopt;
    const QString text = shownText(row);
    if (text.isEmpty())
        return std::nullopt;
    return text.trimmed();
}

bool KeywordWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_grid || watched == m_grid->viewport())
            layoutColumns();
        else if (watched == m_resultList->viewport())
            layoutResultColumns();
    } else if (event->type() == QEvent::MouseMove && watched == m_resultList->viewport()) {
        setCursorBusy(false);
        m_resultList->setToolTip(
            QStringLiteral("Red color indicates your URL, Green color indicates your competitor's URL."));
    }
    return QWidget::eventFilter(watched, event);
}

void KeywordWindow::layoutColumns()
{
    try {
        KeywordColumns::fitWidths(*m_grid);
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("Resize_Error: "), e);
    }
}

// --- menus -----------------------------------------------------------------------------

void KeywordWindow::lookUpSelected()
{
    lookupSelectedKeywords();
}

void KeywordWindow::lookUpAll()
{
    lookupAllKeywords();
}

void KeywordWindow::openHtmlReport()
{
    if (m_reports)
        m_reports->openReportIndex(*this);
}

void KeywordWindow::createTextReport()
{
    if (m_reports)
        m_reports->createTextReport(*this);
}

void KeywordWindow::createHtmlReport()
{
    if (m_reports)
        m_reports->createHtmlReport(*this);
}

void KeywordWindow::createSpreadsheetReport()
{
    if (m_reports)
        m_reports->createSpreadsheetReport(*this);
}

// --- the main window's command states --------------------------------------------------

bool KeywordWindow::setsCommandStates() const
{
    return m_host && !m_unattended &&
           m_projectName.compare(m_host->projectBoxText(), Qt::CaseInsensitive) == 0;
}

void KeywordWindow::updateSelectionCommands()
{
    if (!setsCommandStates())
        return;
    const bool selected = m_grid->hasSelectedRows();
    m_host->setCommandEnabled(Command::DeleteKeywords, m_lookupState == 0 && selected);
    m_host->setCommandEnabled(Command::CopyKeywords, selected);
}

void KeywordWindow::updateUi()
{
    try {
        if (!setsCommandStates())
            return;
        const QString box = m_host->projectBoxText();
        const bool idle = m_lookupState == 0;
        const bool rows = m_grid->rows() > 1;
        const bool selected = m_grid->hasSelectedRows();
        const bool mayLookUp = idle && !isHeldByScheduledRun();
        m_host->setProjectBoxEnabled(idle);
        const std::initializer_list<std::pair<Command, bool>> states{
            {Command::NewProject, idle},
            {Command::EditProject, idle && !box.isEmpty()},
            {Command::DeleteProject, idle && !box.isEmpty()},
            {Command::UpdateEngineData, idle},
            {Command::AddKeywords, true},
            {Command::DeleteKeywords, idle && selected},
            {Command::CopyKeywords, selected},
            {Command::PasteKeywords, m_copyBuffer.has_value()},
            {Command::KeywordBuilder, true},
            {Command::ExportKeywords, rows},
            {Command::ShowAll, true},
            {Command::ShowOptimized, true},
            {Command::HtmlReport, rows},
            {Command::TextReport, rows},
            {Command::SpreadsheetReport, rows},
            {Command::SendReport, rows},
            {Command::Optimizer, true},
            {Command::LookUpSelected, mayLookUp},
            {Command::LookUpAll, mayLookUp},
            {Command::LookUpAllEngines, idle},
            // A run whose files are being written has nothing left to stop.
            {Command::StopLookup, !idle && !m_finishing},
        };
        for (const auto& [command, enabled] : states)
            m_host->setCommandEnabled(command, enabled);
        if (idle) {
            m_host->setProgressValue(m_host->progressMinimum());
            m_host->setProgressVisible(false);
        } else {
            m_host->setProgressVisible(true);
        }
        setKeywordCountText();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("frmAutoBid_UpdateUI error: "), e);
    }
}

// --- helpers ---------------------------------------------------------------------------

void KeywordWindow::setCursorBusy(bool busy)
{
    if (!m_unattended)
        platform::setBusyCursor(busy);
}

void KeywordWindow::setStatus(const QString& key, const QString& text)
{
    if (m_host && !m_unattended)
        m_host->setStatusText(key, text);
}
