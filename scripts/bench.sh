#!/usr/bin/env bash
# Every speed figure of bench/RESULTS.md in one run: the engine's benchmarks (the rule families
# with their doubling ratios), velmora-cli against bc -l (the families bc has too), velmora-cli's
# memory on large files, the window's compute list and history, and the window's start against
# SpeedCrunch (when installed) under Xvfb. Needs an otherwise quiet machine for figures worth
# recording.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== engine"
build/dev/bench/eval_bench --benchmark_filter=-BM_Family --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo "== engine: rule families of 100,000 terms (doubling: against half the terms; vs_sum: against a plain sum)"
build/dev/bench/eval_bench --benchmark_filter=BM_Family --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
echo "== engine: the same with a steady heap (glibc keeps freed memory instead of faulting in fresh pages for each calculation)"
MALLOC_MMAP_THRESHOLD_=1000000000 MALLOC_TRIM_THRESHOLD_=1000000000 \
  build/dev/bench/eval_bench --benchmark_filter=BM_Family --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
echo "== velmora-cli against bc -l"
build/dev/bench/peer_compare 100000 100000 5 3
echo "== files: velmora-cli's peak memory and time on large files, pipes and one long line"
bash bench/files.sh build/dev
echo "== engine: peak memory on one line of 25 and 50 MB, per kind of line"
build/dev/bench/longline_memory 25 50
echo "== window: compute list, export, history"
QT_QPA_PLATFORM=offscreen build/dev/bench/window_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
echo "== window: start and idle memory"
BUILD_DIR=build/dev bash scripts/measure-window.sh 15 2000
