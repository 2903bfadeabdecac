#!/usr/bin/env bash
# Builds the main window and saves docs/screenshot.png: the window as it stands after two
# calculations, drawn on a virtual X display (xvfb-run) so it works on a headless machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
cmake --preset dev >/dev/null
cmake --build --preset dev --target app_screenshot -j "$(nproc)"
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" build/dev/tests/app/app_screenshot docs/screenshot.png "$@"
echo "wrote docs/screenshot.png"
