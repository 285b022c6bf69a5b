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

} // namespace TextRules
