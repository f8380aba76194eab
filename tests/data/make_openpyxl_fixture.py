#!/usr/bin/python3
"""Writes tests/data/openpyxl_fixture.xlsx: a workbook made by another program than ours.

openpyxl (3.0.x) writes inline strings, booleans, dates with date formats, styles, gaps,
absolute part names and several sheets. What it does not write itself -- shared strings with a
rich-text entry, a
formula with its cached value, a formula text result, an error cell, cells and rows without
their "r" address, an absurd <dimension> -- is patched into its XML afterwards, as other
producers write them.

Run:  /usr/bin/python3 tests/data/make_openpyxl_fixture.py
"""
import datetime
import os
import re
import zipfile

import openpyxl
from openpyxl.styles import Font, PatternFill

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "openpyxl_fixture.xlsx")
TMP = OUT + ".tmp"

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Values"
ws["A1"] = "KEY"
ws["B1"] = "VALUE"
for c in ("A1", "B1"):
    ws[c].font = Font(bold=True)
    ws[c].fill = PatternFill("solid", fgColor="0FFF00")
ws["A2"] = "Radius"
ws["B2"] = 10.5
ws["A3"] = "Count"
ws["B3"] = 42
ws["A4"] = "Enabled"
ws["B4"] = True
ws["C4"] = False
ws["A5"] = "Start"
ws["B5"] = datetime.datetime(2024, 3, 1, 12, 30, 0)  # custom format yyyy-mm-dd h:mm:ss
ws["C5"] = datetime.date(2024, 3, 1)
ws["D5"] = 45352
ws["D5"].number_format = "mm-dd-yy"  # built-in format 14
ws["E5"] = 0.25
ws["E5"].number_format = "0.00%"  # a number format that is not a date
ws["A6"] = "Text number"
ws["B6"] = "1,234.5"
ws["Z40"] = "far away"  # gap: last used column Z (25), row 40 (39)
ws.column_dimensions["A"].width = 20

ws2 = wb.create_sheet("Empty")
ws3 = wb.create_sheet("Second")
ws3["A1"] = "Radius"  # the same text again: one shared string
ws3["B1"] = -3.25e-7
wb.save(TMP)

# Patch what openpyxl does not write itself.
with zipfile.ZipFile(TMP) as zin:
    parts = {n: zin.read(n) for n in zin.namelist()}
    order = zin.namelist()

sheet1 = parts["xl/worksheets/sheet1.xml"].decode()
sheet1 = re.sub(r'<dimension ref="[^"]*"/>', '<dimension ref="A1:XFD1048576"/>', sheet1)
extra_rows = (
    '<row r="41">'
    '<c r="A41" t="inlineStr"><is><t xml:space="preserve"> inline </t></is></c>'
    '<c r="B41"><f>B2*2</f><v>21</v></c>'
    '<c r="C41" t="str"><f>A2&amp;"!"</f><v>Radius!</v></c>'
    '<c r="D41" t="e"><f>1/0</f><v>#DIV/0!</v></c>'
    '<c r="E41" t="s"><v>RICH</v></c>'
    '</row>'
    '<row><c t="n"><v>1</v></c><c><v>2</v></c><c r="E42"><v>5</v></c><c><v>6</v></c></row>'
)
sheet1 = sheet1.replace("</sheetData>", extra_rows + "</sheetData>")

# This openpyxl writes every text inline; other producers keep texts in a shared-string table.
# Move "Radius" of both sheets there, and add a rich-text entry (runs joined, phonetic run left out).
sst = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
       '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="2">'
       '<si><t>Radius</t></si>'
       '<si><r><rPr><b/></rPr><t>Rich</t></r><r><t xml:space="preserve"> text_x000D_</t></r>'
       '<rPh sb="0" eb="1"><t>ignored</t></rPh></si></sst>')
parts["xl/sharedStrings.xml"] = sst.encode()
order.append("xl/sharedStrings.xml")
inline_radius = '<c r="%s" t="inlineStr"><is><t>Radius</t></is></c>'
sheet1 = sheet1.replace(inline_radius % "A2", '<c r="A2" t="s"><v>0</v></c>')
sheet1 = sheet1.replace("<v>RICH</v>", "<v>1</v>")
sheet3 = parts["xl/worksheets/sheet3.xml"].decode()
assert inline_radius % "A1" in sheet3
parts["xl/worksheets/sheet3.xml"] = sheet3.replace(inline_radius % "A1", '<c r="A1" t="s"><v>0</v></c>').encode()
rels = parts["xl/_rels/workbook.xml.rels"].decode()
parts["xl/_rels/workbook.xml.rels"] = rels.replace("</Relationships>", (
    '<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    'sharedStrings" Target="sharedStrings.xml" Id="rId9"/></Relationships>')).encode()
types = parts["[Content_Types].xml"].decode()
parts["[Content_Types].xml"] = types.replace("</Types>", (
    '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
    'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')).encode()

parts["xl/worksheets/sheet1.xml"] = sheet1.encode()
with zipfile.ZipFile(OUT, "w", zipfile.ZIP_DEFLATED) as zout:
    for n in order:
        zi = zipfile.ZipInfo(n, date_time=(2024, 1, 1, 0, 0, 0))
        zi.compress_type = zipfile.ZIP_DEFLATED
        zout.writestr(zi, parts[n])
os.remove(TMP)
print("wrote", OUT)
