#pragma once

#include "lookup/FoldedText.h"
#include "lookup/MarkerFinder.h"

#include <QString>
#include <QStringView>

// The marker cuts that take result pages apart. Every search ignores letter case.
namespace PageMarkers {

// Cuts one piece out of text and moves text past it (see the .cpp for the exact rules).
QString cutSection(QString& text, const QString& s, const QString& e);
// The text between b and e, as plain text without quotes and "&nbsp;"; "" when b is empty.
QString element(const QString& text, const QString& b, const QString& e);
// The engine's result count text between b and e (only what follows "of").
QString matchCount(const QString& text, const QString& b, const QString& e);

// The same cuts over a page whose letter case was folded once. section is a span of
// page; s and e find their folded markers in page.folded().
TextSpan cutSection(const FoldedText& page, TextSpan& section, MarkerFinder& s, MarkerFinder& e);
// text and folded are the same piece in both forms; b and e are folded markers.
QString element(QStringView text, QStringView folded, QStringView b, QStringView e);
QString matchCount(QStringView text, QStringView folded, QStringView b, QStringView e);
// The same over a whole page; folds only as far as the markers are searched.
QString matchCount(const FoldedText& page, QStringView b, QStringView e);

} // namespace PageMarkers
