#!/usr/bin/env bash
# Builds the program and starts it. Without a display it runs under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
if [ -x build/dev/app/velmora ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a build/dev/app/velmora "$@"
  fi
  exec build/dev/app/velmora "$@"
fi
example='{[(1+2)*3]^2}/4+sin30'
if [ $# -eq 0 ]; then set -- "$example"; fi
exec build/dev/cli/velmora-cli "$@"
