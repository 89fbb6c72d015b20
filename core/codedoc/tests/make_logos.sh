#!/usr/bin/env bash
# Makes the logos the maximizing tests lay over codes, with ImageMagick, into
# the folder given: palette PNGs (PNG8) as logo files often are, one with a
# transparent ground, and a photo-like one with many shades.
set -euo pipefail
out=$1
mkdir -p "$out"
# A dark disc with a light ring on white paper.
convert -size 120x120 xc:white -fill '#1030a0' -draw 'circle 60,60 60,14' \
  -fill none -stroke '#f0f0f0' -strokewidth 6 -draw 'circle 60,60 60,34' "PNG8:$out/ring.png"
# Lettering on a coloured band, on a transparent ground.
convert -size 200x90 xc:none -fill '#c02020' -draw 'roundrectangle 4,4 195,85 18,18' \
  -fill white -font DejaVu-Sans-Bold -pointsize 44 -gravity center -annotate +0+0 'GLY' "PNG8:$out/lettering.png"
# A soft gradient disc with a dark frame: shades the palette must dither.
convert -size 140x140 radial-gradient:'#ffd040'-'#a01060' -fill none -stroke '#202020' -strokewidth 8 \
  -draw 'rectangle 4,4 135,135' -colors 32 "PNG8:$out/gradient.png"
# ImageMagick's own wizard picture: a drawing with many colours on white.
convert wizard: "PNG8:$out/wizard.png"
# A wide bar with lettering, as a company's name in a band.
convert -size 480x64 xc:'#183c78' -fill '#f2c230' -draw 'rectangle 0,50 479,63' \
  -fill white -font DejaVu-Sans-Bold -pointsize 40 -gravity center -annotate +0-6 'GLYPHORA' "PNG8:$out/bar.png"
