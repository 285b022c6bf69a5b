/*
 * Reads the spreadsheet template, a JSON object whose "sheets" array lists worksheets, into
 * Worksheet objects. load() parses the file and calls sheetOf() for each entry. sheetOf() reads
 * column widths, merges and cells, and uses styleOf() and colorOf() for each cell's look. Any
 * entry that does not fit ends the whole load through notATemplate(), so a template is taken
 * either completely or not at all.
 */
#include "reports/SpreadsheetTemplate.h"

#include "platform/AppError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace SpreadsheetTemplate {

namespace {

[[noreturn]] void notATemplate()
{
    // Every structural fault in the file is reported as the same Type mismatch error.
    throw platform::AppError(platform::err::TypeMismatch);
}

// "#RRGGBB".
quint32 colorOf(const QJsonValue& value)
{
    const QString text = value.toString();
    bool ok = false;
    const uint rgb = text.mid(1).toUInt(&ok, 16);
    // The text is checked after parsing: "#61C4F3" gives 0x61C4F3, while "61C4F3", "#FFF" or a
    // missing value (empty text) refuses the template.
    if (text.size() != 7 || !text.startsWith(u'#') || !ok)
        notATemplate();
    return rgb & 0xFFFFFF;
}

CellStyle styleOf(const QJsonObject& cell)
{
    CellStyle style;
    // A missing key gives false, 0 or "", the defaults of a plain cell; fill and colour are set
    // only when present, and one that is present but malformed refuses the template.
    style.bold = cell.value(QStringLiteral("bold")).toBool();
    style.italic = cell.value(QStringLiteral("italic")).toBool();
    style.underline = cell.value(QStringLiteral("underline")).toBool();
    style.size = cell.value(QStringLiteral("size")).toDouble();
    style.fontName = cell.value(QStringLiteral("font")).toString();
    if (cell.contains(QStringLiteral("fill")))
        style.fill = colorOf(cell.value(QStringLiteral("fill")));
    if (cell.contains(QStringLiteral("color")))
        style.fontColor = colorOf(cell.value(QStringLiteral("color")));
    return style;
}

Worksheet sheetOf(const QJsonObject& object)
{
    const QString name = object.value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        notATemplate();
    Worksheet sheet(name);

    const QJsonObject widths = object.value(QStringLiteral("columnWidths")).toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it) {
        // Width keys are column letters, and appending row 1 lets the cell parser check them: "B"
        // becomes "B1", which is column 2. A width that is not a number or lies outside 0 to 255
        // refuses the template.
        const auto column = CellRange::parse(it.key() + QStringLiteral("1"));
        if (!column || !it.value().isDouble() ||
            !sheet.setColumnWidth(column->firstColumn, it.value().toDouble()))
            notATemplate();
    }
    for (const QJsonValue merge : object.value(QStringLiteral("merges")).toArray()) {
        const auto range = CellRange::parse(merge.toString());
        if (!range)
            notATemplate();
        // Goes through Worksheet::merge, so a later range that overlaps an earlier one replaces
        // it.
        sheet.merge(*range);
    }
    for (const QJsonValue value : object.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject cell = value.toObject();
        const auto at = CellRange::parse(cell.value(QStringLiteral("cell")).toString());
        // A non-object entry reads as an empty object, whose missing address fails here; a block
        // such as "A1:B1" is refused too.
        if (!at || !at->isSingleCell())
            notATemplate();
        // The style replaces the cell's whole look. A cell without "text" gets empty text, and
        // text longer than a cell holds refuses the template.
        sheet.setStyle(at->firstRow, at->firstColumn, styleOf(cell));
        if (!sheet.setText(at->firstRow, at->firstColumn, cell.value(QStringLiteral("text")).toString()))
            notATemplate();
    }
    return sheet;
}

} // namespace

QList<Worksheet> load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::AppError(platform::err::PathFileAccess);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A file that does not parse, or whose top level is not an object, is a Type mismatch; a
    // missing "sheets" array gives an empty list.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        notATemplate();
    QList<Worksheet> sheets;
    for (const QJsonValue value : document.object().value(QStringLiteral("sheets")).toArray()) {
        if (!value.isObject())
            notATemplate();
        const Worksheet sheet = sheetOf(value.toObject());
        // Names must differ even when case is ignored, matching how SpreadsheetReport looks sheets
        // up later.
        for (const Worksheet& other : sheets) {
            if (other.name().compare(sheet.name(), Qt::CaseInsensitive) == 0)
                notATemplate();
        }
        sheets.append(sheet);
    }
    return sheets;
}

} // namespace SpreadsheetTemplate
