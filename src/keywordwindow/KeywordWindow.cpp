#include "keywordwindow/KeywordWindow.h"

#include "foundation/Desktop.h"
#include "foundation/ErrorLog.h"
#include "foundation/Project.h"
#include "foundation/Registry.h"
#include "foundation/Startup.h"
#include "keywordwindow/KeywordBuilderHook.h"
#include "keywordwindow/KeywordGrid.h"
#include "keywordwindow/KeywordWindowHost.h"
#include "keywordwindow/KeywordWindowReports.h"
#include "lookup/EngineTable.h"
#include "lookup/LookupRun.h"
#include "lookup/ResultFiles.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/DateFormat.h"
#include "platform/SaveFailures.h"
#include "platform/TextCodec.h"
#include "platform/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

namespace {

const QString kColumnOrder = QStringLiteral("ColumOrder");
const QString kDescription = QStringLiteral("Description");
const QString kKeywordCount = QStringLiteral("KeywordCount");

// Grid column shares of the grid's width, in thirtieths.
constexpr std::array<double, KeywordWindow::ColumnCount> kWidthShares{1.5, 6, 2, 2, 2, 2, 2, 10, 2};
// The layout's measures were given in twips; 15 twips make one pixel.
constexpr int kGridWidthMargin = 250 / 15;
constexpr int kNumberColumnWidth = 400 / 15;

QString describe(const std::exception& e)
{
    if (const auto* appError = dynamic_cast<const platform::AppError*>(&e))
        return appError->description();
    return platform::errorDescription(platform::err::InvalidCall);
}

void logError(const QString& label, const std::exception& e)
{
    ErrorLog::write(label + describe(e));
}

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// Rounds halves to the even neighbour, as the layout's widths were computed.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

// The stored order: nine grid positions of the logical columns. Only a permutation of
// 0..8 in its first nine elements is used; anything else would put two columns on one
// position and break every cell access.
std::array<int, KeywordWindow::ColumnCount> parseColumnOrder(const QString& value)
{
    std::array<int, KeywordWindow::ColumnCount> order{};
    const QStringList parts = value.split(u',');
    if (parts.size() < KeywordWindow::ColumnCount)
        throw platform::AppError(platform::err::SubscriptOutOfRange);
    std::array<bool, KeywordWindow::ColumnCount> used{};
    for (int i = 0; i < KeywordWindow::ColumnCount; ++i) {
        bool ok = false;
        const int p = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            throw platform::AppError(platform::err::TypeMismatch);
        if (p < 0 || p >= KeywordWindow::ColumnCount || used[size_t(p)])
            throw platform::AppError(platform::err::InvalidPropertyValue);
        used[size_t(p)] = true;
        order[size_t(i)] = p;
    }
    return order;
}

std::array<int, KeywordWindow::ColumnCount> defaultColumnOrder()
{
    std::array<int, KeywordWindow::ColumnCount> order{};
    for (int i = 0; i < KeywordWindow::ColumnCount; ++i)
        order[size_t(i)] = i;
    return order;
}

// An address that names its scheme ("https:", "HTTP:", "javascript:"); "host:8080/x" does not.
bool hasScheme(const QString& address)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:(?!\\d+(/|$))"));
    return scheme.match(address).hasMatch();
}

QIcon loadIcon(const QString& name)
{
    return QIcon(KeywordWindow::iconFile(name));
}

} // namespace

QString KeywordWindow::iconFile(const QString& name)
{
    return QDir(platform::installedDataDir()).filePath(QStringLiteral("icons/") + name);
}

const std::array<QString, KeywordWindow::ColumnCount>& KeywordWindow::headerTexts()
{
    static const std::array<QString, ColumnCount> texts{
        QStringLiteral("Show"),      QStringLiteral("Keyword"), QStringLiteral("Counts"),
        QStringLiteral("Positions"), QStringLiteral("Page"),    QStringLiteral("Last Position"),
        QStringLiteral("Change"),    QStringLiteral("URL"),     QStringLiteral("Status")};
    return texts;
}

const std::array<QString, KeywordWindow::ColumnCount>& KeywordWindow::headerTips()
{
    static const std::array<QString, ColumnCount> tips{
        QStringLiteral("Check this box for the keywords you want to optimize"),
        QStringLiteral("Search term"),
        QString(),
        QStringLiteral("Current position"),
        QString(),
        QStringLiteral("Last Position"),
        QStringLiteral("Change"),
        QStringLiteral("URL of your web site"),
        QString()};
    return tips;
}

