#!/usr/bin/env python3
"""Writes the small-mesh caster workbooks of the user-interface tests from the example plant.

small-caster.xlsx: the example plant with a coarse mesh (8 x 6 x 120 nodes) and an output every
2 s of casting, so that a run shows new outputs within a second or two.
small-caster-refused.xlsx: the same with a time step of 0, which the solver refuses to start.
Only the standard library is used: the CONFIG and TAV_SLAB sheets are replaced in the zip.
"""
import sys
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
EXAMPLE = HERE.parent.parent / "examples" / "caster-varnholm.xlsx"


def column(c):
    return chr(ord("A") + c)


def cell(c, r, value):
    ref = f"{column(c)}{r + 1}"
    if isinstance(value, str):
        return f'<c r="{ref}" t="inlineStr"><is><t>{value}</t></is></c>'
    return f'<c r="{ref}"><v>{value}</v></c>'


def sheet(rows):
    body = "".join(
        f'<row r="{r + 1}">' + "".join(cell(c, r, v) for c, v in enumerate(row)) + "</row>"
        for r, row in enumerate(rows))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            f"<sheetData>{body}</sheetData></worksheet>")


def write(target, time_step):
    config = sheet([["TIMEOUTPUT", 2], ["TIMESTEP", time_step]])
    slab = sheet([["ID", "WIDTH", "HEIGHT", "DW", "NW", "DH", "NH", "LENGTH", "DZ", "NZ"],
                  [1, 1500, 205, 0, 8, 0, 6, 26000, 0, 120]])
    replaced = {"xl/worksheets/sheet1.xml": config, "xl/worksheets/sheet2.xml": slab}
    with zipfile.ZipFile(EXAMPLE) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = replaced.get(item.filename)
            out.writestr(item, data if data is not None else src.read(item.filename))


if __name__ == "__main__":
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE
    write(folder / "small-caster.xlsx", 0.5)
    write(folder / "small-caster-refused.xlsx", 0)
