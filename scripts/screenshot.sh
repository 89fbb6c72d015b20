#!/usr/bin/env bash
# Takes a picture of the main window on an X display of its own (Xvfb), as
# the README shows it. Usage: scripts/screenshot.sh [OUT.png] [BUILD_DIR]
# Needs a built bin/glyphora (./run.sh or ./test.sh builds it).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$here/docs/main-window.png}")
build=$(realpath -m "${2:-$here/build}")
if [ -z "${GLY_SCREENSHOT_DISPLAY:-}" ]; then
  # -noreset: the server takes the program and every xdotool and import
  # after it, however they come and go.
  exec env GLY_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$out" "$build"
fi
"$build/bin/glyphora" --resources "$here/resources" </dev/null &
pid=$!
# The program ends with the script, however the script ends.
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
trap 'exit 143' TERM INT HUP
win=$(timeout 90 xdotool search --sync --name '^Glyphora$' | head -1)
[ -n "$win" ] || { echo "screenshot.sh: no window" >&2; exit 1; }
# Taken again until the code shown decodes (the first generation has ended;
# a loaded machine may take long), for at most a minute and a half; without
# a preview there is none to wait for.
end=$((SECONDS + 90))
while :; do
  import -window "$win" "$out"
  if zbarimg -q --raw "$out" >/dev/null 2>&1 || [ $SECONDS -ge $end ]; then break; fi
  sleep 0.2
done
echo "$out"
