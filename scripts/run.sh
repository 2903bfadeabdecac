#!/usr/bin/env bash
# Builds the program (without the tests) and starts it. Without a display it runs under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"
if [ -x build/run/app/velmora ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a build/run/app/velmora "$@"
  fi
  exec build/run/app/velmora "$@"
fi
example='{[(1+2)*3]^2}/4+sin30'
if [ $# -eq 0 ]; then set -- "$example"; fi
exec build/run/cli/velmora-cli "$@"
