/*
 * Builds the main window's left panel by hand: a project title and box, the engine tree of markets
 * and their engines, and the tracked-address list under a title with a collapse arrow, all placed
 * by layoutControls in pixels converted from twips at the panel's resolution. The tree's user
 * actions become signals, while m_selectingQuietly lets the panel fill, clear and select the tree
 * itself without raising nodeChosen. m_shownNode remembers the node the main window shows, so
 * setShownNode can tell a real switch from a repeat and a click on that node can raise
 * shownEngineClicked.
 */
#include "mainwindow/LeftPanel.h"

#include "mainwindow/AddressMark.h"
#include "mainwindow/ProjectComboBox.h"
#include "mainwindow/SavedWindowPosition.h"
#include "platform/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

namespace {

// A size that went below 1 pixel is 0: nothing is ever given a negative size.
int guarded(double v)
{
    // Rounds to the nearest pixel first: 0.4 gives 0, 12.6 gives 13, and any negative value gives
    // 0.
    const long r = std::lround(v);
    return r < 1 ? 0 : int(r);
}

// The key a node or item was given under Qt::UserRole, such as a market's name followed by "Root";
// a null node is not dereferenced.
QString nodeKey(const QTreeWidgetItem* node)
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

bool isRightPress(const QEvent* event)
{
    // Only press, release and double-click of the right button count; the type is checked before
    // the cast, so the cast only ever meets mouse events.
    const QEvent::Type type = event->type();
    return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::RightButton;
}

} // namespace

LeftPanel::LeftPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leftPanel"));
    m_projectTitle = new QLabel(QStringLiteral(" Project"), this);
    m_projectTitle->setObjectName(QStringLiteral("projectTitle"));
    m_projectBox = new ProjectComboBox(this);
    m_projectBox->setObjectName(QStringLiteral("projectBox"));
    // The box may shrink to about four characters plus its icon, so a long project name does not
    // widen the panel.
    m_projectBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_projectBox->setMinimumContentsLength(4);
    m_engineTree = new QTreeWidget(this);
    m_engineTree->setObjectName(QStringLiteral("engineTree"));
    m_engineTree->setHeaderHidden(true);
    m_engineTree->setColumnCount(1);
    m_engineTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_engineTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_addressTitle = new QLabel(QStringLiteral("Tracking URLs"), this);
    m_addressTitle->setObjectName(QStringLiteral("addressTitle"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(font().pointSizeF());
    m_addressTitle->setFont(arial);
    m_arrow = new QToolButton(this);
    m_arrow->setObjectName(QStringLiteral("addressArrow"));
    m_arrow->setAutoRaise(true);
    m_addressList = new QTreeWidget(this);
    m_addressList->setObjectName(QStringLiteral("addressList"));
    m_addressList->setColumnCount(1);
    m_addressList->setHeaderLabels({QStringLiteral("URLS")});
    m_addressList->setRootIsDecorated(false);
    m_addressList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_addressList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_addressList->header()->setStretchLastSection(true);
    // The list starts open, so the arrow points down: a click would hide it.
    showArrowFor(false);
    connect(m_arrow, &QToolButton::clicked, this, &LeftPanel::toggleAddressList);
    connect(m_projectBox, &ProjectComboBox::doubleClicked, this, [this] {
        // A double-click on an empty box asks for no project edit.
        if (m_projectBox->count() > 0)
            Q_EMIT editProjectRequested();
    });
    connectEngineTree();
    connect(m_addressList, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The position arrives in viewport coordinates and is mapped to the screen for the menu.
        Q_EMIT addressMenuRequested(m_addressList->viewport()->mapToGlobal(pos));
    });
    connect(m_addressList, &QTreeWidget::itemDoubleClicked, this, [this] { openSelectedAddress(true); });
    // If twipsPerPixel gives 15 at this resolution, the 500 twips make 33 pixels after rounding.
    setMinimumWidth(minimumPanelWidth());
}

void LeftPanel::connectEngineTree()
{
    connect(m_engineTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // Selections made with m_selectingQuietly set, and a current item that goes to null, raise
        // nothing.
        if (!m_selectingQuietly && current)
            Q_EMIT nodeChosen(current);
    });
    connect(m_engineTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        // A click on the node already shown changes no current item, so currentItemChanged stays
        // silent; this covers that case, and only for engine nodes, since market nodes have no
        // parent.
        if (!m_selectingQuietly && node && node == m_shownNode && node->parent())
            Q_EMIT shownEngineClicked();
    });
    connect(m_engineTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu belongs to the current node, not the one under the mouse, and only an engine
        // node, one with a parent, gets it.
        const QTreeWidgetItem* node = m_engineTree->currentItem();
        if (node && node->parent())
            Q_EMIT engineMenuRequested(m_engineTree->viewport()->mapToGlobal(pos));
    });
    connect(m_engineTree, &QTreeWidget::itemDoubleClicked, this, [this] {
        // Only a node whose key holds "Child", letter case ignored, asks for a project edit on
        // double-click.
        if (nodeKey(m_engineTree->currentItem()).contains(QStringLiteral("Child"), Qt::CaseInsensitive))
            Q_EMIT editProjectRequested();
    });
    // A right click opens the menu of the selected engine node: it neither selects the node
    // under the mouse nor switches the keyword window.
    m_engineTree->viewport()->installEventFilter(this);
}

