#!/usr/bin/env python3
"""Writes shared-strips.tif: an uncompressed 8-bit grey TIFF of 8192 x 8192
pixels whose 8192 one-row strips all point at the same 8192 bytes, so that
about 73 KB describe a 64 MB picture."""
import struct
import sys

W = H = 8192
out = sys.argv[1] if len(sys.argv) > 1 else "shared-strips.tif"
entries = []  # (tag, type, count, value or offset)
header = 8
n_tags = 8
ifd_size = 2 + n_tags * 12 + 4
offsets_at = header + ifd_size
counts_at = offsets_at + 4 * H
data_at = counts_at + 4 * H
tags = [
    (256, 4, 1, W),            # ImageWidth
    (257, 4, 1, H),            # ImageLength
    (258, 3, 1, 8),            # BitsPerSample
    (259, 3, 1, 1),            # Compression: none
    (262, 3, 1, 1),            # Photometric: black is zero
    (273, 4, H, offsets_at),   # StripOffsets
    (278, 4, 1, 1),            # RowsPerStrip
    (279, 4, H, counts_at),    # StripByteCounts
]
b = bytearray(b"II*\0" + struct.pack("<I", header))
b += struct.pack("<H", n_tags)
for tag, typ, count, value in tags:
    if typ == 3 and count == 1:
        b += struct.pack("<HHIHH", tag, typ, count, value, 0)
    else:
        b += struct.pack("<HHII", tag, typ, count, value)
b += struct.pack("<I", 0)
b += struct.pack("<%dI" % H, *([data_at] * H))
b += struct.pack("<%dI" % H, *([W] * H))
b += bytes(range(256)) * (W // 256)
open(out, "wb").write(b)
