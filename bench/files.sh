#!/usr/bin/env bash
# Peak memory and time of velmora-cli on large inputs, each made on the fly in a scratch folder
# and removed afterwards (the 1 GB file needs 1 GB of disk for the input, 2.5 GB for the results):
#   --file on 100 MB and 1 GB of `1+1` lines, with a results file;
#   the same 100 MB through a pipe as standard input (answers flushed when no input waits);
#   --file - from a pipe whose first line is Chinese, so the whole pipe is kept aside on the
#   disk while the encoding is settled;
#   one 50 MB line of a sum, and one of 25 MB for the time's growth.
# Peak memory is /usr/bin/time's maximum resident set size.
#
#   bench/files.sh [build-dir]        (default build/dev)
#   SKIP_GIGABYTE=1 leaves out the 1 GB file.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
cli=$build/cli/velmora-cli
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-files-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

lines() { # bytes -> a file of `1+1` lines of about that size on standard output
    python3 -c "import sys; sys.stdout.write('1+1\n' * ($1 // 4))"
}
measure() { # name, then the command (a shell string, run in the scratch folder)
    local name=$1 command=$2
    (cd "$scratch" && /usr/bin/time -f '%e %U %M' -o time.txt \
        bash -c "$command" >/dev/null) || { echo "$name: failed"; return 1; }
    read -r elapsed user peak <"$scratch/time.txt"
    printf '%-44s %8.2f s %8.2f s user %9.1f MiB peak\n' "$name" "$elapsed" "$user" \
        "$(echo "$peak / 1024" | bc -l)"
}
cli=$(realpath "$cli")
echo "velmora-cli: $cli"
printf '%-44s %10s %15s %18s\n' case elapsed cpu memory

lines 100000000 >"$scratch/100mb.txt"
measure "--file 100 MB, 25 M lines, --results" \
    "'$cli' --file 100mb.txt --results results.txt"
measure "standard input (pipe), 100 MB" "cat 100mb.txt | '$cli'"
measure "--file - (pipe), 100 MB, Chinese first line" \
    "{ printf '\\xe5\\x8a\\xa0\\n'; cat 100mb.txt; } | '$cli' --file - 2>/dev/null; test \$? = 1"
rm -f "$scratch/100mb.txt" "$scratch/results.txt"

if [ "${SKIP_GIGABYTE:-0}" != 1 ]; then
    lines 1000000000 >"$scratch/1gb.txt"
    measure "--file 1 GB, 250 M lines, --results" "'$cli' --file 1gb.txt --results results.txt"
    rm -f "$scratch/1gb.txt" "$scratch/results.txt"
fi

for mb in 25 50; do
    python3 -c "import sys; n = $mb * 1000000 // 4; sys.stdout.write('+'.join(['1.5'] * n) + '\n')" \
        >"$scratch/line.txt"
    measure "one line of a sum, $mb MB" "'$cli' --file line.txt"
done
