/*
 * Judges from the text alone whether it looks like a domain, an e-mail address or a dotted host
 * address; the three checks share no state.
 */
#include "foundation/AddressChecks.h"

#include "platform/TextRules.h"

#include <QStringList>

namespace AddressChecks {

bool isValidDomain(const QString& text)
{
    const qsizetype lastDot = text.lastIndexOf(u'.');
    if (lastDot < 0 || text.contains(QStringLiteral("..")))
        return false;
    // "a.bc" gives 4 - 1 = 3 and passes, while "a.b" gives 3 - 1 = 2 and fails.
    return text.size() - lastDot >= 3;
}

bool isValidEmail(const QString& text)
{
    const int at = TextRules::position(text, QStringLiteral("@"), Qt::CaseInsensitive);
    if (at < 3)
        return false;
    const QString after = text.mid(at);
    const int dot = TextRules::position(after, QStringLiteral("."), Qt::CaseInsensitive);
    if (dot < 3)
        return false;
    for (const char* bad : {"..", "@@", "\\", "%", "/"}) {
        if (text.contains(QLatin1String(bad)))
            return false;
    }
    return true;
}

bool isDottedAddress(const QString& text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            // Digits are checked one by one, so a sign or a space inside a part fails; with at
            // most three digits, toInt stays small, and "256" fails the limit of 255.
            if (c < u'0' || c > u'9')
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

} // namespace AddressChecks
