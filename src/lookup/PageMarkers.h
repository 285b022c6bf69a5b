#pragma once

#include "lookup/FoldedText.h"
#include "lookup/MarkerFinder.h"

#include <QString>
#include <QStringView>

// The marker cuts that take result pages apart. Every search ignores letter case.
namespace PageMarkers {

// The longest texts taken from a result page, so that no one field of a hostile page costs
// more than a bounded amount of time and memory or swells the result files. A title or
// address is cut to its length. A count is read only when the text between its markers is
// no longer than MaxCountStretch; a longer one is no count.
constexpr qsizetype MaxTitleLength = 1000;
constexpr qsizetype MaxAddressLength = 4096;
constexpr qsizetype MaxCountStretch = 1000;
// A title or address is read from at most this many times its length of page text: tags and
// blanks that the cleaning removes count too.
constexpr qsizetype FieldStretchFactor = 64;

// Cuts one piece out of text and moves text past it (see the .cpp for the exact rules).
QString cutSection(QString& text, const QString& s, const QString& e);
// The text between b and e, as plain text without quotes and "&nbsp;"; "" when b is empty.
QString field(const QString& text, const QString& b, const QString& e);
// The engine's result count text between b and e (only what follows "of").
QString resultCount(const QString& text, const QString& b, const QString& e);

// The same cuts over a page whose letter case was folded once. section is a span of
// page; s and e find their folded markers in page.folded().
TextSpan cutSection(const FoldedText& page, TextSpan& section, MarkerFinder& s, MarkerFinder& e);
// text and folded are the same piece in both forms; b and e are folded markers. The result
// holds at most maxLength characters (read from at most FieldStretchFactor times as many);
// a negative maxLength sets no bound.
QString field(QStringView text, QStringView folded, QStringView b, QStringView e, qsizetype maxLength = -1);
QString resultCount(QStringView text, QStringView folded, QStringView b, QStringView e);
// The same over a whole page; folds only as far as the markers are searched.
QString resultCount(const FoldedText& page, QStringView b, QStringView e);

} // namespace PageMarkers
