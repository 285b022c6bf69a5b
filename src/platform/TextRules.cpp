#include "platform/TextRules.h"

#include "platform/AppError.h"

namespace TextRules {

using platform::AppError;

int position(int start, const QString& s, const QString& find, Qt::CaseSensitivity cs)
{
    if (start < 1)
        throw AppError(platform::err::InvalidCall);
    if (start > s.size() + 1)
        return 0;
    if (find.isEmpty())
        return start;
    const qsizetype pos = s.indexOf(find, start - 1, cs);
    return pos < 0 ? 0 : int(pos) + 1;
}

int lastPosition(const QString& s, const QString& find, Qt::CaseSensitivity cs)
{
    if (find.isEmpty())
        return int(s.size());
    const qsizetype pos = s.lastIndexOf(find, -1, cs);
    return pos < 0 ? 0 : int(pos) + 1;
}

QString left(const QString& s, int n)
{
    return n <= 0 ? QString() : s.left(n);
}

QString right(const QString& s, int n)
{
    return n <= 0 ? QString() : s.right(n);
}

QString mid(const QString& s, int start, int length)
{
    if (start < 1)
        throw AppError(platform::err::InvalidCall);
    if (start > s.size())
        return {};
    return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

} // namespace TextRules
