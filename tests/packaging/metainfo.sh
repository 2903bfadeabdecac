#!/usr/bin/env bash
# metainfo.sh METAINFO DESKTOPDIR: the AppStream metainfo passes appstreamcli's checks, and the
# desktop entry it launches is one the install ships, under the same id.
set -euo pipefail
metainfo=$1
desktopdir=$2
if ! command -v appstreamcli >/dev/null; then
  echo "SKIP: appstreamcli (Debian package appstream) is not installed"
  exit 77
fi
appstreamcli validate --no-net --pedantic "$metainfo"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launchable" = "$id.desktop" ] || { echo "launchable $launchable is not $id.desktop" >&2; exit 1; }
[ -f "$desktopdir/$launchable" ] || { echo "no desktop entry $desktopdir/$launchable" >&2; exit 1; }
echo "$id: valid, launches $launchable"
