#pragma once

#include "foundation/TrackedAddress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Which of a project's tracked addresses a result item is. Letter case is ignored; a tracked
// address without text matches nothing.
class ResultMatcher
{
public:
    ResultMatcher() = default;
    explicit ResultMatcher(const QList<TrackedAddress>& tracked);

    // One text per tracked address that the item matches, in the project's order: the item's
    // address when it and the tracked address hold one another, else the tracked address when
    // the item's text holds it. address is not empty; foldedItem is the item's folded text.
    QStringList matches(const QString& address, QStringView foldedItem) const;

private:
    QStringList m_tracked;
    QStringList m_trackedFolded;
};
