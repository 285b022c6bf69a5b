#include "reports/XlsxFile.h"

#include "platform/AppError.h"
#include "platform/PartialFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace XlsxFile {

namespace {

using platform::AppError;

lxw_color_t colorOf(quint32 rgb)
{
    const lxw_color_t color = rgb & 0xFFFFFF;
    // Zero means "no colour" to the library; black has its own value.
    return color == 0 ? lxw_color_t(LXW_COLOR_BLACK) : color;
}

// One format per distinct look; the library keeps them until the workbook is closed.
class Formats
{
public:
    explicit Formats(lxw_workbook* workbook) : m_workbook(workbook) {}

    lxw_format* of(const CellStyle& style)
    {
        if (style == CellStyle())
            return nullptr;
        for (const auto& [known, format] : m_formats) {
            if (known == style)
                return format;
        }
        lxw_format* format = workbook_add_format(m_workbook);
        if (!format)
            throw AppError(platform::err::DeviceIo);
        if (style.fill) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, colorOf(*style.fill));
        }
        if (style.bold)
            format_set_bold(format);
        if (style.italic)
            format_set_italic(format);
        if (style.underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (style.size > 0)
            format_set_font_size(format, style.size);
        if (!style.fontName.isEmpty())
            format_set_font_name(format, style.fontName.toUtf8().constData());
        if (style.fontColor)
            format_set_font_color(format, colorOf(*style.fontColor));
        m_formats.append({style, format});
        return format;
    }

private:
    lxw_workbook* m_workbook;
    QList<std::pair<CellStyle, lxw_format*>> m_formats;
};

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw AppError(platform::err::DeviceIo);
}

void writeSheet(lxw_workbook* workbook, Formats& formats, const Worksheet& sheet)
{
    lxw_worksheet* out = workbook_add_worksheet(workbook, sheet.name().toUtf8().constData());
    if (!out)
        throw AppError(platform::err::InvalidPropertyValue);
    const QMap<int, double>& widths = sheet.columnWidths();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        check(
            worksheet_set_column(out, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr));

    // A merged block shows its first cell's text and look.
    for (const CellRange& range : sheet.merges()) {
        const Cell first = sheet.cell(range.firstRow, range.firstColumn);
        check(worksheet_merge_range(out, lxw_row_t(range.firstRow - 1), lxw_col_t(range.firstColumn - 1),
                                    lxw_row_t(range.lastRow - 1), lxw_col_t(range.lastColumn - 1),
                                    first.text.toUtf8().constData(), formats.of(first.style)));
    }
    const QMap<std::pair<int, int>, Cell>& cells = sheet.cells();
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        // Plain names, not a structured binding: the lambda below captures them.
        const int row = it.key().first;
        const int column = it.key().second;
        const Cell& cell = it.value();
        const bool merged = std::any_of(sheet.merges().begin(), sheet.merges().end(),
                                        [&](const CellRange& range) { return range.contains(row, column); });
        if (merged)
            continue;
        lxw_format* format = formats.of(cell.style);
        if (cell.text.isEmpty() && !format)
            continue;
        if (cell.text.isEmpty())
            check(worksheet_write_blank(out, lxw_row_t(row - 1), lxw_col_t(column - 1), format));
        else
            check(worksheet_write_string(out, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                         cell.text.toUtf8().constData(), format));
    }
}

} // namespace

void write(const QString& path, const QList<Worksheet>& sheets)
{
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    if (!workbook)
        throw AppError(platform::err::DeviceIo);
    try {
        Formats formats(workbook);
        for (const Worksheet& sheet : sheets)
            writeSheet(workbook, formats, sheet);
    } catch (...) {
        workbook_close(workbook);
        throw;
    }
    check(workbook_close(workbook));
}

void replace(const QString& path, const QList<Worksheet>& sheets)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw AppError(platform::err::PathNotFound);
    if (target.isDir())
        throw AppError(platform::err::PathFileAccess);

    // A short name of its own (the report's name may already be as long as a name can be),
    // in the shape of the program's other partial writes, so start-up removes one that a
    // crash left behind and leaves one that is being written.
    platform::PartialFile temporary;
    if (!temporary.create(QFile::encodeName(folder + QStringLiteral("/report.zo-partial-")), 0600))
        throw AppError(platform::err::PathFileAccess);
    write(QFile::decodeName(temporary.name()), sheets);
    ::fchmod(temporary.descriptor(), 0644);
    // The file's bytes reach the disk before it replaces the old one.
    if (::fsync(temporary.descriptor()) != 0)
        throw AppError(platform::err::DeviceIo);
    if (!temporary.replace(QFile::encodeName(path)))
        throw AppError(platform::err::PathFileAccess);
}

} // namespace XlsxFile
