#!/usr/bin/env bash
# man_options.sh PROGRAM MANPAGE: the options a manual page describes (the tags of its .TP
# paragraphs) must be exactly the options PROGRAM --help names, so neither can gain or lose
# one unnoticed.
set -euo pipefail
program=$1
page=$2

# Short and long option names, and the bare "--", standing alone in the text.
options() {
  grep -oE '(^|[][[:space:],|(])(--?[A-Za-z][A-Za-z0-9-]*|--)([][[:space:],=|)]|$)' |
    sed -E 's/^[][[:space:],|(]//; s/[][[:space:],=|)]$//' | sort -u
}

help=$("$program" --help) || { echo "$program --help failed with status $?" >&2; exit 1; }
from_help=$(printf '%s\n' "$help" | options)

# The line after each .TP is the paragraph's tag; \- is a minus, \fX a font change.
from_page=$(awk 'tag { print; tag = 0; next } /^\.TP/ { tag = 1 }' "$page" |
  sed -E 's/\\-/-/g; s/\\f[BIRP]//g; s/^\.[A-Z]+ //; s/"//g' | options)

if [ -z "$from_help" ] || [ -z "$from_page" ]; then
  echo "no options found: --help gave [${from_help//$'\n'/ }], $page gave [${from_page//$'\n'/ }]" >&2
  exit 1
fi
if [ "$from_help" != "$from_page" ]; then
  echo "options differ between $program --help (<) and $page (>):" >&2
  diff <(printf '%s\n' "$from_help") <(printf '%s\n' "$from_page") >&2 || true
  exit 1
fi
echo "$(basename "$page"): $(printf '%s' "$from_help" | tr '\n' ' ')"
