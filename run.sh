#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=${GLY_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
if [ -x "$build/bin/glyphora" ]; then
  exec "$build/bin/glyphora" "$@"
fi
echo "The libraries are built; the program itself (bin/glyphora) does not exist yet."
