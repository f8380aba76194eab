#!/usr/bin/python3
"""Writes the shipped transient example, an hour on the built-in plant, as a CSV file and as a
workbook sheet "TRANSIENT" with the same rows:

  examples/transient-speed-drop.csv, examples/transient-speed-drop.xlsx

The speed holds 1.0 m/min for 24 minutes (the strand fills and settles), falls to 0.7 m/min over
two minutes, holds it to minute 40 and returns to 1.0 m/min over two minutes; the tundish
temperature falls from 1560 to 1535 °C between minutes 30 and 55. Both columns are
interpolated between their rows (":linear").

Run with Debian's python3 (it has openpyxl): /usr/bin/python3 scripts/make_transient_example.py
"""
import csv
import pathlib

import openpyxl

ROOT = pathlib.Path(__file__).resolve().parent.parent
HEADINGS = ["time", "speed:linear", "tcast:linear"]
# time [s], speed [m/min], tundish temperature [°C]; None: the column keeps its course
ROWS = [
    (0, 1.0, 1560),
    (1440, 1.0, None),
    (1560, 0.7, None),
    (1800, None, 1560),
    (2400, 0.7, None),
    (2520, 1.0, None),
    (3300, None, 1535),
    (3600, 1.0, 1535),
]
COMMENT = [
    "# Transient input: an hour on the built-in plant with a speed drop and a tundish-temperature fall.",
    "# time: s from the start; speed: casting speed, m/min; tcast: casting (tundish) temperature, °C.",
    "# ':linear' interpolates a column between its rows; an empty cell keeps the column's course.",
]


def cell(v):
    return "" if v is None else v


def main():
    out = ROOT / "examples"
    with open(out / "transient-speed-drop.csv", "w", newline="", encoding="utf-8") as f:
        for line in COMMENT:
            f.write(line + "\n")
        w = csv.writer(f, lineterminator="\n")
        w.writerow(HEADINGS)
        for row in ROWS:
            w.writerow([cell(v) for v in row])
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "TRANSIENT"
    sheet.append(HEADINGS)
    for row in ROWS:
        sheet.append(list(row))
    for column in "ABC":
        sheet.column_dimensions[column].width = 16
    book.save(out / "transient-speed-drop.xlsx")


if __name__ == "__main__":
    main()
