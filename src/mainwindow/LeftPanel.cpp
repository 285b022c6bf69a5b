#include "mainwindow/LeftPanel.h"

#include "mainwindow/AddressMark.h"
#include "mainwindow/ProjectComboBox.h"
#include "mainwindow/SavedWindowPosition.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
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
    const long r = std::lround(v);
    return r < 1 ? 0 : int(r);
}

} // namespace

LeftPanel::LeftPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picLeft"));
    m_projectTitle = new QLabel(QStringLiteral(" Project"), this);
    m_projectTitle->setObjectName(QStringLiteral("lblProjectTitle"));
    m_projectBox = new ProjectComboBox(this);
    m_projectBox->setObjectName(QStringLiteral("cboAccount"));
    m_projectBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_projectBox->setMinimumContentsLength(4);
    m_engineTree = new QTreeWidget(this);
    m_engineTree->setObjectName(QStringLiteral("tvwAccount"));
    m_engineTree->setHeaderHidden(true);
    m_engineTree->setColumnCount(1);
    m_engineTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_engineTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_addressTitle = new QLabel(QStringLiteral("Tracking URLs"), this);
    m_addressTitle->setObjectName(QStringLiteral("lblURLs"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(font().pointSizeF());
    m_addressTitle->setFont(arial);
    m_arrow = new QToolButton(this);
    m_arrow->setObjectName(QStringLiteral("cmdArrow"));
    m_arrow->setAutoRaise(true);
    m_addressList = new QTreeWidget(this);
    m_addressList->setObjectName(QStringLiteral("lvwURLs"));
    m_addressList->setColumnCount(1);
    m_addressList->setHeaderLabels({QStringLiteral("URLS")});
    m_addressList->setRootIsDecorated(false);
    m_addressList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_addressList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_addressList->header()->setStretchLastSection(true);
    showArrowFor(false);
    connect(m_arrow, &QToolButton::clicked, this, &LeftPanel::arrowClicked);
    connect(m_projectBox, &ProjectComboBox::doubleClicked, this, &LeftPanel::projectBoxDoubleClicked);
    setMinimumWidth(minimumPanelWidth());
}

QComboBox* LeftPanel::projectBox() const
{
    return m_projectBox;
}

int LeftPanel::pixels(double twips) const
{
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

void LeftPanel::clearItems()
{
    m_addressList->clear();
}

void LeftPanel::addItem(const QString& key, const QString& text, const QString& iconKey)
{
    auto* item = new QTreeWidgetItem(m_addressList, {text});
    item->setData(0, Qt::UserRole, key);
    item->setIcon(0, icon(iconKey));
}

void LeftPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void LeftPanel::layoutControls()
{
    const int w = width();
    const int usable = std::max(0, height() - pixels(60));
    const int titleHeight = m_projectTitle->sizeHint().height();
    const int comboHeight = m_projectBox->sizeHint().height();
    const int arrowSize = m_arrow->sizeHint().height();
    const int addressTitleHeight = std::max(m_addressTitle->sizeHint().height(), arrowSize);

    const int titleWidth = guarded(w - pixels(25));
    m_projectTitle->setGeometry(0, 0, titleWidth, titleHeight);
    const int arrowLeft = guarded(w - arrowSize - pixels(25));
    const int addressTitleWidth = guarded(arrowLeft - pixels(20));
    const int addressTop =
        m_collapsed ? std::max(0, usable - addressTitleHeight) : int(std::lround(usable * 2.2 / 3.0));
    m_addressTitle->setGeometry(0, addressTop, addressTitleWidth, addressTitleHeight);
    m_arrow->setGeometry(arrowLeft, addressTop, arrowSize, arrowSize);

    m_projectBox->setGeometry(0, titleHeight, titleWidth, comboHeight);
    const int treeTop = titleHeight + comboHeight + pixels(50);
    m_engineTree->setGeometry(0, treeTop, titleWidth, guarded(addressTop - pixels(40) - treeTop));

    const int listTop = addressTop + addressTitleHeight + pixels(20);
    m_addressList->setGeometry(0, listTop, titleWidth, std::max(0, usable - listTop));
}
