#pragma once

#include <QString>

// Text and number rules that the stored files and texts rely on.
// Positions are 1-based; 0 means "not found".
namespace vb {

// Position of find in s at or after start; empty find gives start (when start <= len + 1).
int InStr(int start, const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive);
inline int InStr(const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return InStr(1, s, find, cs);
}
// Last position of find in s, 0 when absent.
int InStrRev(const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive);

QString Left(const QString& s, int n);
QString Right(const QString& s, int n);
// Mid(s, start) and Mid(s, start, length) with 1-based start.
QString Mid(const QString& s, int start, int length = -1);

// The leading number of s: blanks, tabs and line feeds are skipped anywhere, a sign,
// digits, one "." and an exponent; anything else ends the number. "" gives 0.
double Val(const QString& s);

// True when s reads as a number in the user's locale (or plain C) format, blanks around,
// a sign, a decimal part and an exponent allowed. "" is not numeric.
bool IsNumeric(const QString& s);

// "True"/"False" in any letter case, or a number (non-zero is True). Throws
// platform::VbError 13 (Type mismatch) for anything else.
bool CBool(const QString& s);
// Numbers from text with rounding halves to even; throw 13 for non-numbers and
// 6 (Overflow) outside the type's range.
int CInt(const QString& s);
int CInt(double d);
qint32 CLng(const QString& s);
qint32 CLng(double d);
double CDbl(const QString& s);

// Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double d);

// "True" / "False", as Booleans are written as text.
QString BoolText(bool b);

} // namespace vb