KeywordWindow::KeywordWindow(QWidget* parent)
    : QWidget(parent), m_grid(new KeywordGrid(ColumnCount)), m_resultList(new QTreeWidget),
      m_splitter(new QSplitter(Qt::Vertical)), m_startTimer(new QTimer(this))
{
    m_columnPosition = defaultColumnOrder();
    m_foundIcon = loadIcon(QStringLiteral("keyword-found.png"));
    m_notFoundIcon = loadIcon(QStringLiteral("keyword-not-found.png"));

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

    m_grid->setEditFilter([this](int row, int position) { return onBeforeEdit(row, position); });
    connect(m_grid, &KeywordGrid::cellEdited, this, &KeywordWindow::onCellEdited);
    connect(m_grid, &KeywordGrid::rowSelectionChanged, this, &KeywordWindow::onSelectionChanged);
    connect(m_grid, &KeywordGrid::columnMoved, this, &KeywordWindow::updateColumnIndexes);
    connect(m_grid, &KeywordGrid::mouseMovedOver, this, &KeywordWindow::onGridMouseMove);
    connect(m_grid, &KeywordGrid::rightButtonReleased, this, &KeywordWindow::onGridRightButton);
    connect(m_grid, &KeywordGrid::deleteKeyPressed, this, &KeywordWindow::onDeleteKey);
    connect(m_grid, &KeywordGrid::scrollTipRequested, this, &KeywordWindow::onScrollTip);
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

QString KeywordWindow::columnOrderText() const
{
    QStringList parts;
    for (int p : m_columnPosition)
        parts.append(QString::number(p));
    return parts.join(u',');
}

// --- load and unload -------------------------------------------------------------------

void KeywordWindow::load()
{
    m_loaded = true;
    std::array<int, ColumnCount> order = defaultColumnOrder();
    const QString stored = Registry::value(startup::preferenceKeyPath, kColumnOrder, QString());
    if (!stored.isEmpty()) {
        try {
            order = parseColumnOrder(stored);
        } catch (const std::exception& e) {
            // A damaged value must not cost the user the window: the default order serves.
            logError(QStringLiteral("frmAutoBid_FormLoad error:  "), e);
        }
    }
    try {
        setUpGrid(order);
        m_resultList->setColumnCount(3);
        m_resultList->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Title"), QStringLiteral("URL")});
        layoutResultColumns();
        if (m_host && !m_unattended)
            m_host->setCommandChecked(Command::ShowOptimized, !m_showAll);
        resetForm();
        const int h = std::max(height(), 100);
        m_splitter->setSizes({h * 4 / 5, h - h * 4 / 5});
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_FormLoad error:  "), e);
    }
}

void KeywordWindow::setUpGrid(const std::array<int, ColumnCount>& order)
{
    const auto& texts = headerTexts();
    // Header texts go in by logical column while every column stands at its own place;
    // then the columns move to the stored positions.
    QHeaderView* header = m_grid->horizontalHeader();
    for (int c = 0; c < ColumnCount; ++c)
        header->moveSection(header->visualIndex(c), c);
    for (int c = 0; c < ColumnCount; ++c)
        m_grid->setHeaderText(c, texts[size_t(c)]);
    for (int target = 0; target < ColumnCount; ++target) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (order[size_t(c)] == target)
                header->moveSection(header->visualIndex(c), target);
        }
    }
    m_columnPosition = order;
    try {
        m_grid->setCheckColumn(columnPosition(ShowColumn));
        for (int c = 0; c < ColumnCount; ++c) {
            const bool left = c == ShowColumn || c == KeywordColumn || c == UrlColumn;
            m_grid->setColumnAlignment(columnPosition(Column(c)), left ? Qt::AlignLeft : Qt::AlignHCenter);
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_FormatColum error   "), e);
    }
    layoutColumns();
}

void KeywordWindow::unload()
{
    if (!m_loaded)
        return;
    try {
        m_startTimer->stop();
        closeCommandDialogs();
        if (m_inSearch != 0)
            disconnectLookup();
        // Nothing of the run may reach the window from here on.
        m_loaded = false;
        releaseRun();
        m_inSearch = 0;
        m_finishing = false;
        m_resetPending = false;
        Registry::createKey(startup::preferenceKeyPath);
        Registry::setValue(startup::preferenceKeyPath, kColumnOrder, columnOrderText());
        m_engines.reset();
        m_copyBuffer.reset();
        m_project.reset();
        m_keywords.reset();
        m_snapshot.clear();
        m_snapshotOrder.clear();
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_Form_Unload error: "), e);
    }
    m_loaded = false;
}

// --- filling ---------------------------------------------------------------------------

void KeywordWindow::resetForm()
{
    if (m_inSearch != 0) {
        // The list stays under the running lookup; the reload follows its end.
        m_resetPending = true;
        return;
    }
    m_resetPending = false;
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
        populateKeywords();
        m_inSearch = 0;
        updateUi();
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_ResetForm error: "), e);
    }
    setCursorBusy(false);
}

