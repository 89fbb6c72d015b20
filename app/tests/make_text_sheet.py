#!/usr/bin/python3
# A batch sheet of one row for the escape-symbol tests, written with
# python3-xlwt:
#   make_text_sheet.py OUT.xls data FILENAME QRDATA
#   make_text_sheet.py OUT.xls vcard FILENAME COLUMN=VALUE ...
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xlwt_sheets import VCARD_COLUMNS, sheet  # noqa: E402

out, kind, name = sys.argv[1:4]
if kind == "data":
    sheet(out, [["filename", "qrdata"], [name, sys.argv[4]]])
else:
    values = dict(a.split("=", 1) for a in sys.argv[4:])
    sheet(out, [VCARD_COLUMNS, [name] + [values.get(c, "") for c in VCARD_COLUMNS[1:]]])
