/*
 * Shows a project's tracked addresses as editable one-column rows, each holding its text and an
 * icon key in column 0. Rows come in through addItem, which refuses a key already present.
 * In-place edits pass through a RowEditGuard that asks acceptsText. addresses() reads the rows
 * back, in order, into the project's list.
 */
#include "mainwindow/AddressListWidget.h"

#include "mainwindow/AddressMark.h"
#include "mainwindow/RowEditGuard.h"
#include "platform/AppError.h"

#include <QHeaderView>

namespace {

// The row's icon key is kept under this role in column 0; iconKey and setIconKey read and write
// it.
constexpr int kIconKeyRole = Qt::UserRole + 2;

// Both icons are made once, on the first call, as 11-pixel dots. Any key other than "Competitor",
// the empty one included, gets the normal mark.
const QIcon& iconFor(const QString& key)
{
    static const QIcon normal(AddressMark::pixmap(false, 11));
    static const QIcon competitor(AddressMark::pixmap(true, 11));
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
    // The guard gets acceptsText as its check, with the row being edited passed as the one to
    // skip, so a row may keep its own text.
    new RowEditGuard(
        this, [this](const QString& text, const QTreeWidgetItem* row) { return acceptsText(text, row); });
}

void AddressListWidget::clearItems()
{
    clear();
}

void AddressListWidget::addItem(const QString& key, const QString& text, const QString& icon)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // Compares against each row's accepted text, not the text shown, ignoring case: adding
        // "Example.com" after "example.com" throws.
        if (RowEditGuard::acceptedText(topLevelItem(i)).compare(key, Qt::CaseInsensitive) == 0)
            throw platform::AppError(platform::err::DuplicateKey);
    }
    auto* item = new QTreeWidgetItem;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setText(0, text);
    RowEditGuard::setAcceptedText(item, text);
    setIconKey(item, icon);
    // Signals stay quiet while the row goes in, so filling the list raises no item signals.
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
    // Example: "  " is blank once trimmed, "a|b" holds the separator and "a\tb" a control
    // character, so all three fail.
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