void KeywordWindow::populateKeywords()
{
    try {
        m_resultList->clear();
        m_refilling = true;
        m_grid->clearRowSelection();
        m_grid->clearRows();
        if (!m_keywords || m_keywords->count() == 0) {
            m_refilling = false;
            return;
        }
        int selectRow = -1;
        const QString wanted = fold(m_lookupKeyword);
        m_grid->beginFill();
        m_grid->reserveRows(m_keywords->count());
        for (const KeywordList::KeywordPtr& keyword : m_keywords->keywords()) {
            if (!keyword->isOptimized() && !m_showAll)
                continue;
            const int row = addNewRow(keyword);
            if (selectRow < 0 && !wanted.isEmpty() && fold(keyword->text()) == wanted)
                selectRow = row;
        }
        m_grid->endFill();
        if (selectRow > 0)
            m_grid->selectRow(selectRow);
    } catch (const std::exception& e) {
        m_grid->endFill();
        logError(QStringLiteral("frmAutoBid_PopulateKeywords error:  "), e);
    }
    m_refilling = false;
}

int KeywordWindow::addNewRow(const KeywordList::KeywordPtr& keyword)
{
    try {
        const int row = m_grid->addRow();
        m_grid->setChecked(row, columnPosition(ShowColumn), keyword->isOptimized());
        m_grid->setIcon(row, columnPosition(ShowColumn),
                        keyword->position().isEmpty() ? m_notFoundIcon : m_foundIcon);
        m_grid->setText(row, columnPosition(KeywordColumn), keyword->text());
        m_grid->setText(row, columnPosition(CountsColumn), keyword->resultCount());
        m_grid->setText(row, columnPosition(PositionsColumn), keyword->position());
        m_grid->setText(row, columnPosition(PageColumn), keyword->page());
        m_grid->setText(row, columnPosition(LastPositionColumn), keyword->lastPosition());
        m_grid->setText(row, columnPosition(ChangeColumn), keyword->change());
        m_grid->setText(row, columnPosition(UrlColumn), keyword->url());
        m_grid->setText(row, columnPosition(StatusColumn), keyword->status());
        return row;
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_AddNewRow error: "), e);
        return -1;
    }
}

void KeywordWindow::updateColumnIndexes()
{
    const auto& texts = headerTexts();
    for (int position = 0; position < m_grid->columns(); ++position) {
        const QString header = m_grid->text(0, position);
        for (int c = 0; c < ColumnCount; ++c) {
            if (header.compare(texts[size_t(c)], Qt::CaseInsensitive) == 0)
                m_columnPosition[size_t(c)] = position;
        }
    }
}

void KeywordWindow::setShowAll(bool all)
{
    m_showAll = all;
    populateKeywords();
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
    m_keywords->saveResults();
    m_keywords->save();
}

// --- the result list -------------------------------------------------------------------

void KeywordWindow::showRanking()
{
    const int row = m_grid->firstSelectedRow();
    if (row < 1)
        return;
    QString keyword = m_grid->text(row, columnPosition(KeywordColumn));
    // A row for a further match shows the listing of the keyword it belongs to.
    if (m_keywords) {
        const KeywordList::KeywordPtr k = m_keywords->find(keyword);
        if (k && k->isExtraHit())
            keyword = k->extraHitOf();
    }
    m_resultList->clear();
    if (m_engineName.isEmpty())
        return;
    const QString path = ResultFiles::listingFile(m_engineName, keyword);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = platform::decodeText(file.readAll());
    file.close();
    QList<QTreeWidgetItem*> items;
    for (const QString& line : platform::splitLines(text)) {
        if (line.isEmpty())
            break;
        const std::optional<ResultFiles::ListingItem> listed = ResultFiles::readListingLine(line);
        if (!listed)
            continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, QString::number(items.size() + 1));
        item->setText(1, listed->title);
        item->setText(2, listed->address);
        items.append(item);
    }
    m_resultList->addTopLevelItems(items);
    if (!items.isEmpty())
        highlightResultUrls();
}

