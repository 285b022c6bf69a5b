/*
 * Reads numbers and Booleans from text and narrows numbers to 16-bit and 32-bit integers.
 * leadingNumber scans the text by hand and keeps whatever prefix looks like a number. The strict
 * readers all go through parseNumber, which tries the user's locale and then the C locale. The
 * integer conversions round halves to even first and check the range after that; a failure is
 * thrown as AppError with TypeMismatch or Overflow.
 */
#include "platform/NumberRules.h"

#include "platform/AppError.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace NumberRules {

using platform::AppError;

double leadingNumber(const QString& s, bool* found)
{
    QString digits;
    bool seenDot = false, seenDigit = false, seenExp = false;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\r'))
            ++i;
    };
    skipBlanks();
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        digits += s[i++];
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            seenDigit = true;
        } else if (c == u'.' && !seenDot && !seenExp) {
            digits += c;
            seenDot = true;
        } else if ((c == u'e' || c == u'E' || c == u'd' || c == u'D') && seenDigit && !seenExp) {
            // Only take the exponent when digits follow.
            qsizetype j = i + 1;
            // A "d" exponent letter is stored as "e". Setting i = j - 1 lets the loop's ++i land
            // on the first exponent digit, so "1 2.5D+3x" collects "12.5e+3" and gives 12500.
            QString exp = QStringLiteral("e");
            if (j < s.size() && (s[j] == u'-' || s[j] == u'+'))
                exp += s[j++];
            if (j < s.size() && s[j].isDigit()) {
                digits += exp;
                seenExp = true;
                i = j - 1;
            } else {
                break;
            }
        } else {
            break;
        }
    }
    if (found)
        *found = seenDigit;
    bool ok = false;
    const double d = digits.toDouble(&ok);
    return ok ? d : 0.0;
}

namespace {
bool parseNumber(const QString& text, double* out, const QLocale& userLocale)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    // A text the user's locale rejects is read again in C format, with "." as the decimal point.
    double d = userLocale.toDouble(s, &ok);
    if (!ok)
        d = QLocale::c().toDouble(s, &ok);
    // out is null when isNumeric only tests the text.
    if (ok && out)
        *out = d;
    return ok;
}

bool parseNumber(const QString& text, double* out)
{
    return parseNumber(text, out, QLocale::system());
}
} // namespace

std::optional<double> number(const QString& s, const QLocale& userLocale)
{
    double d = 0;
    if (!parseNumber(s, &d, userLocale))
        return std::nullopt;
    return d;
}

bool isNumeric(const QString& s)
{
    return parseNumber(s, nullptr);
}

bool toBool(const QString& s)
{
    const QString t = s.trimmed();
    // The words are checked before numbers, so " false " and "0.0" both give false.
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    double d = 0;
    if (parseNumber(t, &d))
        return d != 0.0;
    throw AppError(platform::err::TypeMismatch);
}

double roundHalfEven(double d)
{
    return std::nearbyint(d); // default rounding mode is to nearest, ties to even
}

int toInt16(double d)
{
    // Rounding comes before the range check. 32767.5 rounds to the even 32768 and overflows, while
    // -32768.5 rounds to -32768 and fits. NaN and infinities overflow.
    const double r = roundHalfEven(d);
    if (!std::isfinite(r) || r < -32768.0 || r > 32767.0)
        throw AppError(platform::err::Overflow);
    return int(r);
}

qint32 toInt32(double d)
{
    // 2147483647.5 rounds to 2147483648 and throws Overflow.
    const double r = roundHalfEven(d);
    if (!std::isfinite(r) || r < double(std::numeric_limits<qint32>::min()) ||
        r > double(std::numeric_limits<qint32>::max()))
        throw AppError(platform::err::Overflow);
    return qint32(r);
}

double toDouble(const QString& s)
{
    double d = 0;
    // Unlike leadingNumber, trailing text fails the whole string, so "12abc" throws TypeMismatch.
    if (!parseNumber(s, &d))
        throw AppError(platform::err::TypeMismatch);
    return d;
}

int toInt16(const QString& s)
{
    return toInt16(toDouble(s));
}

qint32 toInt32(const QString& s)
{
    return toInt32(toDouble(s));
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace NumberRules
