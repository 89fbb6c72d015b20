#!/usr/bin/env bash
# Makes small logo pictures of every kind the overlay thumbnail opens, with
# ImageMagick, into the folder given: a dark disc with a light ring on a
# plain ground (transparent for the PNG with alpha).
set -euo pipefail
out=$1
mkdir -p "$out"
logo() {  # ground file
  convert -size 120x120 "xc:$1" -fill '#1030a0' -draw 'circle 60,60 60,14' \
    -fill none -stroke '#f0f0f0' -strokewidth 6 -draw 'circle 60,60 60,34' "${@:3}" "$2"
}
logo none "PNG32:$out/alpha.png"
logo white "PNG8:$out/palette.png"
logo white "$out/photo.jpg" -quality 95
logo white "$out/cmyk.tif" -colorspace CMYK -depth 8 -compress lzw
logo white "$out/anim.gif"
logo white "TIFF:$out/UPPER.TIF" -depth 8 -compress none
# All white: as "Dark image" it leaves no code to read.
convert -size 120x120 xc:white "PNG24:$out/white.png"
# Logos of nothing but their ground: a plain white one, and a fully
# transparent one.
convert -size 80x60 xc:white "PNG24:$out/plain.png"
convert -size 80x60 xc:none "PNG32:$out/clear.png"
