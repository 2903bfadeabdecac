#!/usr/bin/env bash
# Builds everything and runs every test: once normally, once under AddressSanitizer and UBSan,
# then every fuzz target for a short, bounded time. Also builds the whole tree with GCC in
# Release and with clang in Debug and Release, warnings as errors, so a new warning fails CI.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
jobs=$(nproc)
cmake --preset dev -DVELMORA_WERROR=ON
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
for preset in ci-release ci-clang-debug ci-clang-release; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
# Every fuzz target for a bounded time; any finding fails the run.
bash scripts/fuzz.sh 15
