#!/usr/bin/env bash
# Draws the three empty-thumbnail icons of resources/gui with ImageMagick:
# a 50 x 50 box with a thin frame and a diagonal cross, on the colour the
# picture slot stands for (the logo slot gets a small QR-like corner mark).
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/resources/gui
mkdir -p "$out"
draw() {  # name background ink
  convert -size 50x50 "xc:$2" -fill none -stroke "$3" -strokewidth 1 \
    -draw 'rectangle 0,0 49,49' -draw 'line 0,0 49,49' -draw 'line 49,0 0,49' \
    "${@:4}" -strip "PNG32:$out/$1"
}
draw emptyim_black.png '#202020' '#b0b0b0'
draw emptyim_white.png '#f4f4f4' '#707070'
draw emptyim_gly.png '#e8e8e8' '#808080' -fill '#303030' -stroke none \
  -draw 'rectangle 4,4 15,15' -fill '#e8e8e8' -draw 'rectangle 6,6 13,13' \
  -fill '#303030' -draw 'rectangle 8,8 11,11'
