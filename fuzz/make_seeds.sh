#!/usr/bin/env bash
# Makes the picture seeds of the fuzz corpus with ImageMagick (one file a
# format and layout); the other seeds are copies of test fixtures.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus/picture"
mkdir -p "$out"
convert -size 8x6 plasma:fractal -seed 1 -depth 8 "$out/rgb.png"
convert -size 8x6 xc:'rgba(10,20,30,0.5)' -depth 8 "$out/rgba.png"
convert -size 8x6 plasma:fractal -seed 2 -colors 4 "$out/palette.png"
convert -size 16x16 plasma:fractal -seed 3 -quality 80 "$out/baseline.jpg"
convert -size 16x16 plasma:fractal -seed 4 -interlace JPEG -quality 80 "$out/progressive.jpg"
convert -size 8x6 plasma:fractal -seed 5 -colorspace CMYK -compress LZW "$out/cmyk-lzw.tif"
convert -size 40x40 plasma:fractal -seed 6 -define tiff:tile-geometry=16x16 -compress Zip "$out/tiled.tif"
convert -size 8x6 plasma:fractal -seed 7 -interlace Plane -compress None "$out/planar.tif"