bool LeftPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Swallowing the right-button mouse events keeps the view from moving its current item; the
    // context-menu event is a different event type and still reaches the view, which raises
    // customContextMenuRequested.
    if (watched == m_engineTree->viewport() && isRightPress(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

QComboBox* LeftPanel::projectBox() const
{
    return m_projectBox;
}

int LeftPanel::pixels(double twips) const
{
    // Divides by the twips per pixel for the horizontal logical resolution and rounds to the
    // nearest pixel.
    return int(std::lround(twips / SavedWindowPosition::twipsPerPixel(logicalDpiX())));
}

int LeftPanel::minimumPanelWidth() const
{
    return pixels(500);
}

QIcon LeftPanel::icon(const QString& key)
{
    QStyle* style = QApplication::style();
    if (key == QLatin1String("Market"))
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    if (key == QLatin1String("ProjectFolder") || key == QLatin1String("ProjectFolderOpen")) {
        // The closed folder, with the open folder's 16-pixel pixmap added for the Selected mode,
        // so a selected engine node shows the open one.
        QIcon icon = style->standardIcon(QStyle::SP_DirClosedIcon);
        const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
        if (key == QLatin1String("ProjectFolderOpen"))
            return open;
        icon.addPixmap(open.pixmap(16, 16), QIcon::Selected);
        return icon;
    }
    if (key == QLatin1String("Competitor"))
        return QIcon(AddressMark::pixmap(true, 9));
    if (key == QLatin1String("Normal"))
        return QIcon(AddressMark::pixmap(false, 9));
    // Any other key gives a null icon.
    return {};
}

void LeftPanel::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    layoutControls();
}

void LeftPanel::showArrowFor(bool collapsed)
{
    m_arrow->setArrowType(collapsed ? Qt::UpArrow : Qt::DownArrow);
    m_arrow->setToolTip(collapsed ? QStringLiteral("Show the address list")
                                  : QStringLiteral("Hide the address list"));
}

void LeftPanel::toggleAddressList()
{
    // The arrow and the layout both follow the new state: up, with the title pinned to the bottom,
    // once collapsed.
    const bool collapsed = !m_collapsed;
    showArrowFor(collapsed);
    setCollapsed(collapsed);
}

QStringList LeftPanel::projectNames() const
{
    QStringList names;
    for (int i = 0; i < m_projectBox->count(); ++i)
        names.append(m_projectBox->itemText(i));
    return names;
}

// --- engine tree -----------------------------------------------------------------------------

QTreeWidgetItem* LeftPanel::showEngines(const QList<ProjectEngines::Market>& markets)
{
    // The old tree's nodes are deleted here, so the shown node and the name list start empty.
    clearEngineTree();
    for (const ProjectEngines::Market& market : markets) {
        auto* marketNode = new QTreeWidgetItem(m_engineTree, {market.name});
        // Keys tell node kinds apart: a market's name plus "Root", an engine's name plus "Engine";
        // setShownNode compares these keys.
        marketNode->setData(0, Qt::UserRole, market.name + QStringLiteral("Root"));
        marketNode->setIcon(0, icon(QStringLiteral("Market")));
        marketNode->setExpanded(true);
        for (const QString& engine : market.engines) {
            auto* engineNode = new QTreeWidgetItem(marketNode, {engine});
            engineNode->setData(0, Qt::UserRole, engine + QStringLiteral("Engine"));
            engineNode->setIcon(0, icon(QStringLiteral("ProjectFolder")));
            // Names are collected in tree order, market by market; an engine listed under two
            // markets appears twice.
            m_engineNames.append(engine);
        }
    }
    // With markets present the first market's first engine is returned, or the market itself when
    // it has no engines; with no markets, null.
    QTreeWidgetItem* first = m_engineTree->topLevelItem(0);
    if (first && first->childCount() > 0)
        first = first->child(0);
    return first;
}

void LeftPanel::clearEngineTree()
{
    // clear() drops the current item and can raise currentItemChanged; the flag keeps that from
    // counting as the user's choice.
    m_selectingQuietly = true;
    m_engineTree->clear();
    m_selectingQuietly = false;
    // The shown node was deleted by clear(), so the pointer must not outlive it.
    m_shownNode = nullptr;
    m_engineNames.clear();
}

QTreeWidgetItem* LeftPanel::engineNode(const QString& engine) const
{
    // Only engine nodes, the children of markets, are searched, by displayed text with letter case
    // respected; the first match wins.
    for (int i = 0; i < m_engineTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* market = m_engineTree->topLevelItem(i);
        for (int j = 0; j < market->childCount(); ++j) {
            if (market->child(j)->text(0) == engine)
                return market->child(j);
        }
    }
    return nullptr;
}

void LeftPanel::selectNodeQuietly(QTreeWidgetItem* node)
{
    m_selectingQuietly = true;
    m_engineTree->setCurrentItem(node);
    m_selectingQuietly = false;
}

bool LeftPanel::setShownNode(QTreeWidgetItem* node)
{
    // With no shown node any node is taken. Keys compare without letter case, so "AEngine" and
    // "aengine" count as the same node, and the tree's selection is then left as it is.
    if (m_shownNode && nodeKey(m_shownNode).compare(nodeKey(node), Qt::CaseInsensitive) == 0)
        return false;
    m_shownNode = node;
    selectNodeQuietly(node);
    return true;
}

// --- address list ----------------------------------------------------------------------------

void LeftPanel::openSelectedAddress(bool busyPointer)
{
    QTreeWidgetItem* item = m_addressList->currentItem();
    // Nothing happens with an empty list or no selected row.
    if (m_addressList->topLevelItemCount() == 0 || !item)
        return;
    if (busyPointer)
        platform::setBusyCursor(true);
    QString url = item->text(0);
    if (!url.contains(QStringLiteral("http"), Qt::CaseInsensitive))
        url.prepend(QStringLiteral("http://"));
    platform::openWebAddress(url);
    if (busyPointer)
        platform::setBusyCursor(false);
}

void LeftPanel::markSelectedAddressIn(QTreeWidget* results) const
{
    const QTreeWidgetItem* selected = m_addressList->currentItem();
    if (!selected || !results)
        return;
    // Surrounding spaces are dropped before matching against column 2 of each result row.
    const QString address = selected->text(0).trimmed();
    // No yield per row: a keyword window retargeted meanwhile would empty the list under
    // the walk.
    for (int i = 0; i < results->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = results->topLevelItem(i);
        const QString url = row->text(2);
        if (url.trimmed().contains(address, Qt::CaseInsensitive) ||
            address.contains(url, Qt::CaseInsensitive))
            row->setSelected(true);
    }
    results->viewport()->update();
}

void LeftPanel::clearItems()
{
    m_addressList->clear();
}

void LeftPanel::addItem(const QString& key, const QString& text, const QString& iconKey)
{
    // Each item keeps its key under Qt::UserRole; an unknown icon key leaves it without an icon.
    auto* item = new QTreeWidgetItem(m_addressList, {text});
    item->setData(0, Qt::UserRole, key);
    item->setIcon(0, icon(iconKey));
}

void LeftPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The controls are placed by hand, with no layout manager, so every resize places them again.
    layoutControls();
}

