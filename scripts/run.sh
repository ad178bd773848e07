#!/bin/sh
# Quick start, first command: installs the build dependencies, builds the
# release configuration and runs the vexocore tool on the bundled settings.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
cli=build/release/tools/vexocore
echo "\$ vexocore get examples/vexoinfo.conf hostname"
"$cli" get examples/vexoinfo.conf hostname
