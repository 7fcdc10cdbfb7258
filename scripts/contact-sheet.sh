#!/bin/sh
# Contact sheets of every packed picture at 1:1, and of the mirrored casts.
# Usage: scripts/contact-sheet.sh [BUILD_DIR] [OUT_PREFIX]
# Reads the BMPs the packer leaves in BUILD_DIR/assets/bmp (build the
# lily_game_resources_data target first); without them it renders the SVG
# sources instead. Writes OUT_PREFIX-pictures.png and OUT_PREFIX-mirrored.png
# (default /tmp/lilyfling-sheet-*.png).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
prefix=${2:-/tmp/lilyfling-sheet}
pictures="$build/assets/bmp"
if [ ! -d "$pictures" ]; then
    pictures=$(mktemp -d)
    trap 'rm -rf "$pictures"' EXIT
    echo "contact-sheet: no $build/assets/bmp, rendering the SVG sources" >&2
    "$root/tools/art/render.sh" "$pictures"
fi
python3 "$root/tools/contact-sheet/contact_sheet.py" "$pictures" "$root/assets/picture-list.txt" "$prefix"
