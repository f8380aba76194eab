#!/usr/bin/env python3
"""Writes the small-mesh caster workbooks of the user-interface tests from the example plant.

small-caster.xlsx: the example plant with a coarse mesh (8 x 6 x 120 nodes), an output every
2 s of casting, so that a run shows new outputs within a second or two, and a heat that is
being cast (heat 4711, operation mode 3).
small-caster-refused.xlsx: the same with an output interval of 0, which the solver refuses to
start (the simulation panel sets the time step itself, within its limits).
Only the standard library is used: the CONFIG and TAV_SLAB sheets are replaced in the zip and a
"HEAT" sheet is added.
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


def write(target, time_output):
    config = sheet([["TIMEOUTPUT", time_output], ["TIMESTEP", 0.5]])
    slab = sheet([["ID", "WIDTH", "HEIGHT", "DW", "NW", "DH", "NH", "LENGTH", "DZ", "NZ"],
                  [1, 1500, 205, 0, 8, 0, 6, 26000, 0, 120]])
    heat = sheet([["ID", "HEAT", "VCAST", "TCAST", "LEVEL", "OPMODE", "CASTINGMODE"],
                  [1, 4711, 1.2, 1560, 100, 3, 3]])
    replaced = {"xl/worksheets/sheet1.xml": config, "xl/worksheets/sheet2.xml": slab}
    worksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"
    added = {
        "xl/workbook.xml": ("</sheets>", '<sheet name="HEAT" sheetId="99" r:id="rId99"/></sheets>'),
        "xl/_rels/workbook.xml.rels": ("</Relationships>", '<Relationship Id="rId99" Type="http://'
                                       'schemas.openxmlformats.org/officeDocument/2006/relationships/'
                                       'worksheet" Target="worksheets/heat.xml"/></Relationships>'),
        "[Content_Types].xml": ("</Types>", '<Override PartName="/xl/worksheets/heat.xml" '
                                f'ContentType="{worksheet}"/></Types>'),
    }
    with zipfile.ZipFile(EXAMPLE) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = replaced.get(item.filename)
            if data is None:
                data = src.read(item.filename).decode("utf-8")
                if item.filename in added:
                    data = data.replace(*added[item.filename])
            out.writestr(item, data)
        out.writestr("xl/worksheets/heat.xml", heat)


if __name__ == "__main__":
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE
    write(folder / "small-caster.xlsx", 2)
    write(folder / "small-caster-refused.xlsx", 0)
