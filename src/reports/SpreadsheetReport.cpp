/*
 * Builds a report in memory from the template's worksheets and writes it out as one workbook.
 * open() must come first: it loads the sheets and sets the target file that writeAndOpen() needs.
 * The setters look a sheet up by name, ignoring case, and pass on only valid ranges to Worksheet.
 * writeAndOpen() then replaces the file, restores the pointer and hands the file to the desktop.
 */
#include "reports/SpreadsheetReport.h"

#include "platform/AppError.h"
#include "platform/UiServices.h"
#include "reports/SpreadsheetTemplate.h"
#include "reports/XlsxFile.h"

void SpreadsheetReport::open(const QString& templateFile, const QString& reportFile)
{
    platform::setBusyCursor(true);
    m_sheets = SpreadsheetTemplate::load(templateFile);
    m_reportFile = reportFile;
}

const Worksheet* SpreadsheetReport::find(const QString& name) const
{
    // Returns the first sheet whose name matches, ignoring case; the template loader already
    // refuses names that differ only in case.
    for (const Worksheet& sheet : m_sheets) {
        if (sheet.name().compare(name, Qt::CaseInsensitive) == 0)
            return &sheet;
    }
    return nullptr;
}

Worksheet* SpreadsheetReport::find(const QString& name)
{
    // The non-const lookup reuses the const one, so both match names the same way.
    return const_cast<Worksheet*>(std::as_const(*this).find(name));
}

void SpreadsheetReport::setText(const QString& sheet, int row, int column, const QString& text)
{
    // When Worksheet::setText refuses (a cell outside the sheet or text that is too long), the
    // refusal is dropped here.
    if (Worksheet* target = find(sheet))
        target->setText(row, column, text);
}

void SpreadsheetReport::merge(const QString& sheet, const QString& range)
{
    Worksheet* target = find(sheet);
    const auto block = CellRange::parse(range);
    if (target && block)
        target->merge(*block);
}

void SpreadsheetReport::setFill(const QString& sheet, const QString& range, int red, int green, int blue)
{
    Worksheet* target = find(sheet);
    const auto block = CellRange::parse(range);
    // Each part must lie from 0 to 255 or nothing is filled; (97, 196, 243) packs to 0x61C4F3.
    const auto inRange = [](int part) { return part >= 0 && part <= 255; };
    if (target && block && inRange(red) && inRange(green) && inRange(blue))
        target->setFill(*block, quint32(red) << 16 | quint32(green) << 8 | quint32(blue));
}

void SpreadsheetReport::changeFont(const QString& sheet, const QString& range, const FontChange& change)
{
    Worksheet* target = find(sheet);
    const auto block = CellRange::parse(range);
    if (!target) {
        platform::showMessage(platform::errorDescription(platform::err::SubscriptOutOfRange));
        return;
    }
    if (!block) {
        platform::showMessage(platform::errorDescription(platform::err::InvalidCall));
        return;
    }
    target->changeFont(*block, change);
}

bool SpreadsheetReport::writeAndOpen()
{
    // Only open() sets the report file, so an empty one means open() was never called.
    if (m_reportFile.isEmpty())
        throw platform::AppError(platform::err::ObjectNotSet);
    XlsxFile::replace(m_reportFile, m_sheets);
    // The pointer is restored before the file is handed to the desktop.
    setVisible(true);
    return platform::openLocalFile(m_reportFile);
}

void SpreadsheetReport::setVisible(bool)
{
    platform::setBusyCursor(false);
}

QString SpreadsheetReport::columnLetter(int column)
{
    // Only 1 to 78 pass; the letters themselves come from columnName, so 53 gives "BA".
    if (column < 1 || column > 78) {
        platform::showMessage(QStringLiteral("Unable to Return Column Letter"), platform::mb::OkOnly,
                              QStringLiteral("clsZenthalExcel.getcolumn"));
        return QString();
    }
    return columnName(column);
}
