#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The program's file filters, pairs of a description and its patterns joined by "|"
// ("Text files (*.txt)|*.txt|All Files (*.*)|*.*", patterns split by ";"), as the name
// filters of Qt's file dialog, one per pair and in the same order. The pattern part decides
// what a filter matches; a description that ends with its own list of patterns shows the
// pattern part in its place, so that every pattern is shown once and as it is matched.
QStringList nameFilters(const QString& filter);

} // namespace platform
