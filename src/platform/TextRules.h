#pragma once

#include <QString>

// The text rules that stored files and texts rely on: positions are 1-based and 0 means
// "not found", as the files' own formats count.
namespace TextRules {

// Position of find in s at or after start; empty find gives start (when start <= len + 1).
int position(int start, const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive);
inline int position(const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return position(1, s, find, cs);
}
// Last position of find in s, 0 when absent.
int lastPosition(const QString& s, const QString& find, Qt::CaseSensitivity cs = Qt::CaseSensitive);

QString left(const QString& s, int n);
QString right(const QString& s, int n);
// mid(s, start) and mid(s, start, length) with 1-based start.
QString mid(const QString& s, int start, int length = -1);

} // namespace TextRules
