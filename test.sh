#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# GUI tests need a display: the whole run gets an X server of its own (Xvfb).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=${GLY_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" 2>&1 | grep -Ev '^\[ *[0-9]+%\]|^-- |Built target|Consolidate compiler' || true
cmake --build "$build" -j "$jobs" >/dev/null   # fail here when the build failed
cd "$build"
run=(ctest --output-on-failure -j "$jobs" "$@")
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display number itself and writes it once it accepts
  # clients (xvfb-run -a guesses one first, which fails when another run on
  # the machine takes the same number at the same moment). It ends with
  # this script.
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -f "$fifo"' EXIT
  trap 'exit 143' TERM INT HUP
  number=
  read -r -t 120 number <"$fifo" || true
  [ -n "$number" ] || { echo "test.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$number
fi
# CTest's output is kept in ctest.log; its summary line comes again last,
# where the reader of a long log looks first.
set +e
"${run[@]}" </dev/null 2>&1 | tee ctest.log
status=${PIPESTATUS[0]}
set -e
summary=$(grep -E '^[0-9]+% tests passed' ctest.log | tail -1)
echo "$(basename "$PWD"): ${summary:-CTest gave no summary (exit status $status)}"
exit "$status"
