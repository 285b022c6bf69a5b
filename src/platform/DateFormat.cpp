/*
 * Formats dates for display with the system locale, and for project files and fixed patterns with
 * the C locale, so that those texts carry English month names whatever the system language.
 * parseProjectFileDate is the reverse of projectFileDate and also accepts month names of the
 * system language.
 */
#include "platform/DateFormat.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {

QString shortDate(const QDate& date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString longDate(const QDate& date)
{
    return QLocale::system().toString(date, QLocale::LongFormat);
}

QString generalDate(const QDateTime& dateTime)
{
    const QLocale locale = QLocale::system();
    return locale.toString(dateTime.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(dateTime.time(), QLocale::LongFormat);
}

QString projectFileDate(const QDate& date)
{
    // The C locale gives English month names whatever the system's: 5 March 2003 becomes "March,05
    // 2003".
    return QLocale::c().toString(date, QStringLiteral("MMMM,dd yyyy"));
}

QDate parseProjectFileDate(const QString& text)
{
    // The month is any run without commas or blanks, and blanks may surround the comma: "March , 5
    // 2003" gives month "March", day 5 and year 2003.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*([^,\\s]+)\\s*,\\s*(\\d{1,2})\\s+(\\d{4})\\s*$"));
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return {};
    const QString month = m.captured(1);
    const int day = m.captured(2).toInt();
    const int year = m.captured(3).toInt();
    for (const QLocale& locale : {QLocale::c(), QLocale::system()}) {
        for (int i = 1; i <= 12; ++i) {
            if (month.compare(locale.monthName(i, QLocale::LongFormat), Qt::CaseInsensitive) == 0 ||
                month.compare(locale.monthName(i, QLocale::ShortFormat), Qt::CaseInsensitive) == 0 ||
                month.compare(locale.standaloneMonthName(i, QLocale::LongFormat), Qt::CaseInsensitive) == 0)
                return QDate(year, i, day);
        }
    }
    return {};
}

QString fixedDate(const QDate& date, const QString& pattern)
{
    QString qt = pattern;
    // Longest first: replacing "mm" first would turn "mmm" into "MMm". Qt reads lowercase "mm" as
    // minutes, so "d-mmm-yyyy" must become "d-MMM-yyyy".
    qt.replace(QStringLiteral("mmmm"), QStringLiteral("MMMM"))
        .replace(QStringLiteral("mmm"), QStringLiteral("MMM"))
        .replace(QStringLiteral("mm"), QStringLiteral("MM"));
    return QLocale::c().toString(date, qt);
}

} // namespace platform
