#!/usr/bin/env bash
# Makes the busy animation of the status line (resources/gui/busy.gif, eight
# frames of a turning dot ring) and its resting picture busy_trans.gif (one
# transparent frame of the same size) with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/gui
size=20
frames=()
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for i in 0 1 2 3 4 5 6 7; do
  args=()
  for j in 0 1 2 3 4 5 6 7; do
    # Dot j of the ring; the dot at the head is darkest, the others fade.
    a=$(awk -v j=$j 'BEGIN { printf "%.3f", j * 3.14159265 / 4 }')
    x=$(awk -v a=$a -v s=$size 'BEGIN { printf "%.1f", s/2 + 7*cos(a) }')
    y=$(awk -v a=$a -v s=$size 'BEGIN { printf "%.1f", s/2 + 7*sin(a) }')
    k=$(( (j - i + 8) % 8 ))
    grey=$(( 40 + k * 26 ))
    args+=(-fill "rgb($grey,$grey,$grey)" -draw "circle $x,$y $(awk -v x=$x 'BEGIN { print x + 2 }'),$y")
  done
  convert -size ${size}x${size} xc:none "${args[@]}" "$tmp/f$i.png"
  frames+=("$tmp/f$i.png")
done
convert -delay 10 -loop 0 -dispose background "${frames[@]}" "$out/busy.gif"
convert -size ${size}x${size} xc:none "$out/busy_trans.gif"
