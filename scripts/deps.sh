#!/usr/bin/env bash
# Installs whichever Debian 12 packages of scripts/packages.txt are missing.
#   deps.sh run    what building and running the program needs
#   deps.sh test   that and everything the tests, benchmarks, fuzzing and packaging need (default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${1:-test}
case "$mode" in
  run) groups=" run " ;;
  test) groups=" run test " ;;
  *) echo "usage: deps.sh run|test" >&2; exit 2 ;;
esac
wanted=()
group=""
while IFS= read -r line; do
  line=${line%%#*}
  line=$(echo "$line" | tr -d '[:space:]')
  [ -z "$line" ] && continue
  if [[ $line =~ ^\[(.*)\]$ ]]; then group=${BASH_REMATCH[1]}; continue; fi
  [[ $groups == *" $group "* ]] && wanted+=("$line")
done < "$here/packages.txt"
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
[ "$mode" = test ] || exit 0
# The locale tests want a comma-decimal locale; generate it once.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  if [ -f /etc/locale.gen ]; then
    "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    "${sudo_cmd[@]}" locale-gen >/dev/null
  fi
fi
