#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test, then
# builds the Debian packages and tries them installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps-test.sh
# Each option the build depends on is stated, so that a folder play.sh
# configured last (Release, warnings allowed) is set back rather than reused.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLILYFLING_WERROR=ON -DLILYFLING_TESTS=ON
cmake --build build -j"$(nproc)"
# The Release configuration that play.sh builds, with warnings as errors, in a
# folder of its own: the optimiser at -O3 warns about code that -O2 passes.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLILYFLING_WERROR=ON -DLILYFLING_TESTS=OFF
cmake --build build-release -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
cd ..
bash scripts/package.sh
bash tests/package/install_test.sh build-package
