#!/bin/sh
# journal_kill.sh VELMORA: runs journal_kill.py with its own D-Bus session and accessibility
# bus, on the display tests/on-display.sh gives. Exits 77 (skipped) without the tools.
set -eu
here=$(dirname "$0")
if ! command -v dbus-run-session >/dev/null 2>&1 || [ ! -x /usr/libexec/at-spi-bus-launcher ]; then
  echo "dbus-run-session or at-spi-bus-launcher is not installed: skipped"
  exit 77
fi
exec dbus-run-session -- sh -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  status=0
  /usr/bin/python3 "$1" "$2" || status=$?
  kill "$launcher" 2>/dev/null || true
  exit "$status"' sh "$here/journal_kill.py" "$1"
