#pragma once

#include "foundation/KeywordList.h"

#include <QList>
#include <QString>
#include <QStringList>

// How typed and imported texts become keywords of a list.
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
// An import file's text split for separator: per line for oneKeywordPerLine() (letter case
// ignored); otherwise line breaks and tabs become blanks first, then the text is split at
// separator, with the same trimming and dropping as splitLines.
QStringList splitText(const QString& text, const QString& separator);
// The file read and split as splitText splits its whole text (KeywordFileReader); nothing
// for a missing file, and the "Open File" message for one that cannot be read.
QStringList readFile(const QString& fileName, const QString& separator);

// Adds each text to list at its end, in order. Every text goes through KeywordList::append,
// so a blank text, one that the keyword files cannot hold, or one already in the list is
// skipped without a word while the others still go in. The added keywords, in order.
QList<KeywordList::KeywordPtr> addTexts(KeywordList& list, const QStringList& texts);

} // namespace KeywordImport
