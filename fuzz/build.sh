#!/usr/bin/env bash
# fuzz/build.sh [BUILD]: configures BUILD (default build-fuzz/) with clang,
# AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage, and
# builds the fuzz targets as libFuzzer programs in BUILD/fuzz/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build-fuzz}"
cov="-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$top/fuzz/coverage_ignore.txt"
# The ignore list is not a dependency CMake sees: a changed list rebuilds all.
if [ -d "$build" ] && [ "$top/fuzz/coverage_ignore.txt" -nt "$build/coverage_ignore.stamp" ]; then
  rm -rf "$build"
fi
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDRAMOR_FUZZ=ON -DDRAMOR_SANITIZE=ON \
  -DCMAKE_C_FLAGS="$cov" -DCMAKE_CXX_FLAGS="$cov" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target dramor_fuzzers
touch "$build/coverage_ignore.stamp"
