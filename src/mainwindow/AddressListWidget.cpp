#include "mainwindow/AddressListWidget.h"

#include "platform/AppError.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>

namespace {

// The text a row had when it was last accepted; an in-place edit that cannot stand goes
// back to it.
constexpr int kAcceptedTextRole = Qt::UserRole + 1;
constexpr int kIconKeyRole = Qt::UserRole + 2;

QIcon makeIcon(const QColor& fill)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(fill.darker(140));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

const QIcon& iconFor(const QString& key)
{
    // The colours the result list and the main window use: red for your own, green for a competitor's.
    static const QIcon normal = makeIcon(QColor(255, 0, 0));
    static const QIcon competitor = makeIcon(QColor(0, 128, 0));
    return key == AddressListWidget::CompetitorIcon ? competitor : normal;
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

AddressListWidget::AddressListWidget(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("URLs")});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click toggles the competitor mark; editing starts on a click on a selected
    // row or with F2.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemChanged, this, &AddressListWidget::onItemChanged);
}

void AddressListWidget::clearItems()
{
    clear();
}

void AddressListWidget::addItem(const QString& key, const QString& text, const QString& icon)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->data(0, kAcceptedTextRole).toString().compare(key, Qt::CaseInsensitive) == 0)
            throw platform::AppError(platform::err::DuplicateKey);
    }
    auto* item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(0, text);
    item->setData(0, kAcceptedTextRole, text);
    setIconKey(item, icon);
    QSignalBlocker block(this);
    addTopLevelItem(item);
}

QString AddressListWidget::iconKey(const QTreeWidgetItem* item)
{
    return item->data(0, kIconKeyRole).toString();
}

void AddressListWidget::setIconKey(QTreeWidgetItem* item, const QString& key)
{
    item->setData(0, kIconKeyRole, key);
    item->setIcon(0, iconFor(key));
}

Project::AddressList AddressListWidget::addresses() const
{
    Project::AddressList list;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        TrackedAddress address;
        address.setUrl(topLevelItem(i)->text(0));
        address.setCompetitor(iconKey(topLevelItem(i)) == CompetitorIcon);
        list.append(address);
    }
    return list;
}

bool AddressListWidget::isUsableAddress(const QString& text)
{
    return !text.trimmed().isEmpty() && !text.contains(u'|') && !hasControlCharacter(text);
}

bool AddressListWidget::acceptsText(const QString& text, const QTreeWidgetItem* except) const
{
    if (!isUsableAddress(text))
        return false;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* other = topLevelItem(i);
        if (other != except && other->text(0).compare(text, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

void AddressListWidget::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_reverting || column != 0)
        return;
    const QString accepted = item->data(0, kAcceptedTextRole).toString();
    const QString text = item->text(0);
    if (text == accepted)
        return;
    m_reverting = true;
    if (acceptsText(text, item))
        item->setData(0, kAcceptedTextRole, text);
    else
        item->setText(0, accepted);
    m_reverting = false;
}
