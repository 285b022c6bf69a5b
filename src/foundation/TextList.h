#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Lists of texts as the program keeps them in list files and splits them from typed text:
// items trimmed, no empty item, and each text once without regard to letter case.
namespace TextList {

// text split at every delimiter (letter case ignored); each part trimmed; parts that are
// empty once trimmed, and repeats of an earlier part (letter case ignored), left out.
QStringList splitUnique(const QString& text, const QString& delimiter);
// Whether an item, trimmed, equals item without regard to letter case.
bool containsTrimmed(const QStringList& list, const QString& item);
// The file's non-empty lines, trimmed, first occurrence kept; nullopt for an empty or
// missing file.
std::optional<QStringList> loadFile(const QString& fileName);

} // namespace TextList
