#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// Keeps an in-place edit of a list's row only when a rule accepts the new text; a row whose
// text the rule refuses gets back the text it was last accepted with. Rows are given that
// text with setAcceptedText() before they are added.
class RowEditGuard : public QObject
{
    Q_OBJECT

public:
    using Rule = std::function<bool(const QString& text, const QTreeWidgetItem* row)>;

    RowEditGuard(QTreeWidget* list, Rule accepts);

    static QString acceptedText(const QTreeWidgetItem* row);
    static void setAcceptedText(QTreeWidgetItem* row, const QString& text);

private:
    void onItemChanged(QTreeWidgetItem* item, int column);
    Rule m_accepts;
    bool m_reverting = false;
};
