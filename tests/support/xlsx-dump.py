#!/usr/bin/python3
"""Prints what a test needs to know of an .xlsx workbook, as JSON on one line.

{"sheets": [{"name": ..., "widths": {"B": 38.0, ...}, "merges": ["A1:H1", ...],
             "cells": {"A1": {"value": ..., "type": "s", "bold": true, "size": 16.0,
                              "fill": "61C4F3" or null}, ...}}]}

Widths are given in characters as a spreadsheet program shows them (the stored width less
the padding the file format adds). Every cell the file holds is listed, blank ones too.
"""
import json
import sys

import openpyxl


def shown_width(stored):
    # The stored width is the shown one plus 5 pixels of padding at 7 pixels a character.
    return round((stored * 7 - 5) / 7, 1)


def fill_of(cell):
    fill = cell.fill
    if fill is None or fill.fill_type != "solid":
        return None
    rgb = fill.fgColor.rgb
    return rgb[-6:].upper() if isinstance(rgb, str) else None


def main(path):
    workbook = openpyxl.load_workbook(path)
    sheets = []
    for sheet in workbook.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None and not cell.has_style:
                    continue
                cells[cell.coordinate] = {
                    "value": cell.value,
                    "type": cell.data_type,
                    "bold": bool(cell.font.b),
                    "size": float(cell.font.sz) if cell.font.sz else None,
                    "fill": fill_of(cell),
                }
        widths = {letter: shown_width(dim.width)
                  for letter, dim in sheet.column_dimensions.items() if dim.customWidth}
        merges = sorted(str(r) for r in sheet.merged_cells.ranges)
        sheets.append({"name": sheet.title, "widths": widths, "merges": merges, "cells": cells})
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
