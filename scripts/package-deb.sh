#!/usr/bin/env bash
# Builds the Debian package of the program into build/package/ (velmora_<version>_<arch>.deb).
# A release build of its own, configured for /usr, so the program's compiled-in data folder is
# the one the package installs to. Extra arguments go to the configure step, for example
#   scripts/package-deb.sh -DVELMORA_HOME_URL=https://example.net -DVELMORA_AUTHOR=某某
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/deb
out=build/package
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELMORA_BUILD_TESTS=OFF \
  -DVELMORA_BUILD_BENCH=OFF \
  "$@"
cmake --build "$build" -j "$(nproc)"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/*.deb
