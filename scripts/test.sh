#!/bin/sh
# Quick start, second command: installs what the build and the tests need,
# then builds and runs every test in the release and the asan (ASan + UBSan)
# configurations.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
jobs=$(nproc)
for preset in release asan; do
    echo "=== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done
