#!/bin/sh
# Runs one test program on the xcb platform against a private Xvfb server, so windows get real
# layout, scroll bars, dialogs and stacking. The server picks a free display number itself and
# reports it (-displayfd), so parallel runs never race for one the way `xvfb-run -a` can.
# Exits 77 (reported as skipped) where Xvfb is not installed.
set -eu
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed (Debian package xvfb): skipped"
  exit 77
fi
dir=$(mktemp -d)
server=
test=
cleanup() {
  for pid in $test $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
number=
read -r number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$dir"
# In the background, so a CTest timeout that stops this script stops the test and the server.
"$@" &
test=$!
status=0
wait "$test" || status=$?
test=
exit "$status"
