#!/usr/bin/env bash
# command_line.sh VELMORA VERSION: the window program's own options answer without a display,
# and what Qt does not take is refused as a usage error before any window opens.
set -uo pipefail
velmora=$1
version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

for option in --version -V; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$velmora" "$option") || fail "$option: status $?"
  [ "$out" = "velmora $version" ] || fail "$option printed [$out]"
done
for option in --help -h; do
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$velmora" "$option" >"$scratch/out" || fail "$option: status $?"
  grep -q -- '--version' "$scratch/out" || fail "$option does not list --version"
done

# Leftovers after Qt's own options: status 2, the reason and the usage on standard error.
check_refused() {
  local expected=$1; shift
  QT_QPA_PLATFORM=offscreen "$velmora" "$@" >"$scratch/out" 2>"$scratch/err"
  local status=$?
  [ "$status" -eq 2 ] || fail "$*: status $status, not 2"
  [ ! -s "$scratch/out" ] || fail "$*: wrote to standard output"
  grep -q "$expected" "$scratch/err" || fail "$*: no [$expected] in $(cat "$scratch/err")"
  grep -q -- '--help' "$scratch/err" || fail "$*: no usage on standard error"
}
check_refused '未知选项：--bogus' --bogus
check_refused '不接受参数：stray' stray
check_refused '未知选项：--bogus' -platform offscreen --bogus
echo "ok"
