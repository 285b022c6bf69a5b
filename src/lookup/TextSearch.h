#pragma once

#include <QStringView>

// Exact search of code units, the hot loop of page parsing: candidates are picked by the
// needle's first and last code unit, many positions per vector instruction.
namespace TextSearch {

// The first position at or after from where needle starts in haystack, or -1. An empty
// needle is found at from (when from <= haystack's size).
qsizetype indexOf(QStringView haystack, QStringView needle, qsizetype from = 0);
inline bool contains(QStringView haystack, QStringView needle)
{
    return indexOf(haystack, needle) >= 0;
}

} // namespace TextSearch
