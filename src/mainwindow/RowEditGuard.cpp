/*
 * Reverts in-place edits of a tree's rows that the rule refuses, keeping each row's last accepted
 * text in a custom data role of column 0.
 */
#include "mainwindow/RowEditGuard.h"

#include <QTreeWidget>

namespace {

constexpr int kAcceptedTextRole = Qt::UserRole + 1;

} // namespace

RowEditGuard::RowEditGuard(QTreeWidget* list, Rule accepts) : QObject(list), m_accepts(std::move(accepts))
{
    connect(list, &QTreeWidget::itemChanged, this, &RowEditGuard::onItemChanged);
}

QString RowEditGuard::acceptedText(const QTreeWidgetItem* row)
{
    return row->data(0, kAcceptedTextRole).toString();
}

void RowEditGuard::setAcceptedText(QTreeWidgetItem* row, const QString& text)
{
    row->setData(0, kAcceptedTextRole, text);
}

void RowEditGuard::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_reverting || column != 0)
        return;
    const QString accepted = acceptedText(item);
    const QString text = item->text(0);
    if (text == accepted)
        return;
    // setAcceptedText and setText below both emit itemChanged again; the flag makes those nested
    // calls return at once.
    m_reverting = true;
    if (m_accepts(text, item))
        setAcceptedText(item, text);
    else
        item->setText(0, accepted);
    m_reverting = false;
}
