#!/usr/bin/python3
# Reads the first card of a file with python3-vobject and prints the bytes of
# its NOTE value in UTF-8 as hexadecimal digits: line ends are seen as they
# are. Usage: vobject_note.py CARD.vcf
import sys

import vobject

with open(sys.argv[1], "rb") as f:
    card = vobject.readOne(f.read().decode("utf-8"))
print(card.note.value.encode("utf-8").hex())
