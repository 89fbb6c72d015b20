#!/usr/bin/python3
# Makes the workbook fixtures written by other programs' libraries (Debian
# python3-openpyxl, python3-xlsxwriter, python3-odf); run once in this folder,
# the files are committed. Each writer lays out its package its own way:
# openpyxl writes inline strings and every formula with an empty cached value,
# xlsxwriter shared strings and formulas cached as 0 (or as given), odfpy an
# OpenDocument spreadsheet that the reader must name rather than call damaged.
# The escape fixtures hold strings with characters XML text can't carry.
# Run with the names of the functions to run (without "make_"), or none for all.
import datetime
import sys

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


# xlsxwriter writes control characters as the format's "_xHHHH_" escape and
# an "_x" of the text as "_x005F_x", in shared strings and (constant_memory)
# in inline strings. The C++ test holds the same texts.
ESCAPED = [
    ("controls", "a\rb\x01c_x0041_d"),
    ("line ends", "tab\there\nLF\r\nCR LF\rCR"),
    ("nul", "x\x00y"),
    ("no escapes", "_x004_ _x00411_ _xG041_ _X0041_ _x0041 x0041_"),
    ("beyond the BMP", "smile \U0001F600, \uFFFE and \uFFFF"),
    ("escapes as text", "_x0041_ and _x005F_, _x005f_"),
]


def make_escapes_xlsxwriter():
    for name, options in [("escapes_shared.xlsx", {}), ("escapes_inline.xlsx", {"constant_memory": True})]:
        wb = xlsxwriter.Workbook(name, options)
        ws = wb.add_worksheet("Data")
        for i, (label, value) in enumerate(ESCAPED):
            ws.write_string(i, 0, label)
            ws.write_string(i, 1, value)
        wb.close()


# openpyxl writes a text as it is given (CR as "&#13;"), and refuses control
# characters: the values are given as the format writes what the cell holds,
# partly in lower-case hex, with surrogate pairs and surrogates alone.
ESCAPED_BY_HAND = [
    ("raw", "a\rb\tc\nd"),
    ("escaped", "a_x000d_b_x0001_c_x005f_x0041_d_x0009_e_x000A_f"),
    ("pair", "_xD83D__xDE00_!"),
    ("high alone", "_xD83D_x"),
    ("low alone", "_xDE00_"),
    ("high before no low", "_xD83D__x0041_"),
    ("two highs", "_xd83d__xD83D__xde00_"),
]


def make_escapes_openpyxl():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    for label, value in ESCAPED_BY_HAND:
        ws.append([label, value])
    wb.save("escapes_openpyxl.xlsx")


ALL = {"openpyxl": make_openpyxl, "xlsxwriter": make_xlsxwriter, "ods": make_ods,
       "escapes_xlsxwriter": make_escapes_xlsxwriter, "escapes_openpyxl": make_escapes_openpyxl}
for what in sys.argv[1:] or ALL:
    ALL[what]()
