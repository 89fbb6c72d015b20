#!/usr/bin/python3
# Makes the spreadsheet fixtures of the sheetio and sheetread tests; run once,
# the files are committed. .xls through xlwt (Debian python3-xlwt), so the
# reader is checked against files no code of ours wrote; .xlsx by hand with
# zipfile, as a spreadsheet program lays it out (shared strings, styles with
# a date format, inline strings, a formula with its cached value).
import datetime
import zipfile

import xlwt


def make_xls():
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Data")
    date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    stamp = xlwt.easyxf(num_format_str="DD.MM.YYYY HH:MM")
    money = xlwt.easyxf(num_format_str="#,##0.00")
    for c, h in enumerate(["filename", "qrdata", "Name", "Amount", "Day", "Joined"]):
        ws.write(0, c, h)
    ws.write(1, 0, "first")
    ws.write(1, 1, "http://example.com/a")
    ws.write(1, 2, "Jürgen Müller")
    ws.write(1, 3, 5)
    ws.write(1, 4, datetime.date(2017, 3, 1), date)
    ws.write(1, 5, xlwt.Formula('B2&"-x"'))
    # row 3 (index 2) stays empty
    ws.write(3, 0, "third")
    ws.write(3, 1, "text with ; and \u6771\u4eac")
    ws.write(3, 2, -3)
    ws.write(3, 3, 5.5, money)
    ws.write(3, 4, datetime.datetime(2017, 3, 1, 12, 0), stamp)
    ws.write(3, 5, True)
    ws.write(4, 0, "fourth")
    ws.write(4, 1, "")
    ws.write(4, 3, 123456789)
    ws.write(4, 4, 0.1)
    # Many distinct strings, so the shared-string table needs CONTINUE records.
    for i in range(300):
        ws.write(10 + i, 0, "row%04d-" % i + "\u00e4" * (i % 7) + "x" * (i % 13))
        ws.write(10 + i, 1, "long " + "\u20ac" * 30 + str(i))
    ws2 = wb.add_sheet("Second")
    ws2.write(0, 0, "only")
    ws2.write(1, 0, "sheet2")
    wb.save("sample.xls")

    # Headers for the sheet reader's edge cases.
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Headers")
    for c, h in enumerate(["Name", "EMail", "", "Phone", 2017]):
        if h != "":
            ws.write(0, c, h)
    ws.write(1, 0, "Ann")
    ws.write(1, 1, "ann@example.com")
    ws.write(1, 3, "+4930")
    ws.write(1, 4, 7)
    wb.add_sheet("Dup").write(0, 0, "aa")
    wb.get_sheet(1).write(0, 1, "aA")
    wb.add_sheet("Dup2").write(0, 0, "aa")
    wb.get_sheet(2).write(0, 1, "Aa")
    wb.add_sheet("Umlaut").write(0, 0, "\u00dcber")
    wb.add_sheet("Empty")
    wb.add_sheet("HeaderOnly").write(0, 0, "filename")
    s = wb.add_sheet("FloatHeader")
    s.write(0, 0, 2.5)
    wb.save("headers.xls")


SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<dimension ref="A1:E5"/>
<sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c><c r="E1" t="s"><v>4</v></c></row>
<row r="2"><c r="A2" t="str"><f>SUBSTITUTE(B2,"@","~")</f><v>ann~example.com</v></c><c r="B2" t="s"><v>5</v></c><c r="C2"><v>5</v></c><c r="D2" s="1"><v>42795</v></c><c r="E2" t="b"><v>1</v></c></row>
<row r="4"><c r="A4" t="inlineStr"><is><t>inline &amp; text</t></is></c><c r="B4" t="s"><v>6</v></c><c r="C4"><v>-3</v></c><c r="D4" s="2"><v>5.5</v></c><c r="E4" t="e"><v>#DIV/0!</v></c></row>
<row r="5"><c r="A5" t="s"><v>7</v></c><c r="C5"><v>1.5E+20</v></c><c r="D5" s="1"><v>42795.5</v></c></row>
</sheetData>
</worksheet>
"""

STRINGS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="8" uniqueCount="8">
<si><t>filename</t></si><si><t>eMail</t></si><si><t>Number</t></si><si><t>Day</t></si><si><t>Flag</t></si>
<si><t>ann@example.com</t></si>
<si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space="preserve">text  \u00e4</t></r><rPh><t>ignored</t></rPh></si>
<si><t>last</t></si>
</sst>
"""

STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="1"><numFmt numFmtId="164" formatCode="0.00&quot;d&quot;"/></numFmts>
<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs>
</styleSheet>
"""

WORKBOOK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="First" sheetId="1" r:id="rId2"/><sheet name="Other" sheetId="2" r:id="rId1"/></sheets>
</workbook>
"""

RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>
"""

SHEET2 = """<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row><c t="inlineStr"><is><t>x</t></is></c><c><v>2</v></c></row>
</sheetData></worksheet>
"""


def make_xlsx():
    with zipfile.ZipFile("sample.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("xl/workbook.xml", WORKBOOK)
        z.writestr("xl/_rels/workbook.xml.rels", RELS)
        z.writestr("xl/worksheets/sheet1.xml", SHEET)
        z.writestr("xl/worksheets/sheet2.xml", SHEET2)
        z.writestr("xl/sharedStrings.xml", STRINGS)
        z.writestr("xl/styles.xml", STYLES)


make_xls()
make_xlsx()
