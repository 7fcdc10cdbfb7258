#!/bin/sh
# Renders every play-field SVG to PNG at 1:1 into the folder given (default
# /tmp/playfield-png), for previews and checks; never commit the output.
set -e
out=${1:-/tmp/playfield-png}
here=$(cd "$(dirname "$0")" && pwd)
pics="$here/../../assets/pictures"
mkdir -p "$out"
for svg in "$pics"/*.svg; do
    name=$(basename "$svg" .svg)
    rsvg-convert -o "$out/$name.png" "$svg" || echo "render.sh: could not render $name" >&2
done
