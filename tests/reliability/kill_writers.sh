#!/bin/bash
# Kills the writers of a replaced file with SIGKILL at random instants, before, during and after
# the write: velmora-cli writing a results file, the window exporting its history, and the
# settings file written over and over. After every kill the target's folder must hold the old
# file or the complete new one, byte for byte, and no other file. The one exception is the
# hidden temporary a writer names in the instant before moving it over the old file; it must
# carry that writer's own recognisable name, and the next complete write in the folder must
# remove it.
#
# The delays are spread over one and a half times a full run, measured here first. A writer
# whose kills all found the same file fails the test, as does the command line or the export when
# no kill came while the new file was open: the delays did not cover the write. The summary
# tells the kills that came after the writer had ended apart, as they show nothing of a kill.
#
# Usage: kill_writers.sh VELMORA_CLI EXPORT_DRIVER   (VELMORA_KILLS sets the kills per writer)

set -u
cli=$1
driver=$2
kills=${VELMORA_KILLS:-30}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-kill.XXXXXX") || exit 1
log=$work/writers.log
writer=0
cleanup() {
    if [[ $writer != 0 ]]; then
        kill -KILL "$writer" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -s $log ]]; then
        echo "the writers' last messages:" >&2
        tail -n 5 "$log" >&2
    fi
    exit 1
}

