#!/usr/bin/env bash
# Builds the Debian packages velmora (the windows) and velmora-cli (the command line) with
# dpkg-buildpackage from debian/, and leaves the .deb files in build/package/.
#
# dpkg-buildpackage builds inside the source tree and writes its results into the parent
# folder, so it works on a copy under build/deb/ and the checkout stays clean. Extra -D
# arguments become CMake settings of the build, for example
#   scripts/package-deb.sh -DVELMORA_HOME_URL=https://example.net -DVELMORA_AUTHOR=某某
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh test
root=$PWD
work=$root/build/deb
out=$root/build/package
version=$(dpkg-parsechangelog -S Version)
upstream=${version%-*}

rm -rf "$work"
mkdir -p "$work/velmora-$upstream" "$out"
tar --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -xf - -C "$work/velmora-$upstream"

# -DNAME=VALUE or -DNAME:TYPE=VALUE as set() lines of an initial cache.
settings=$work/settings.cmake
: > "$settings"
for arg in "$@"; do
  case $arg in
    -D*=*)
      name=${arg#-D}; name=${name%%=*}; name=${name%%:*}
      value=${arg#*=}; value=${value//\\/\\\\}; value=${value//\"/\\\"}
      printf 'set(%s "%s" CACHE STRING "")\n' "$name" "$value" >> "$settings" ;;
    *) echo "package-deb: only -DNAME=VALUE arguments are accepted: $arg" >&2; exit 2 ;;
  esac
done
export VELMORA_SETTINGS_CACHE=$settings

jobs=$(nproc)
(cd "$work/velmora-$upstream" && dpkg-buildpackage -us -uc -b -j"$jobs")

# The two packages; the automatic debug-symbol packages (*-dbgsym) stay in build/deb.
rm -f "$out"/*.deb
mv "$work"/velmora_*.deb "$work"/velmora-cli_*.deb "$out"/
ls -1 "$out"/*.deb
# Debian's checks of the packages: any error or warning fails the script.
lintian --fail-on error,warning "$out"/*.deb
