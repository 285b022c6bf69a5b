#pragma once

#include <QString>
#include <QStringView>

// The text rules that stored files and texts rely on: positions are 1-based and 0 means
// "not found", as the files' own formats count.
namespace TextRules {

// Position of find in s at or after start; empty find gives start (when start <= len + 1).
int position(int start, const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive);
inline int position(const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return position(1, s, find, cs);
}

// s without the blanks (U+0020) at either end; tabs, line breaks and other spaces stay, as
// the stored values and page texts are trimmed of blanks alone.
QString trimBlanks(const QString& s);

// text folded for comparing without regard to letter case: text itself when folding changes
// nothing (plain ASCII without capitals, the common case in keyword lists), else its folded
// form, kept in buffer.
QStringView foldedView(QStringView text, QString& buffer);

// Whether text holds a control character other than the tab: NUL and the other C0 codes, DEL
// or a C1 code. The program writes none into its text files (it refuses or blanks them), so
// one read from such a file is damage.
bool hasControlCharacter(QStringView text);
// Whether text holds NUL or another C0 control code but the tab: bytes that no text file of
// the program holds in any code page, so a line read with one is damage. The C1 codes are
// not among them: a legacy code page's letters read through the Windows-1252 fallback as
// those (0x8F in Windows-1250 or -1251).
bool hasC0Control(QStringView text);
// text without the DOS end-of-file mark (0x1A) that older editors put at a file's end.
QStringView withoutEndOfFileMark(QStringView text);

} // namespace TextRules
