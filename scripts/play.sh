#!/usr/bin/env bash
# Installs what the game needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Each option the build depends on is stated, so that a folder test.sh
# configured last (warnings as errors) is set back: a newer compiler's warning
# must not keep a player from the game.
# The tests are left out: their tools come with scripts/deps-test.sh.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLILYFLING_WERROR=OFF -DLILYFLING_TESTS=OFF
cmake --build build -j"$(nproc)" --target lilyfling lilyfling-scores
exec ./build/lilyfling
