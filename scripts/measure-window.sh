#!/bin/sh
# Measures the window's start: the time from the start of the program until its first window
# is mapped, and its resident memory once the window has stood idle, under Xvfb. SpeedCrunch
# (Debian package speedcrunch) runs in the same rounds when it is installed, and a bare Qt
# window as the floor; the programs take turns, so the machine's load falls on all alike.
#
#   scripts/measure-window.sh [runs] [idle-ms]      (defaults: 15 runs, 2000 ms idle)
#
# BUILD_DIR picks the build folder (default build/dev, made with the dev preset when missing);
# KEEP_SCRATCH=1 keeps the scratch folder with every run's figures and the programs' messages.
# Prints each program's medians and, with SpeedCrunch present, the ratio of the start times.
set -eu

cd "$(dirname "$0")/.."
runs=${1:-15}
idle=${2:-2000}
build=${BUILD_DIR:-build/dev}

if [ ! -f "$build/CMakeCache.txt" ]; then
    if [ "$build" = build/dev ]; then
        cmake --preset dev >/dev/null
    else
        echo "measure-window: $build is not a configured build folder" >&2
        exit 2
    fi
fi
cmake --build "$build" --target velmora window_probe bare_window >/dev/null
command -v xvfb-run >/dev/null || { echo "measure-window: xvfb-run (package xvfb) is missing" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ -z "${KEEP_SCRATCH:-}" ] || { trap - EXIT; echo "measure-window: keeping $scratch"; }
# Fresh settings folders, so no program starts with a user's state and none keeps any.
mkdir -p "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 700 "$scratch/runtime"

peer=""
if command -v speedcrunch >/dev/null; then
    peer=speedcrunch
else
    echo "measure-window: SpeedCrunch is not installed (apt-get install speedcrunch); measuring without it"
fi

cat >"$scratch/rounds.sh" <<EOF
set -e
i=0
while [ \$i -lt $runs ]; do
    i=\$((i + 1))
    "$build/bench/window_probe" --runs 1 --idle-ms $idle --label velmora -- "$build/app/velmora"
    if [ -n "$peer" ]; then
        "$build/bench/window_probe" --runs 1 --idle-ms $idle --label speedcrunch -- speedcrunch
    fi
    "$build/bench/window_probe" --runs 1 --idle-ms $idle --label bare-qt -- "$build/bench/bare_window"
done
EOF

LC_ALL=C.UTF-8 XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
    XDG_RUNTIME_DIR="$scratch/runtime" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh "$scratch/rounds.sh" 2>"$scratch/stderr" |
    grep ' run ' >"$scratch/runs" || { cat "$scratch/stderr" >&2; exit 1; }

for program in velmora $peer bare-qt; do
    if [ "$(grep -c "^$program run " "$scratch/runs")" -ne "$runs" ]; then
        echo "measure-window: $program did not map a window in every run" >&2
        grep -v XDG_RUNTIME_DIR "$scratch/stderr" | tail -n 5 >&2
        exit 1
    fi
done

median() { # label field
    grep "^$1 run " "$scratch/runs" | sed -n "s/.*$2=\([0-9.]*\).*/\1/p" | sort -n |
        awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m }'
}

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Runs: $runs per program, interleaved; memory read after $idle ms idle (VmRSS)"
printf '%-12s %14s %16s\n' program "map ms (median)" "RSS MiB (median)"
for program in velmora $peer bare-qt; do
    printf '%-12s %14s %16s\n' "$program" "$(median "$program" map_ms)" "$(median "$program" rss_mib)"
done
if [ -n "$peer" ]; then
    ratio=$(awk -v a="$(median velmora map_ms)" -v b="$(median speedcrunch map_ms)" 'BEGIN { printf "%.2f", a / b }')
    echo "velmora / speedcrunch start time: $ratio (target at most 0.60)"
fi
echo "velmora idle memory: $(median velmora rss_mib) MiB (target at most 50)"
