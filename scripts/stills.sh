#!/usr/bin/env bash
# Stills of the game's pages, composed by the engine itself from the packed
# game data and the scene layouts, to look at every page before calling the
# pictures done. Writes into out/stills/:
#   PAGE.png           each page (lily_still --list names them)
#   PAGE-on.png        the same page with its buttons lit, where it has buttons
#   frames-SPRITE.png  every frame of an animated sprite in its place, side by side
#
#   bash scripts/stills.sh                  (build folder: build)
#   BUILD_DIR=build-mine OUT_DIR=/tmp/stills bash scripts/stills.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
out="${OUT_DIR:-out/stills}"

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target lily_still -j2

mkdir -p "$out"
"$build/tools/stills/lily_still" --all "$out" >/dev/null
echo "stills: $(ls "$out"/*.png | wc -l) pictures in $out"
