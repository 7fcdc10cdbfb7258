#!/usr/bin/env bash
# The screenshots of docs/screenshots/: frames of the recorded games in
# tests/replays/, played again headless by lily_replay from the packed data,
# at the moments screenshots.txt names.
#
#   make_screenshots.sh LILY_REPLAY OUT_DIR          writes OUT_DIR/NAME.png
#   make_screenshots.sh --check LILY_REPLAY DIR      makes them again and compares
#                                                    them byte for byte with DIR/NAME.png
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
[ $# = 2 ] || { echo "usage: make_screenshots.sh [--check] LILY_REPLAY DIR" >&2; exit 2; }
replay=$1
dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The settings the recordings were made with (the replay tests use them too).
export LILYFLING_SCORE_SERVER=http://127.0.0.1:8650 LILYFLING_SCORE_KEY=6c696c79666c696e672d6465762d6b31
[ "$check" = yes ] || mkdir -p "$dir"
faults=0
while read -r name recording ms; do
  case "$name" in '' | '#'*) continue ;; esac
  mkdir "$work/$name"
  # A frame is written at the first record at or past its moment: play on a
  # little past it.
  "$replay" "$root/tests/replays/$recording.rec.gz" --until $((ms + 1000)) --frames "$work/$name" \
    --frame-at "$ms" >/dev/null
  frame=$(printf '%s/%s/frame-%07u.png' "$work" "$name" "$ms")
  [ -f "$frame" ] || { echo "make_screenshots: $recording has no frame at $ms ms" >&2; exit 1; }
  if [ "$check" = no ]; then
    cp "$frame" "$dir/$name.png"
    echo "$dir/$name.png"
  elif ! cmp -s "$frame" "$dir/$name.png"; then
    echo "make_screenshots: $dir/$name.png is not what $recording shows at $ms ms today;" \
         "make them again with bash scripts/screenshots.sh" >&2
    faults=$((faults + 1))
  else
    echo "$name.png: as made from $recording at $ms ms"
  fi
done <"$here/screenshots.txt"
exit $((faults > 0))
