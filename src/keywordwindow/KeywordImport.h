#pragma once

#include <QString>
#include <QStringList>

// The rules of typed and imported keyword texts: the import's separator entries and file
// filter, and typed lines split into keyword texts. A file is read by KeywordFileReader.
namespace KeywordImport {

// The separator entry that takes every line of the file as one keyword.
QString oneKeywordPerLine();
// Whether separator asks for one keyword per line (letter case ignored).
bool isPerLine(const QString& separator);
// The separator entries offered for an import, in order; the first is the default.
QStringList separators();
// The file filter of the import and export dialogs.
QString fileFilter();

// text split at CR LF, LF or CR alike: each line trimmed; empty lines and lines that repeat
// an earlier one (letter case ignored) left out.
QStringList splitLines(const QString& text);

} // namespace KeywordImport
