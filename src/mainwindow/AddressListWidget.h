#pragma once

#include "foundation/AddressListView.h"
#include "foundation/Project.h"

#include <QTreeWidget>

// A project's tracked addresses as a one-column list ("URLs") whose rows carry the icon
// "Normal" (own address) or "Competitor". Several rows can be selected; a selected row's
// text can be edited in place (click on it again, or F2).
class AddressListWidget : public QTreeWidget, public AddressListView
{
    Q_OBJECT

public:
    static inline const QString NormalIcon = QStringLiteral("Normal");
    static inline const QString CompetitorIcon = QStringLiteral("Competitor");

    explicit AddressListWidget(QWidget* parent = nullptr);

    void clearItems() override;
    // Throws platform::AppError 457 when a row with this key (letter case ignored) exists.
    void addItem(const QString& key, const QString& text, const QString& icon) override;

    static QString iconKey(const QTreeWidgetItem* item);
    static void setIconKey(QTreeWidgetItem* item, const QString& key);
    // The rows in order: text as address, competitor when the icon is "Competitor".
    Project::AddressList addresses() const;

    // Whether text may stand as an address beside the other rows: not blank, no "|" (it
    // separates the competitor mark in the project file), no control character, and no
    // other row with the same text without regard to letter case.
    bool acceptsText(const QString& text, const QTreeWidgetItem* except = nullptr) const;
    // The first three of those rules, for any list of addresses.
    static bool isUsableAddress(const QString& text);
};
