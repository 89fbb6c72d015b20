#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Says what it
# does at each step: the first run installs and builds for a few minutes.
set -euo pipefail
cd "$(dirname "$0")"
echo "run.sh: checking the Debian packages of scripts/deps.txt ..."
./scripts/install-deps.sh
build=${GLY_BUILD_DIR:-build}
echo "run.sh: configuring the build in $build/ ..."
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "run.sh: building (the first time takes a few minutes) ..."
if ! cmake --build "$build" -j "$(nproc)" >"$build/build.log" 2>&1; then
  tail -n 30 "$build/build.log" >&2
  echo "run.sh: the build failed; the whole log is $build/build.log" >&2
  exit 1
fi
if [ ! -x "$build/bin/glyphora" ]; then
  echo "run.sh: the libraries are built, but the program bin/glyphora is not." >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no X display (DISPLAY is not set): the window cannot open." >&2
  exit 1
fi
echo "run.sh: starting $build/bin/glyphora"
exec "$build/bin/glyphora" "$@"
