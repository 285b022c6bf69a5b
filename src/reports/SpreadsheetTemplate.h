#pragma once

#include "reports/Worksheet.h"

#include <QList>
#include <QString>

// The spreadsheet report's template: a JSON file of worksheets, each with its column
// widths, merged ranges and cells (text and look), e.g.
//   {"sheets": [{"name": "Report", "columnWidths": {"A": 3, "B": 38},
//                "merges": ["A1:H1"],
//                "cells": [{"cell": "A1", "text": "Title", "bold": true, "size": 16,
//                           "fill": "#61C4F3", "italic": false, "underline": false,
//                           "font": "Arial", "color": "#000000"}]}]}
namespace SpreadsheetTemplate {

// The template's sheets in order. Throws platform::AppError when the file cannot be read
// (Path/File access error) or is not a template (Type mismatch).
QList<Worksheet> load(const QString& path);

} // namespace SpreadsheetTemplate