void LeftPanel::layoutControls()
{
    const int w = width();
    // The usable height leaves a 60-twip margin at the bottom and never goes below zero.
    const int usable = std::max(0, height() - pixels(60));
    const int titleHeight = m_projectTitle->sizeHint().height();
    const int comboHeight = m_projectBox->sizeHint().height();
    const int arrowSize = m_arrow->sizeHint().height();
    // The address title row is as tall as the taller of its label and the arrow.
    const int addressTitleHeight = std::max(m_addressTitle->sizeHint().height(), arrowSize);

    // All controls leave a 25-twip margin on the right; the arrow sits just left of it, and the
    // address title ends 20 twips before the arrow.
    const int titleWidth = guarded(w - pixels(25));
    m_projectTitle->setGeometry(0, 0, titleWidth, titleHeight);
    const int arrowLeft = guarded(w - arrowSize - pixels(25));
    const int addressTitleWidth = guarded(arrowLeft - pixels(20));
    // Open, the title starts at 2.2/3 of the usable height: 596 usable pixels give lround(437.07)
    // = 437. Collapsed, it sits at the bottom: 596 less a 20-pixel title row gives 576.
    const int addressTop =
        m_collapsed ? std::max(0, usable - addressTitleHeight) : int(std::lround(usable * 2.2 / 3.0));
    m_addressTitle->setGeometry(0, addressTop, addressTitleWidth, addressTitleHeight);
    m_arrow->setGeometry(arrowLeft, addressTop, arrowSize, arrowSize);

    m_projectBox->setGeometry(0, titleHeight, titleWidth, comboHeight);
    const int treeTop = titleHeight + comboHeight + pixels(50);
    // The tree fills from 50 twips below the box to 40 twips above the address title, and gets
    // height 0 when the title rises above that.
    m_engineTree->setGeometry(0, treeTop, titleWidth, guarded(addressTop - pixels(40) - treeTop));

    const int listTop = addressTop + addressTitleHeight + pixels(20);
    // Collapsed, listTop lies beyond the usable height, so the list gets height 0.
    m_addressList->setGeometry(0, listTop, titleWidth, std::max(0, usable - listTop));
}
