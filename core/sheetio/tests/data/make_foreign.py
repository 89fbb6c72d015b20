#!/usr/bin/python3
# Makes the workbook fixtures written by other programs' libraries (Debian
# python3-openpyxl, python3-xlsxwriter, python3-odf); run once in this folder,
# the files are committed. Each writer lays out its package its own way:
# openpyxl writes inline strings and every formula with an empty cached value,
# xlsxwriter shared strings and formulas cached as 0 (or as given), odfpy an
# OpenDocument spreadsheet that the reader must name rather than call damaged.
import datetime

import openpyxl
import xlsxwriter
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableCell, TableRow
from odf.text import P

HEADER = ["filename", "qrdata", "Name", "Amount", "Day"]
ROWS = [
    ["first", "http://example.com/a", "J\u00fcrgen M\u00fcller", 5, datetime.date(2017, 3, 1)],
    ["second", "text with ; and \u6771\u4eac", "Ann", 5.5, datetime.date(1999, 12, 31)],
    ["third", "", "", -3, None],
]


def make_openpyxl():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(HEADER)
    for r in ROWS:
        ws.append(r)
    for row in ws.iter_rows(min_row=2, min_col=5, max_col=5):
        for c in row:
            c.number_format = "yyyy-mm-dd"
    ws["F1"] = "joined"
    ws["F2"] = '=B2&"-x"'  # no cached value: openpyxl never calculates
    calc = wb.create_sheet("Calc")
    calc["A1"] = 1
    calc["A2"] = 2
    calc["B10"] = "=SUM(A1:A2)"
    wb.save("openpyxl.xlsx")


def make_xlsxwriter():
    wb = xlsxwriter.Workbook("xlsxwriter.xlsx")
    ws = wb.add_worksheet("Data")
    day = wb.add_format({"num_format": "dd.mm.yyyy"})
    ws.write_row(0, 0, HEADER)
    for i, r in enumerate(ROWS, start=1):
        for c, v in enumerate(r):
            if isinstance(v, datetime.date):
                ws.write_datetime(i, c, datetime.datetime(v.year, v.month, v.day), day)
            elif v not in (None, ""):
                ws.write(i, c, v)
    ws.write(0, 5, "joined")
    ws.write_formula(1, 5, '=B2&"-x"', None, "first-x")  # cached text result
    ws.write_formula(2, 5, "=1+1")  # cached as 0
    calc = wb.add_worksheet("Calc")
    calc.write(0, 0, 1)
    calc.write_formula(9, 1, "=SUM(A1:A2)", None, "")  # an empty cached value
    wb.close()


def make_ods():
    doc = OpenDocumentSpreadsheet()
    table = Table(name="Data")
    for r in [HEADER[:2], ["first", "http://example.com/a"]]:
        row = TableRow()
        for v in r:
            cell = TableCell(valuetype="string")
            cell.addElement(P(text=v))
            row.addElement(cell)
        table.addElement(row)
    doc.spreadsheet.addElement(table)
    doc.save("sheet.ods")


make_openpyxl()
make_xlsxwriter()
make_ods()
