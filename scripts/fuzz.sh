#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan) in build/fuzz and runs them
# one after the other. Any finding (a crash, a failed check, a sanitizer report, a timeout, a
# leak) fails the script; the input that caused it is kept in build/fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds-per-target] [target ...]     e.g. scripts/fuzz.sh 20
#   FUZZ_RUNS=10000000 scripts/fuzz.sh 0 numbertext        a fixed number of executions
#   scripts/fuzz.sh 600 perf                                the speed target, campaign only
#
# Without named targets every target runs except `perf` (it times long texts several times per
# input, far too slow for a short run).
#
# New inputs go to build/fuzz/work/<target> (kept between runs); the committed seeds in
# fuzz/corpus/<target> are only read.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}
[ $# -gt 0 ] && shift
build=build/fuzz

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build/targets.txt"
fi

mkdir -p "$build/artifacts" "$build/logs"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
summary=()
for t in "${targets[@]}"; do
  exe="$build/${t}_fuzz"
  [ -x "$exe" ] || { echo "no such fuzz target: $t" >&2; exit 2; }
  mkdir -p "$build/work/$t"
  args=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=$build/artifacts/$t-")
  case "$t" in
    calculation|brackets) args+=("-dict=fuzz/dicts/calculation.dict") ;;
    # Short units led by the words of the expression language; an input is timed several
    # times over, so it may take a while.
    perf) args=(-timeout=300 -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=$build/artifacts/$t-"
                "-dict=fuzz/dicts/calculation.dict" -max_len=26) ;;
  esac
  # The calculation target checks each text against the rules applied one step at a time, which
  # is quadratic in the length: left to grow, its inputs reach thousands of characters and the
  # rate falls below 1,000 exec/s. Long texts are the business of the unit tests (100,000
  # operators, a 1 MB expression); here the budget goes to many short ones.
  [ "$t" = calculation ] && args+=("-max_len=256")
  if [ -n "${FUZZ_RUNS:-}" ]; then
    args+=("-runs=$FUZZ_RUNS")
  else
    args+=("-max_total_time=$seconds")
  fi
  log="$build/logs/$t.log"
  echo "== $t: ${FUZZ_RUNS:+$FUZZ_RUNS runs}${FUZZ_RUNS:-$seconds s}"
  start=$(date +%s)
  if "$exe" "${args[@]}" "$build/work/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$t")
    tail -n 40 "$log" >&2
  fi
  elapsed=$(( $(date +%s) - start ))
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  summary+=("$(printf '%-15s %-7s %12s execs %6s s' "$t" "$status" "${runs:-?}" "$elapsed")")
done

printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (logs in $build/logs, inputs in $build/artifacts)" >&2
  exit 1
fi
