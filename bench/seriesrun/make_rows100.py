#!/usr/bin/python3
# Writes the 100-row batch sheet of the series benchmark with python3-xlwt.
import xlwt

book = xlwt.Workbook(encoding="utf-8")
ws = book.add_sheet("data")
ws.write(0, 0, "filename")
ws.write(0, 1, "qrdata")
for i in range(1, 101):
    ws.write(i, 0, "code%03d" % i)
    ws.write(i, 1, "https://example.com/item/%05d?batch=2026&row=%d" % (i * 37, i))
book.save("rows100.xls")
