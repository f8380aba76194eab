#!/usr/bin/python3
"""Writes a seed corpus for workbook_fuzz into the folder given (default: corpus).

Seeds: the committed .xlsx fixtures as they stand, and the XML parts of each, joined with
"\n----\n" lines in the order the fuzz target zips them (workbook, relationships, shared
strings, styles, sheet 1, sheet 2).
"""
import os
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data")
ORDER = ["xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
         "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"]

out = sys.argv[1] if len(sys.argv) > 1 else "corpus"
os.makedirs(out, exist_ok=True)
count = 0
for root, _, files in os.walk(DATA):
    for name in sorted(files):
        if not name.endswith(".xlsx"):
            continue
        path = os.path.join(root, name)
        raw = open(path, "rb").read()
        if len(raw) > 200000:
            continue
        open(os.path.join(out, "raw-" + name), "wb").write(raw)
        count += 1
        # The broken fixtures (a bad checksum, a damaged archive) are seeds as they stand; their
        # parts cannot be taken apart.
        try:
            with zipfile.ZipFile(path) as z:
                names = set(z.namelist())
                # Targets written absolute or relative both resolve to these names.
                parts = [z.read(part) if part in names else b"" for part in ORDER]
        except (zipfile.BadZipFile, zipfile.LargeZipFile, zlib.error, NotImplementedError, OSError,
                EOFError, ValueError) as e:
            print("parts of", name, "not taken:", e)
            continue
        open(os.path.join(out, "parts-" + name + ".txt"), "wb").write(b"\n----\n".join(parts))
        count += 1
# A hand-made workbook in parts form that reads without error.
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
minimal = [
    '<workbook xmlns="%s" xmlns:r="%s"><workbookPr date1904="0"/><sheets>'
    '<sheet name="A" sheetId="1" r:id="rId1"/><sheet name="B" sheetId="2" r:id="rId2"/></sheets></workbook>'
    % (MAIN, REL),
    '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
    '<Relationship Id="rId2" Type="%s/worksheet" Target="/xl/worksheets/sheet2.xml"/>'
    '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
    '<Relationship Id="rId4" Type="%s/styles" Target="styles.xml"/></Relationships>' % (PKG, REL, REL, REL, REL),
    '<sst xmlns="%s"><si><t>KEY</t></si><si><r><t>a</t></r><r><t xml:space="preserve"> b_x000D_</t></r></si></sst>'
    % MAIN,
    '<styleSheet xmlns="%s"><numFmts><numFmt numFmtId="164" formatCode="[h]:mm;@"/></numFmts>'
    '<fonts><font/><font><b/></font></fonts><fills><fill/><fill><patternFill patternType="solid"/></fill></fills>'
    '<cellXfs><xf numFmtId="0"/><xf fontId="1" fillId="1"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs>'
    '</styleSheet>' % MAIN,
    '<worksheet xmlns="%s"><dimension ref="A1:C3"/><cols><col min="1" max="3" width="12.7"/></cols><sheetData>'
    '<row r="1"><c r="A1" t="s" s="1"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
    '<row r="2"><c r="A2" s="2"><v>1.5</v></c><c t="b"><v>1</v></c><c t="e"><v>#N/A</v></c></row>'
    '<row><c r="C3" t="inlineStr"><is><t>x</t></is></c><c t="d"><v>2024-01-02T03:04:05</v></c>'
    '<c t="str"><f>A1</f><v>KEY</v></c><c s="3"><v>45000</v></c></row></sheetData></worksheet>' % MAIN,
    '<worksheet xmlns="%s"><sheetData><row r="5"><c r="E5"><v>-1e-3</v></c></row></sheetData></worksheet>'
    % MAIN,
]
open(os.path.join(out, "parts-minimal.txt"), "w").write("\n----\n".join(minimal))
count += 1
print("wrote", count, "seeds to", out)