void KeywordWindow::highlightResultUrls()
{
    try {
        if (!m_project || !m_project->addresses() || m_project->addresses()->isEmpty())
            return;
        const auto& addresses = *m_project->addresses();
        const QBrush normal = m_resultList->palette().brush(QPalette::Text);
        const QBrush own{QColor(255, 0, 0)};
        const QBrush rival{QColor(0, 128, 0)};
        for (int i = 0; i < m_resultList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_resultList->topLevelItem(i);
            const QString url = item->text(2).trimmed();
            const QBrush* brush = &normal;
            for (const TrackedAddress& address : addresses) {
                const QString tracked = address.url().trimmed();
                // An empty text is part of every address; a blank tracked address matches none.
                if (url.isEmpty() || tracked.isEmpty())
                    continue;
                if (url.contains(tracked, Qt::CaseInsensitive) || tracked.contains(url, Qt::CaseInsensitive))
                    brush = address.isCompetitor() ? &rival : &own;
            }
            for (int c = 0; c < 3; ++c)
                item->setForeground(c, *brush);
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_HightLightResultURL: "), e);
    }
}

void KeywordWindow::onResultDoubleClicked()
{
    try {
        if (m_resultList->topLevelItemCount() == 0)
            return;
        QTreeWidgetItem* item = m_resultList->currentItem();
        if (!item)
            return;
        QString address = item->text(2).trimmed();
        if (!hasScheme(address))
            address.prepend(QStringLiteral("http://"));
        Desktop::open(address);
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_lvwRanking_DblClick error :  "), e);
    }
}

// --- grid events -----------------------------------------------------------------------

void KeywordWindow::onGridMouseMove(int row, int position)
{
    if (m_inSearch != 0) {
        setCursorBusy(true);
        return;
    }
    setCursorBusy(false);
    if (row >= 1) {
        m_grid->setToolTipText(QString());
    } else if (row == 0 && position >= 0) {
        for (int c = 0; c < ColumnCount; ++c) {
            if (columnPosition(Column(c)) != position)
                continue;
            // Columns without a tip of their own leave the last one standing.
            if (c != CountsColumn && c != PageColumn && c != StatusColumn)
                m_grid->setToolTipText(headerTips()[size_t(c)]);
            break;
        }
    }
}

void KeywordWindow::onGridRightButton(const QPoint& globalPosition)
{
    if (m_host && !m_unattended)
        m_host->popUpKeywordsMenu(globalPosition);
}

bool KeywordWindow::onBeforeEdit(int row, int position)
{
    try {
        if (row >= 1)
            m_editKeyword = m_grid->text(row, columnPosition(KeywordColumn));
        if (row < 1)
            return false;
        return position == columnPosition(ShowColumn) || position == columnPosition(KeywordColumn);
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_grdBidsManage_BeforeEdit error: "), e);
        return false;
    }
}

void KeywordWindow::onCellEdited(int row, int position)
{
    try {
        if (!m_keywords)
            return;
        if (position == columnPosition(ShowColumn)) {
            const QString text = m_grid->text(row, columnPosition(KeywordColumn));
            const KeywordList::KeywordPtr keyword = m_keywords->find(text);
            if (!keyword)
                throw platform::AppError(platform::err::InvalidCall);
            keyword->setOptimized(m_grid->isChecked(row, position));
            m_keywords->save();
        } else if (position == columnPosition(KeywordColumn)) {
            renameKeyword(row, position);
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_grdBidsManage_AfterEdit error: "), e);
    }
}

void KeywordWindow::renameKeyword(int row, int position)
{
    const QString oldText = m_editKeyword;
    const QString newText = m_grid->text(row, position);
    const KeywordList::KeywordPtr keyword = m_keywords->find(oldText);
    const auto refuse = [&] { m_grid->setText(row, position, oldText); };
    if (!keyword) {
        refuse();
        throw platform::AppError(platform::err::InvalidCall);
    }
    if (newText == oldText)
        return;
    // A running lookup writes under the old text and would bring it back as a second
    // keyword; an extra-hit row is named after its keyword; two keywords must not share
    // a text; an empty or ";" text would break the keyword files.
    if (m_inSearch != 0 || keyword->isExtraHit() || !KeywordList::isValidKeyword(newText) ||
        (fold(newText) != fold(oldText) && m_keywords->contains(newText))) {
        refuse();
        return;
    }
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
    // The results go with the keyword, so a reload finds them under the new name.
    saveKeywordFiles();
    if (!extraHits.isEmpty()) {
        const QList<int> selected = m_grid->selectedRowNumbers();
        populateKeywords();
        m_grid->selectRows(selected);
    }
}

void KeywordWindow::onSelectionChanged()
{
    try {
        const int row = m_grid->firstSelectedRow();
        if (row < 1)
            return;
        if (m_lastRow == 0 || m_lastRow != row || m_refilling)
            showRanking();
        m_lastRow = row;
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_grdBidsManage_AfterSelChange:  "), e);
    }
}

void KeywordWindow::onScrollTip(int row)
{
    try {
        if (row < 2 || row >= m_grid->rows())
            return;
        const QString text = m_grid->text(row, columnPosition(KeywordColumn));
        if (!text.isEmpty())
            m_grid->setScrollTipText(text.trimmed());
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_grdBidsManage_BeforeScrollTip error: "), e);
    }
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
        const int w = m_grid->width() - kGridWidthMargin;
        if (w <= 0)
            return;
        // A share never squeezes a column below its header text (nor Status and Counts below
        // a date's width). What those raises add is given back by the columns the shares made
        // wider than that (URL and Keyword above all), so the columns fit what the grid shows;
        // only a grid narrower than the headers scrolls.
        QHeaderView* header = m_grid->horizontalHeader();
        // The widest date the locale writes (two-digit day and month, longest month name).
        const int dateWidth = m_grid->fontMetrics().horizontalAdvance(
            platform::shortDate(QDate(2000, 12, 28)) + QStringLiteral("00"));
        std::array<int, ColumnCount> least{};
        std::array<int, ColumnCount> width{};
        int total = 0;
        for (int c = 0; c < ColumnCount; ++c) {
            least[size_t(c)] = header->sectionSizeHint(m_grid->logicalAt(columnPosition(Column(c))));
            if (c == StatusColumn || c == CountsColumn)
                least[size_t(c)] = std::max(least[size_t(c)], dateWidth + 16);
            const int share = roundEven(w * kWidthShares[size_t(c)] / 30.0);
            width[size_t(c)] = std::max(share, least[size_t(c)]);
            total += width[size_t(c)];
        }
        giveBackWidth(width, least, total - m_grid->viewport()->width());
        for (int c = 0; c < ColumnCount; ++c)
            m_grid->setColumnWidthAt(columnPosition(Column(c)), width[size_t(c)]);
    } catch (const std::exception& e) {
        logError(QStringLiteral("Resize_Error: "), e);
    }
}

void KeywordWindow::giveBackWidth(std::array<int, ColumnCount>& width,
                                  const std::array<int, ColumnCount>& least, int excess)
{
    // Each column gives in proportion to what it has above its least; the pixels that
    // rounding leaves go one at a time from the columns with the most room.
    int room = 0;
    for (int c = 0; c < ColumnCount; ++c)
        room += width[size_t(c)] - least[size_t(c)];
    excess = std::min(excess, room);
    if (excess <= 0)
        return;
    int taken = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        const int cut = int(qint64(width[size_t(c)] - least[size_t(c)]) * excess / room);
        width[size_t(c)] -= cut;
        taken += cut;
    }
    while (taken < excess) {
        int widest = 0;
        for (int c = 1; c < ColumnCount; ++c) {
            if (width[size_t(c)] - least[size_t(c)] > width[size_t(widest)] - least[size_t(widest)])
                widest = c;
        }
        --width[size_t(widest)];
        ++taken;
    }
}

