#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# GUI tests need a display: the whole run goes under xvfb-run.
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
  # xvfb-run -a takes the first free display number from the one given; a
  # start picked at random keeps two runs on one machine from reaching for
  # the same number at the same moment. -noreset: a server that resets when
  # its last client leaves refuses a client connecting meanwhile, and GUI
  # tests connect one after another.
  run=(xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "${run[@]}")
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