now_us() {
    now=${EPOCHREALTIME//[!0-9]/}
    now=$((10#$now))
}

# Checks the folder after a writer ended: sets `outcome` to old or new and `litter` to the
# hidden temporaries of writer `pid`; anything else fails the test.
inspect() {
    local dir=$1 name=$2 pid=$3 old=$4 new=$5 entry
    local pattern="^\\.${name//./\\.}\\.velmora-${pid}-[0-9a-z]+\\.tmp\$"
    litter=()
    for entry in "$dir"/* "$dir"/.*; do
        entry=${entry##*/}
        case $entry in
        . | .. | "$name" | '*' | '.*') continue ;;
        esac
        [[ $entry =~ $pattern ]] || fail "$name: a stray file after writer $pid: $(ls -lA "$dir")"
        litter+=("$entry")
    done
    [[ -f $dir/$name ]] || fail "$name: the file is gone after writer $pid: $(ls -lA "$dir")"
    if cmp -s "$dir/$name" "$old"; then
        outcome=old
    elif cmp -s "$dir/$name" "$new"; then
        outcome=new
    else
        fail "$name: neither the old nor the new file after writer $pid" \
            "($(stat -c %s "$dir/$name") bytes; old $(stat -c %s "$old"), new $(stat -c %s "$new"))"
    fi
}

# Runs a writer to its end over the old file; it must succeed, leave exactly the new file and
# nothing else. Sets `elapsed` in microseconds.
complete_write() {
    local dir=$1 name=$2 old=$3 new=$4
    shift 4
    cp "$old" "$dir/$name"
    local start
    now_us
    start=$now
    "$@" >/dev/null 2>>"$log" &
    writer=$!
    wait "$writer"
    local status=$?
    local pid=$writer
    writer=0
    now_us
    elapsed=$((now - start))
    [[ $status == 0 ]] || fail "$name: a complete write failed with status $status"
    inspect "$dir" "$name" "$pid" "$old" "$new"
    [[ $outcome == new && ${#litter[@]} == 0 ]] ||
        fail "$name: a complete write left the $outcome file and ${litter[*]}"
}

# kill_loop LABEL DIR NAME OLD NEW SPAN_US NEED_MIDWRITE -- KILLED_COMMAND... -- COMPLETE_COMMAND...
kill_loop() {
    local label=$1 dir=$2 name=$3 old=$4 new=$5 span=$6 need_mid=$7
    shift 8
    local killed=() complete=()
    while [[ $1 != -- ]]; do
        killed+=("$1")
        shift
    done
    shift
    complete=("$@")
    local on_old=0 on_new=0 finished=0 mid=0 cleared=0 i delay status pid open
    for i in $(shuf -i 0-$((kills - 1))); do
        # One delay in each of `kills` equal slices of the span, the slices in random order.
        delay=$(((i * 32768 + RANDOM) * span / (32768 * kills)))
        cp "$old" "$dir/$name"
        "${killed[@]}" >/dev/null 2>>"$log" &
        writer=$!
        sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
        # Whether the replacement's file (unnamed, or named in the last instant) is open now.
        open=$(find "/proc/$writer/fd" -maxdepth 1 \( -lname "$dir/#*" -o -lname "$dir/.*" \) \
            -print -quit 2>/dev/null)
        kill -KILL "$writer" 2>/dev/null
        wait "$writer" 2>/dev/null # no "Killed" notice from the shell
        status=$?
        pid=$writer
        writer=0
        [[ $status == 137 || $status == 0 ]] || fail "$label: the writer failed with status $status"
        inspect "$dir" "$name" "$pid" "$old" "$new"
        [[ $status == 137 && -n $open ]] && ((++mid))
        if [[ $outcome == old ]]; then
            ((++on_old))
        else
            ((++on_new))
            [[ $status == 0 ]] && ((++finished))
        fi
        if ((${#litter[@]} > 0)); then
            ((++cleared))
            complete_write "$dir" "$name" "$old" "$new" "${complete[@]}"
        fi
    done
    echo "$label: $kills kills: $on_old found the old file, $on_new the new one" \
        "($finished of them after the writer had ended); $mid killed with a replacement open;" \
        "$cleared left a hidden temporary, removed by the next write"
    ((on_old > 0 && on_new > 0)) ||
        fail "$label: every kill found the same file; the delays missed the write"
    if [[ $need_mid == yes ]] && ((mid == 0)); then
        fail "$label: no kill landed while the new file was being written"
    fi
}

in=$work/input
mkdir -p "$in" "$work/cli" "$work/export" "$work/settings"

# Runs `complete_write` twice and sets `full` to the longer time: the kills' delays are spread
# over one and a half times that.
time_full_run() {
    complete_write "$@"
    full=$elapsed
    complete_write "$@"
    ((elapsed > full)) && full=$elapsed
}

# 1. velmora-cli --file big.txt --results results.txt, 600,000 lines: the results file is
# written as the lines are computed, so the replacement is open for nearly the whole run.
lines=600000
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) print "1+1" }' >"$in/big.txt"
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "1+1=2.00\r\n" }' >"$in/cli.new"
printf '2*3=6.00\r\n' >"$in/cli.old"
run=("$cli" --file "$in/big.txt" --results "$work/cli/results.txt")
time_full_run "$work/cli" results.txt "$in/cli.old" "$in/cli.new" "${run[@]}"
kill_loop "velmora-cli results file (full run $((full / 1000)) ms)" "$work/cli" results.txt \
    "$in/cli.old" "$in/cli.new" $((full * 3 / 2)) yes -- "${run[@]}" -- "${run[@]}"

# 2. The window's export of a history of 150,000 lines over an earlier results file, 8 times
# in a row: filling the history takes several times as long as one export.
lines=150000
awk -v n=$lines 'BEGIN { printf "1+1=2.00\r\n"
    for (i = 1; i <= n; i++) printf "%d+0=%d.00\r\n", i, i }' >"$in/export.new"
printf '9=9.00\r\n' >"$in/export.old"
run=("$driver" export "$work/export/results.txt" "$lines" 8 "$work/window/settings.ini")
once=("$driver" export "$work/export/results.txt" "$lines" 1 "$work/window/settings.ini")
time_full_run "$work/export" results.txt "$in/export.old" "$in/export.new" "${run[@]}"
kill_loop "window export (full run $((full / 1000)) ms)" "$work/export" results.txt \
    "$in/export.old" "$in/export.new" $((full * 3 / 2)) yes -- "${run[@]}" -- "${once[@]}"

# 3. The settings file, written again and again with precision 7 and 3 in turn: each kill must
# find one of the two complete files, the comment and the other section kept. The delays cover
# the start-up and a quarter of a second of writes; the count only bounds a writer left running.
printf '; notes the program keeps\n[Settings]\nfs=3\n[Other]\nkey=value\n' >"$in/settings.old"
printf '; notes the program keeps\n[Settings]\nfs=7\n[Other]\nkey=value\n' >"$in/settings.new"
settings=$work/settings/settings.ini
complete_write "$work/settings" settings.ini "$in/settings.old" "$in/settings.new" \
    "$driver" settings "$settings" 1
kill_loop "settings file, old fs=3, new fs=7 (one write $((elapsed / 1000)) ms with start-up)" \
    "$work/settings" settings.ini "$in/settings.old" "$in/settings.new" $((elapsed + 250000)) no \
    -- "$driver" settings "$settings" 5000 -- "$driver" settings "$settings" 1