void KeywordWindow::layoutResultColumns()
{
    // The shares divide what "#" leaves, so the three columns fit without scrolling.
    const int w = m_resultList->viewport()->width() - kNumberColumnWidth;
    m_resultList->setColumnWidth(0, kNumberColumnWidth);
    m_resultList->setColumnWidth(1, roundEven(w * 3 / 5.0));
    m_resultList->setColumnWidth(2, roundEven(w * 2 / 5.0));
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

void KeywordWindow::stopLookup()
{
    disconnectLookup();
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
        m_reports->excelReport(*this);
}

// --- lookups ---------------------------------------------------------------------------

bool KeywordWindow::isDuplicateKeyword(QString& text)
{
    const qsizetype open = text.lastIndexOf(u'(');
    if (open < 0 || text.size() - open >= 5 || !text.endsWith(u')'))
        return false;
    text.truncate(open);
    return true;
}

void KeywordWindow::lookupAllKeywords()
{
    try {
        QStringList batch;
        if (m_keywords) {
            batch.reserve(m_keywords->count());
            // Rows of further matches are known by their mark; a keyword of the user's own
            // that reads "iphone (3)" is looked up.
            for (const KeywordList::KeywordPtr& keyword : m_keywords->keywords()) {
                if (!keyword->isExtraHit())
                    batch.append(keyword->text());
            }
        }
        if (batch.isEmpty()) {
            Q_EMIT completed();
            return;
        }
        m_lookupMode = 2;
        startup::newLookupFlag = true;
        m_lookupKeyword = batch.first();
        createRanking(batch);
    } catch (const std::exception& e) {
        Q_EMIT completed();
        logError(QStringLiteral("frmAutoBid_LookupALLKeyword error:  "), e);
    }
}

void KeywordWindow::lookupSelectedKeywords()
{
    try {
        if (m_grid->rows() <= 1) {
            platform::showMessage(
                QStringLiteral("There is no keyword in the Keyword list. Please clicking the 'Load Keyword' "
                               "button on the Toolbar to retrieve keywords from your search engine account."),
                platform::mb::Exclamation, QStringLiteral("Look Up"));
            return;
        }
        const QList<int> selected = m_grid->selectedRowNumbers();
        if (selected.isEmpty()) {
            platform::showMessage(
                QStringLiteral(
                    "Please select(or highlight) the keywords you want to look up in the keyword list"),
                platform::mb::Information, QStringLiteral("Keyword Look Up"));
            return;
        }
        if (!m_project || !m_project->addresses() || m_project->addresses()->isEmpty()) {
            platform::showMessage(QStringLiteral("Please specify a web site URL for your account."),
                                  platform::mb::Information, QStringLiteral("Keyword Look Up"));
            return;
        }
        QStringList batch;
        for (int row : selected) {
            const QString text = m_grid->text(row, columnPosition(KeywordColumn));
            const KeywordList::KeywordPtr keyword = m_keywords ? m_keywords->find(text) : nullptr;
            if (keyword && keyword->isExtraHit())
                continue;
            if (m_grid->isChecked(row, columnPosition(ShowColumn)))
                batch.append(text);
        }
        if (batch.isEmpty())
            return;
        m_lookupKeyword = batch.first();
        m_lookupMode = 1;
        createRanking(batch);
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_LookUpSelectedKeyword error: "), e);
    }
}

void KeywordWindow::createRanking(const QStringList& batch)
{
    if (batch.isEmpty() || m_inSearch != 0) {
        Q_EMIT completed();
        return;
    }
    try {
        if (m_host && !m_unattended) {
            m_host->setProgressRange(0, int(batch.size()) + 1);
            m_host->setProgressVisible(true);
        }
        releaseRun();
        if (!m_project || !m_keywords)
            throw platform::AppError(platform::err::ObjectNotSet);
        m_run = new LookupRun(this);
        connect(m_run, &LookupRun::progress, this, &KeywordWindow::onRunProgress);
        connect(m_run, &LookupRun::completed, this, &KeywordWindow::onRunCompleted);
        connect(m_run, &LookupRun::cancelled, this, &KeywordWindow::onRunCancelled);
        takeSnapshot(batch);
        m_run->setKeywordList(m_keywords);
        m_run->setEngineTable(m_engines);
        m_run->setProject(*m_project);
        m_run->prepare(batch);
        connectRun();
    } catch (const std::exception& e) {
        ErrorLog::write(QStringLiteral("CreateRanking_Error: ") + describe(e) + QStringLiteral("\r\n"));
        if (m_lookupMode == 2)
            Q_EMIT completed();
    }
}

void KeywordWindow::connectRun()
{
    try {
        if (m_run && m_inSearch == 0) {
            m_inSearch = 1;
            const QPointer<KeywordWindow> alive(this);
            m_run->start();
            if (!alive || !m_loaded)
                return;
            updateUi();
        } else {
            ErrorLog::write(QStringLiteral("connect_Error: m_oRanking is not setted or m_bInsearch is true"));
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("connect_Error: "), e);
    }
}

void KeywordWindow::releaseRun()
{
    if (!m_run)
        return;
    LookupRun* run = m_run;
    m_run = nullptr;
    disconnect(run, nullptr, this, nullptr);
    run->releasePool();
    // The run may be inside one of its own events; it goes once that has returned, also
    // when the window itself goes meanwhile.
    run->setParent(nullptr);
    run->deleteLater();
}

void KeywordWindow::takeSnapshot(const QStringList& batch)
{
    m_snapshot.clear();
    m_snapshotOrder = m_keywords->keywords();
    QHash<QString, qsizetype> wanted;
    wanted.reserve(batch.size());
    for (const QString& text : batch) {
        const KeywordList::KeywordPtr keyword = m_keywords->find(text);
        if (!keyword || wanted.contains(fold(text)))
            continue;
        wanted.insert(fold(text), m_snapshot.size());
        m_snapshot.append(Snapshot{keyword, *keyword, {}});
    }
    for (const KeywordList::KeywordPtr& keyword : m_keywords->keywords()) {
        if (!keyword->isExtraHit())
            continue;
        const auto it = wanted.constFind(fold(keyword->extraHitOf()));
        if (it != wanted.constEnd())
            m_snapshot[*it].extraHits.append({keyword, *keyword});
    }
}

// A stopped keyword goes back to what it showed before the lookup; only finished keywords
// keep their new results. Otherwise a keyword stopped after its first page would show, and
// later save, "not found" under its old date.
void KeywordWindow::restoreUnfinished()
{
    if (!m_keywords || m_snapshot.isEmpty())
        return;
    QSet<QString> finished;
    if (m_run) {
        for (const QString& text : m_run->finishedKeywords())
            finished.insert(fold(text));
    }
    QHash<QString, const Snapshot*> restore;
    for (const Snapshot& s : m_snapshot) {
        const QString key = fold(s.values.text());
        if (!finished.contains(key) && m_keywords->find(s.values.text()) == s.keyword)
            restore.insert(key, &s);
    }
    if (restore.isEmpty())
        return;
    QStringList dropped;
    for (const KeywordList::KeywordPtr& keyword : m_keywords->keywords()) {
        if (keyword->isExtraHit() && restore.contains(fold(keyword->extraHitOf())))
            dropped.append(keyword->text());
    }
    for (const QString& text : dropped)
        m_keywords->remove(text);
    QHash<const Keyword*, const Keyword*> restoredHits;
    for (const Snapshot* s : std::as_const(restore)) {
        Keyword& k = *s->keyword;
        const Keyword& v = s->values;
        k.setResultCount(v.resultCount());
        k.setStatus(v.status());
        k.setPosition(v.position());
        k.setUrl(v.url());
        k.setPage(v.page());
        k.setLastPosition(v.lastPosition());
        k.setChange(v.change());
        for (const auto& [was, values] : s->extraHits)
            restoredHits.insert(was.get(), &values);
    }
    // The further-match rows go back to the places they had: each before the row that
    // followed it then and is still listed.
    KeywordList::KeywordPtr next;
    for (auto it = m_snapshotOrder.crbegin(); it != m_snapshotOrder.crend(); ++it) {
        const KeywordList::KeywordPtr& was = *it;
        const Keyword* values = restoredHits.value(was.get());
        if (!values) {
            if (m_keywords->find(was->text()) == was)
                next = was;
            continue;
        }
        auto hit = std::make_shared<Keyword>(*values);
        const int before = next ? int(m_keywords->keywords().indexOf(next)) + 1 : -1;
        if (m_keywords->addKeyword(hit, before))
            next = hit;
    }
}

void KeywordWindow::onRunProgress()
{
    Q_EMIT lookupProgressed();
    if (m_unattended || !m_host)
        return;
    if (m_host->progressValue() < m_host->progressMaximum()) {
        m_host->setStatusText(
            kDescription,
            QStringLiteral("Please wait while retrieving search results from the internet ..."));
        m_host->setProgressValue(m_host->progressValue() + 1);
    }
}

void KeywordWindow::onRunCompleted()
{
    try {
        // The run stays online until its files are written: no other lookup, reload or stop
        // comes in between, and whoever waits on completed finds the files in place. The
        // results file is written first, then the report that reads them.
        m_snapshot.clear();
        m_snapshotOrder.clear();
        m_endFailures.clear();
        m_finishing = true;
        const int serial = ++m_runSerial;
        QString resultsFile;
        const QFuture<QString> saved =
            m_keywords ? m_keywords->queueResultsSave(&resultsFile) : QFuture<QString>();
        populateKeywords();
        const QPointer<KeywordWindow> alive(this);
        const auto report = [alive, serial] {
            if (alive)
                alive->reportRun(serial);
        };
        if (!saved.isValid()) {
            report();
            return;
        }
        auto* watcher = new QFutureWatcher<QString>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, report, resultsFile] {
            watcher->deleteLater();
            const QString error = watcher->result();
            if (!error.isEmpty())
                m_endFailures.append({resultsFile, error});
            // What follows may close or delete the window: not from inside its own watcher.
            QMetaObject::invokeMethod(QCoreApplication::instance(), report, Qt::QueuedConnection);
        });
        watcher->setFuture(saved);
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmMain_LookUpComplete: "), e);
        finishRun(m_runSerial);
    }
}

