#pragma once

#include <QDateTime>
#include <QString>

namespace platform {

// The system's short and long date formats and its general date (short date, long time).
QString shortDate(const QDate& date);
QString longDate(const QDate& date);
QString generalDate(const QDateTime& dateTime);

// The fixed pattern of project files, "mmmm,dd yyyy": "March,05 2003". Written with
// English month names; read with English or system-language month names.
QString projectFileDate(const QDate& date);
QDate parseProjectFileDate(const QString& text);

// "mm/dd/yyyy", "d mmm yyyy" and "d-mmm-yyyy" with English month names.
QString fixedDate(const QDate& date, const QString& pattern);

} // namespace platform
