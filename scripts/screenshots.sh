#!/usr/bin/env bash
# Makes the screenshots of the README and the AppStream data again, from the
# recorded games in tests/replays/ and the packed data, into docs/screenshots/
# (the moments are in tools/replay/screenshots.txt).
#
#   bash scripts/screenshots.sh              (build folder: build)
#   BUILD_DIR=build-mine OUT_DIR=/tmp/shots bash scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
out="${OUT_DIR:-docs/screenshots}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target lily_replay -j2 >/dev/null
bash tools/replay/make_screenshots.sh "$build/tools/replay/lily_replay" "$out"
