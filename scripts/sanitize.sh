#!/usr/bin/env bash
# Builds the whole tree with clang under AddressSanitizer and UBSan in
# build-asan/ and runs every test there with leak detection on (only
# fontconfig's own leaks suppressed), so a leak, an overflow, an
# out-of-bounds read or undefined behaviour fails the run. CI runs it after
# the ordinary build (.ci/run); it also proves that the tree builds with clang.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh  # clang before the first configure
build=${GLY_ASAN_BUILD_DIR:-build-asan}
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:detect_stack_use_after_return=0
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The compilers and flags go into the build folder's cache once; test.sh then
# builds and runs it like the ordinary one. Test discovery runs the test
# programs while building, so the options above are set first.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLY_BENCH=OFF \
  -DCMAKE_C_FLAGS="$san -fno-omit-frame-pointer" -DCMAKE_CXX_FLAGS="$san -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" >/dev/null
GLY_BUILD_DIR="$build" exec ./test.sh "$@"
