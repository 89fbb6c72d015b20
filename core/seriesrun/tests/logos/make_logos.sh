#!/usr/bin/env bash
# Makes the logos of the written-size trust cases with ImageMagick, into the
# folder given (default: this script's folder): one of each kind a user lays
# over a code.
set -euo pipefail
out=${1:-$(cd "$(dirname "$0")" && pwd)}
mkdir -p "$out"
# An emblem: a dark disc with a white ring, on transparent ground.
convert -size 160x160 xc:none -fill '#14306e' -draw 'circle 80,80 80,2' \
  -fill none -stroke white -strokewidth 14 -draw 'circle 80,80 80,34' "PNG32:$out/emblem.png"
# A photograph-like picture: seeded plasma, opaque RGB.
convert -seed 28 -size 150x150 plasma:tomato-steelblue "PNG24:$out/photo.png"
# A square mark on white paper, whose ground can be keyed away.
convert -size 120x120 xc:white -fill '#962014' -draw 'rectangle 10,10 109,109' \
  -fill '#fac800' -draw 'rectangle 40,40 79,79' "PNG24:$out/paper.png"
# Translucent stripes, wider than high.
convert -size 300x150 xc:none -fill 'rgba(0,0,0,0.78)' \
  -draw 'rectangle 0,0 6,149 rectangle 14,0 20,149 rectangle 28,0 34,149 rectangle 42,0 48,149 rectangle 56,0 62,149 rectangle 70,0 76,149 rectangle 84,0 90,149 rectangle 98,0 104,149 rectangle 112,0 118,149 rectangle 126,0 132,149 rectangle 140,0 146,149 rectangle 154,0 160,149 rectangle 168,0 174,149 rectangle 182,0 188,149 rectangle 196,0 202,149 rectangle 210,0 216,149 rectangle 224,0 230,149 rectangle 238,0 244,149 rectangle 252,0 258,149 rectangle 266,0 272,149 rectangle 280,0 286,149 rectangle 294,0 299,149' \
  "PNG32:$out/stripes.png"
# A soft glow: a red disc whose alpha falls off to its edge.
convert -size 90x90 radial-gradient:'rgba(200,60,20,1)-rgba(200,60,20,0)' "PNG32:$out/glow.png"
# A palette icon: a grey and white checkerboard.
convert -size 96x96 pattern:checkerboard "PNG8:$out/checker.png"
