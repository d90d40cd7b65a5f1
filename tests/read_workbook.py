#!/usr/bin/python3
"""Prints a workbook as openpyxl reads it, as one JSON object, for the tests to check.

    read_workbook.py WORKBOOK

{"sheets": [{"name", "frozen", "widths": {column letter: width}, "charts": [{"type",
"grouping", "title", "x_title", "y_title", "series": [{"name", "categories", "values"}]}],
"rows": [[cell, ...], ...]}]}, each cell null when empty, else {"t": "n" | "s" | "b" | "d" |
"formula", "v": value, "f": number format}: "n" a number, "s" a text, "b" a truth value, "d" a
date or a time as openpyxl gives it (ISO 8601 to the minute), "formula" a formula, its text the
value.
"""

import datetime
import json
import sys

import openpyxl


def cell_of(cell):
    value = cell.value
    if value is None:
        return None
    if cell.data_type == "f":
        kind = "formula"
        value = str(value)
    elif isinstance(value, bool):
        kind = "b"
    elif isinstance(value, (int, float)):
        kind = "n"
    elif isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        kind = "d"
        value = value.isoformat(timespec="minutes")
    else:
        kind = "s"
        value = str(value)
    return {"t": kind, "v": value, "f": cell.number_format}


def text_of(title):
    """The plain text of a chart's or an axis's title, as its runs hold it."""
    if title is None or title.tx is None or title.tx.rich is None:
        return None
    return "".join(run.t for paragraph in title.tx.rich.p for run in (paragraph.r or []))


def reference_of(data):
    if data is None:
        return None
    for ref in (getattr(data, "numRef", None), getattr(data, "strRef", None)):
        if ref is not None:
            return ref.f
    return None


def chart_of(chart):
    series = []
    for s in chart.series:
        name = None
        if s.tx is not None:
            name = s.tx.v if s.tx.v is not None else (s.tx.strRef.f if s.tx.strRef else None)
        series.append({"name": name, "categories": reference_of(s.cat),
                       "values": reference_of(s.val)})
    return {"type": type(chart).__name__, "grouping": getattr(chart, "grouping", None),
            "title": text_of(chart.title), "x_title": text_of(chart.x_axis.title),
            "y_title": text_of(chart.y_axis.title), "series": series}


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in book.worksheets:
        sheets.append({
            "name": sheet.title,
            "frozen": sheet.freeze_panes,
            "widths": {letter: dimension.width
                       for letter, dimension in sheet.column_dimensions.items()
                       if dimension.width},
            "charts": [chart_of(chart) for chart in sheet._charts],
            "rows": [[cell_of(cell) for cell in row] for row in sheet.iter_rows()],
        })
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main()
