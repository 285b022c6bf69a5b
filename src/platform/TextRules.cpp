/*
 * Small text helpers for stored files and texts: 1-based search, trimming of blanks, case folding
 * done only when needed, and checks for damaged text.
 */
#include "platform/TextRules.h"

#include <algorithm>

#include "platform/AppError.h"

namespace TextRules {

using platform::AppError;

int position(int start, const QString& s, const QString& find, Qt::CaseSensitivity cs)
{
    // A start below 1 is a caller error and throws. A start one past the end is allowed, so that
    // an empty find can match there. For example, position(2, "abcabc", "c") searches from index
    // 1, finds index 2 and returns 3.
    if (start < 1)
        throw AppError(platform::err::InvalidCall);
    if (start > s.size() + 1)
        return 0;
    if (find.isEmpty())
        return start;
    const qsizetype pos = s.indexOf(find, start - 1, cs);
    return pos < 0 ? 0 : int(pos) + 1;
}

QString trimBlanks(const QString& s)
{
    qsizetype first = 0;
    qsizetype end = s.size();
    while (first < end && s.at(first) == u' ')
        ++first;
    while (end > first && s.at(end - 1) == u' ')
        --end;
    return s.mid(first, end - first);
}

QStringView foldedView(QStringView text, QString& buffer)
{
    // Folding changes only A-Z among ASCII characters.
    const bool needsFold = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x80 || (u >= u'A' && u <= u'Z');
    });
    if (!needsFold)
        return text;
    // The returned view points into buffer, so buffer must outlive it and stay unchanged while the
    // view is used.
    buffer = text.toString().toCaseFolded();
    return buffer;
}

bool hasControlCharacter(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        // DEL and the C1 range 0x7F..0x9F count here, unlike in hasC0Control.
        return (u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F);
    });
}

bool hasC0Control(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
}

QStringView withoutEndOfFileMark(QStringView text)
{
    // Every trailing 0x1A is removed, not just the last one.
    while (text.endsWith(QChar(0x1A)))
        text.chop(1);
    return text;
}

} // namespace TextRules
