#!/usr/bin/env bash
# Fuzzes every parser with clang's libFuzzer under ASan/UBSan.
#   scripts/fuzz.sh [seconds per target] [parallel jobs, at most 4] [target ...]
# Builds the fuzz targets in build-fuzz/, runs each target for the given time
# on a scratch corpus in build-fuzz/corpus/ (seeded from fuzz/corpus, which
# stays as committed; a later run goes on from it) and prints the executions
# each one ran. Findings land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=${2:-4}
[ "$jobs" -gt 4 ] && jobs=4
shift 2 2>/dev/null || shift $#
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_project fuzz_vcard fuzz_xls fuzz_xlsx fuzz_picture fuzz_datatext fuzz_encoder)
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (Debian clang, libclang-rt-14-dev)"; exit 1; }

build=build-fuzz
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLY_BENCH=OFF -DGLY_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
mkdir -p "$build/findings" "$build/logs"
run_one() {
  local t=$1 work="$build/corpus/$1"
  # A later run goes on from the corpus the earlier runs grew.
  mkdir -p "$work"
  cp -rn "fuzz/corpus/${t#fuzz_}/." "$work/"
  local asan=$ASAN_OPTIONS
  # glib has no frame pointers: the suppression of libgsf's own leak needs
  # the slow unwinder to see the library's frames.
  case $t in fuzz_xls|fuzz_xlsx) asan=$asan:fast_unwind_on_malloc=0 ;; esac
  ASAN_OPTIONS=$asan "$build/bin/$t" "$work" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/findings/$t-" -print_final_stats=1 >"$build/logs/$t.log" 2>&1 || true
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' || echo "?")
  if grep -q 'ERROR: \|finding:\|SUMMARY: ' "$build/logs/$t.log"; then
    echo "$t: FINDING after $execs executions (see $build/logs/$t.log)"
  else
    echo "$t: $execs executions, no finding"
  fi
}
export -f run_one
export build secs
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