void KeywordWindow::reportRun(int serial)
{
    if (!m_loaded || !m_finishing || serial != m_runSerial)
        return;
    const QPointer<KeywordWindow> alive(this);
    const auto done = [alive, serial](const QList<platform::FileFailure>& failed) {
        if (!alive)
            return;
        alive->m_endFailures += failed;
        alive->finishRun(serial);
    };
    if (m_reports)
        m_reports->createHtmlReportAfterLookup(*this, done);
    else
        done({});
}

void KeywordWindow::finishRun(int serial)
{
    if (!m_loaded || !m_finishing || serial != m_runSerial)
        return;
    const QPointer<KeywordWindow> alive(this);
    try {
        m_finishing = false;
        m_inSearch = 0;
        // Whatever the lookup's end could not write is told in one box.
        platform::SaveFailureScope failures;
        addRunFailures(failures);
        failures.add(m_endFailures);
        m_endFailures.clear();
        const bool filesFailed = endRunFailures(failures, false);
        if (!alive || !m_loaded)
            return;
        if (m_lookupMode == 2) {
            Q_EMIT completed();
            // The main window may unload (or delete) the window from inside the event.
            if (!alive || !m_loaded)
                return;
        }
        if (!m_unattended) {
            setStatus(kDescription,
                      filesFailed ? QStringLiteral("Look up completed, but some files could not be written")
                                  : QStringLiteral("Look up completed"));
            updateUi();
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmMain_LookUpComplete: "), e);
    }
    if (alive && m_loaded)
        runPendingReset();
}

void KeywordWindow::onRunCancelled()
{
    try {
        m_inSearch = 0;
        restoreUnfinished();
        m_snapshot.clear();
        m_snapshotOrder.clear();
        populateKeywords();
        // The box comes once the run's cancel has returned: whatever its event loop does
        // then cannot pull the window or the run away under this handler.
        platform::SaveFailureScope failures;
        addRunFailures(failures);
        endRunFailures(failures, true);
        if (!m_unattended) {
            setStatus(kDescription, QStringLiteral("stop"));
            updateUi();
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAutoBid_m_oRanking_Cancelled error: "), e);
    }
    runPendingReset();
}

void KeywordWindow::addRunFailures(platform::SaveFailureScope& failures) const
{
    // A scheduled run has nobody to answer a box; the error log names every file.
    if (!m_run || (m_run->fileFailures().isEmpty() && m_run->moreFileFailures() == 0) || m_unattended)
        return;
    failures.add(m_run->fileFailures());
    failures.addUnlisted(m_run->moreFileFailures());
    failures.setNote(QStringLiteral("The positions found are kept. Error.log names every result file "
                                    "that could not be written."));
}

bool KeywordWindow::endRunFailures(platform::SaveFailureScope& failures, bool later)
{
    failures.add(std::exchange(m_pendingFailures, {}));
    failures.addUnlisted(std::exchange(m_pendingUnlisted, 0));
    if (const QString note = std::exchange(m_pendingNote, {}); !note.isEmpty())
        failures.setNote(note);
    const bool failed = failures.hasFailures();
    if (!m_holdFailures && !later) {
        failures.finish();
        return failed;
    }
    int unlisted = 0;
    QString note;
    QList<platform::FileFailure> files = failures.take(&unlisted, &note);
    if (m_holdFailures) {
        m_pendingFailures = std::move(files);
        m_pendingUnlisted = unlisted;
        m_pendingNote = note;
    } else if (failed) {
        QTimer::singleShot(0, QCoreApplication::instance(), [files, unlisted, note] {
            platform::SaveFailureScope box;
            box.add(files);
            box.addUnlisted(unlisted);
            box.setNote(note);
            box.finish();
        });
    }
    return failed;
}

QList<platform::FileFailure> KeywordWindow::takeHeldSaveFailures(int* unlisted, QString* note)
{
    *unlisted = std::exchange(m_pendingUnlisted, 0);
    *note = std::exchange(m_pendingNote, {});
    return std::exchange(m_pendingFailures, {});
}

void KeywordWindow::tellSaveFailures(const QList<platform::FileFailure>& failures, int unlisted,
                                     const QString& note)
{
    m_pendingFailures += failures;
    m_pendingUnlisted += unlisted;
    if (!note.isEmpty())
        m_pendingNote = note;
    if (m_inSearch != 0 || m_finishing || m_holdFailures)
        return;
    platform::SaveFailureScope box;
    endRunFailures(box, false);
}

void KeywordWindow::runPendingReset()
{
    if (m_resetPending && m_inSearch == 0)
        resetForm();
}

void KeywordWindow::disconnectLookup()
{
    try {
        // A run whose files are being written has nothing left to stop.
        if (m_inSearch == 1 && m_run && !m_finishing) {
            if (m_host && !m_unattended)
                m_host->setCommandEnabled(Command::StopLookup, false);
            m_run->cancel();
        }
    } catch (const std::exception& e) {
        logError(QStringLiteral("frmAuto_Disconnect error :  "), e);
    }
}

void KeywordWindow::onStartTimer()
{
    try {
        m_startTimer->stop();
        if (m_inSearch == 0)
            lookupAllKeywords();
        else
            Q_EMIT completed();
    } catch (const std::exception& e) {
        Q_EMIT completed();
        logError(QStringLiteral("frmAutoBid_tmrScheduler timer event error:  "), e);
    }
}

// --- the main window's command states --------------------------------------------------

void KeywordWindow::updateUi()
{
    if (!m_host || m_unattended)
        return;
    try {
        const QString box = m_host->projectBoxText();
        if (m_projectName.compare(box, Qt::CaseInsensitive) != 0)
            return;
        const bool idle = m_inSearch == 0;
        const bool rows = m_grid->rows() > 1;
        const bool selected = !m_grid->selectedRowNumbers().isEmpty();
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
            {Command::LookUpSelected, idle},
            {Command::LookUpAll, idle},
            {Command::LookUpAllEngines, idle},
            {Command::StopLookup, !idle},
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
        logError(QStringLiteral("frmAutoBid_UpdateUI error: "), e);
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
