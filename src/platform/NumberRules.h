#pragma once

#include <QString>
#include <optional>

class QLocale;

// The number rules that stored files and texts rely on: leading numbers, Boolean texts,
// 16-bit and 32-bit ranges, and rounding halves to even.
namespace NumberRules {

// The leading number of s: blanks, tabs and line feeds are skipped anywhere, a sign,
// digits, one "." and an exponent; anything else ends the number. "" gives 0. found, when
// given, tells whether s starts with a number at all (a digit was read).
double leadingNumber(const QString& s, bool* found = nullptr);

// True when s reads as a number in the user's locale (or plain C) format, blanks around,
// a sign, a decimal part and an exponent allowed. "" is not numeric.
bool isNumeric(const QString& s);
// The same reading with the user's locale given (read once by a caller that reads many
// numbers): the number, or none when s is not numeric.
std::optional<double> number(const QString& s, const QLocale& userLocale);

// "True"/"False" in any letter case, or a number (non-zero is True). Throws
// platform::AppError 13 (Type mismatch) for anything else.
bool toBool(const QString& s);
// Numbers from text with rounding halves to even; throw 13 for non-numbers and
// 6 (Overflow) outside the type's range.
int toInt16(const QString& s);
int toInt16(double d);
qint32 toInt32(const QString& s);
qint32 toInt32(double d);
double toDouble(const QString& s);

// Rounds halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double d);

// "True" / "False", as Booleans are written as text.
QString boolText(bool b);

} // namespace NumberRules
