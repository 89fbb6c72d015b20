#!/usr/bin/env bash
# Makes the small picture files the thumbnail tests read, with ImageMagick,
# into the folder given: one of each kind the thumbnail opens.
set -euo pipefail
out=$1
mkdir -p "$out"
# 100 x 50 with a transparent left half and a red right half.
convert -size 100x50 xc:none -fill red -draw 'rectangle 50,0 99,49' "PNG32:$out/alpha.png"
convert -size 40x60 xc:'#3366cc' -fill yellow -draw 'rectangle 0,0 19,29' "PNG8:$out/palette.png"
convert -size 64x32 xc:'#22aa44' -quality 95 "$out/photo.jpg"
convert -size 30x30 xc:'#cc2222' -colorspace CMYK -depth 8 -compress lzw "$out/cmyk.tif"
convert -size 20x80 xc:'#8844cc' "$out/anim.gif"
convert -size 50x101 xc:'#00aaaa' -depth 8 -compress none "TIFF:$out/UPPER.TIF"
# A PNG cut short: the image library can't read it, though the file is there.
convert -size 30x30 xc:'#555555' "PNG24:$out/full.png"
head -c 60 "$out/full.png" > "$out/damaged.png"
# The same kinds under the names cameras, scanners and other systems give
# them: capital letters and the long forms.
convert -size 64x32 xc:'#22aa44' -quality 95 "JPEG:$out/PHOTO.JPG"
convert -size 24x12 xc:'#aa2244' -quality 95 "JPEG:$out/scan.jpeg"
convert -size 12x24 xc:'#2244aa' -quality 95 "JPEG:$out/SCAN.JPEG"
convert -size 20x20 xc:'#3366cc' "PNG24:$out/LOGO.PNG"
convert -size 30x30 xc:'#cc2222' -colorspace CMYK -depth 8 -compress lzw "TIFF:$out/page.tiff"
convert -size 30x30 xc:'#22cc22' -depth 8 -compress none "TIFF:$out/PAGE.TIFF"
convert -size 20x80 xc:'#8844cc' "GIF:$out/ANIM.GIF"
echo "no picture" > "$out/notes.txt"
