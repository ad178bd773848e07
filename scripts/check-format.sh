#!/bin/sh
# Fails when a C or C++ file of the tree differs from what clang-format and
# the repository's .clang-format make of it.  The ABI checker's fixtures are
# declaration shapes kept as they are on purpose; build trees are not ours.
set -eu
cd "$(dirname "$0")/.."
find . \( -path ./build -o -path ./.git -o -path ./tests/abi/fixtures -o -path './obj-*' \
    -o -path ./debian \) -prune -o -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' \
    -o -name '*.hpp' \) -print0 | xargs -0 clang-format --dry-run -Werror
