#!/usr/bin/python3
# A batch sheet of N rows for the desktop tests, written with python3-xlwt:
# make_rows_xls.py OUT.xls N
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xlwt_sheets import sheet  # noqa: E402

n = int(sys.argv[2])
sheet(sys.argv[1], [["filename", "qrdata"]] + [["row%04d" % i, "desktop row %d" % i] for i in range(1, n + 1)])
