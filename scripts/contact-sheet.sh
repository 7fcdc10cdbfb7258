#!/bin/sh
# Contact sheets of every packed picture at 1:1, and of the mirrored casts.
# Usage: scripts/contact-sheet.sh [BUILD_DIR] [OUT_PREFIX]
#        scripts/contact-sheet.sh --svg [OUT_PREFIX]
# Builds the packed data (target lily_game_resources_data) in BUILD_DIR
# (default build/, configured first when it is new), so the sheets show the
# 8-bit BMPs the packer leaves in BUILD_DIR/assets/bmp exactly as packed, never
# stale ones. With --svg it renders the SVG sources instead, without a build.
# Writes OUT_PREFIX-pictures.png and OUT_PREFIX-mirrored.png
# (default /tmp/lilyfling-sheet-*.png).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$1" = "--svg" ]; then
    prefix=${2:-/tmp/lilyfling-sheet}
    pictures=$(mktemp -d)
    trap 'rm -rf "$pictures"' EXIT
    "$root/tools/pictures/render.sh" "$pictures"
else
    build=${1:-$root/build}
    prefix=${2:-/tmp/lilyfling-sheet}
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
    cmake --build "$build" --target lily_game_resources_data -j2 >/dev/null
    pictures="$build/assets/bmp"
fi
python3 "$root/tools/contact-sheet/contact_sheet.py" "$pictures" "$root/assets/picture-list.txt" "$prefix"
