#!/bin/sh
# Runs one test program on the xcb platform against a private Xvfb server, so windows get real
# layout, scroll bars, dialogs and stacking. The server picks a free display number itself and
# reports it (-displayfd), so parallel runs never race for one the way `xvfb-run -a` can.
# With VELMORA_WINDOW_MANAGER=openbox the test runs under openbox: only a window manager puts a
# frame around a window, and a placement that mixes up the frame and the client area drifts only
# there. Exits 77 (reported as skipped) where Xvfb (or the window manager asked for) is missing.
set -eu
manager=${VELMORA_WINDOW_MANAGER:-}
for tool in Xvfb $manager; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (Debian packages xvfb, openbox): skipped"
    exit 77
  fi
done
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
if [ "$manager" = openbox ]; then
  # openbox starts the test once it manages windows, and is told to leave when the test ends.
  : >"$dir/run.sh"
  for arg in "$@"; do
    printf "'%s' " "$(printf '%s' "$arg" | sed "s/'/'\\\\''/g")" >>"$dir/run.sh"
  done
  printf ">'%s/output' 2>&1; echo \$? >'%s/status'; openbox --exit\n" "$dir" "$dir" >>"$dir/run.sh"
  openbox --startup "sh $dir/run.sh" >"$dir/manager.log" 2>&1 &
  test=$!
  wait "$test" || true
  test=
  cat "$dir/output" 2>/dev/null || true
  if [ ! -s "$dir/status" ]; then
    echo "openbox did not run the test:" >&2
    cat "$dir/manager.log" >&2
    exit 1
  fi
  exit "$(cat "$dir/status")"
fi
# In the background, so a CTest timeout that stops this script stops the test and the server.
"$@" &
test=$!
status=0
wait "$test" || status=$?
test=
exit "$status"
