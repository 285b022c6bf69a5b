#pragma once

#include "reports/Worksheet.h"

#include <QList>
#include <QString>

// Writing worksheets kept in memory to an .xlsx workbook.
namespace XlsxFile {

// Writes the sheets, in order, to path (created or truncated). Every text goes in as a
// text cell, never as a formula or a number. Throws platform::AppError when the workbook
// cannot be written.
void write(const QString& path, const QList<Worksheet>& sheets);

// Replaces path with the sheets in one step: the workbook is written to a temporary file
// beside it and renamed over it, so a failure leaves the previous file whole. Makes the
// folder when it is missing. Throws platform::AppError on failure.
void replace(const QString& path, const QList<Worksheet>& sheets);

} // namespace XlsxFile
