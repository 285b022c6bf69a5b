#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace testsupport {

// What an .xlsx file holds, as a spreadsheet reader (openpyxl, run by /usr/bin/python3)
// sees it: one sheet's cells, merged ranges and column widths.
class XlsxDump
{
public:
    // Reads sheet (the first when empty) of path; ok() says whether that worked.
    explicit XlsxDump(const QString& path, const QString& sheet = QString());

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QStringList sheetNames() const { return m_sheetNames; }

    // "A1" -> {"value", "type" ("s" text, "n" number, "f" formula), "bold", "size", "fill"
    // ("RRGGBB" or null)}; an empty object for a cell the file does not hold.
    QJsonObject cell(const QString& address) const { return m_cells.value(address).toObject(); }
    QString text(const QString& address) const { return cell(address).value("value").toString(); }
    // Every cell the file holds, addresses like "A1".
    QStringList cellAddresses() const { return m_cells.keys(); }
    QStringList merges() const { return m_merges; }
    // Column width in characters, 0 when the column has the default width.
    double width(const QString& column) const { return m_widths.value(column).toDouble(); }

private:
    bool m_ok = false;
    QString m_error;
    QStringList m_sheetNames;
    QJsonObject m_cells;
    QJsonObject m_widths;
    QStringList m_merges;
};

} // namespace testsupport
