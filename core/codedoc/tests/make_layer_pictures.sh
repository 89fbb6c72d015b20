#!/usr/bin/env bash
# Makes the dark and light pictures of the layer tests with ImageMagick, into
# the folder given.
set -euo pipefail
out=$1
mkdir -p "$out"
# A navy disc with soft edges on a transparent background (a logo cut out).
convert -size 240x240 xc:none -fill '#1a2a80' -draw 'circle 120,120 120,20' "PNG32:$out/dark_transparent.png"
# A brand colour of pure red (R = 255) in stripes, between dark green ones.
convert -size 240x240 xc:'#104020' -fill '#ff0000' \
  -draw 'rectangle 0,0 59,239' -draw 'rectangle 120,0 179,239' "PNG24:$out/dark_red.png"
# A pale disc on a transparent ground for the light modules: the ground is
# meant to stay transparent in an RGBA export.
convert -size 240x240 xc:none -fill '#fff0c0' -draw 'circle 120,120 120,40' "PNG32:$out/light_transparent.png"
# A pale gradient for the light modules.
convert -size 240x240 gradient:'#fff4d0-#d8ecff' "PNG24:$out/light.png"
# White as the dark modules: a code made unreadable on purpose.
convert -size 240x240 xc:white "PNG24:$out/dark_white.png"
