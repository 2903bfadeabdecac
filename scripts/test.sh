#!/usr/bin/env bash
# Builds everything and runs every test: once normally, once under AddressSanitizer and UBSan,
# then every fuzz target for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
# Every fuzz target for a bounded time; any finding fails the run.
bash scripts/fuzz.sh 15
