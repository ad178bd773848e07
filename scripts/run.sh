#!/bin/sh
# Quick start, first command: installs the build dependencies, builds the
# library and the tool (release configuration) and runs the tool on the
# bundled settings.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh >/dev/null
log=build/run-build.log
mkdir -p build
if ! { cmake --preset release -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=OFF &&
    cmake --build --preset release --target vexocore-cli get_key_value; } >"$log" 2>&1; then
    tail -30 "$log"
    echo "build failed; the whole log is $log" >&2
    exit 1
fi
cli=build/release/tools/vexocore
echo "built $cli and build/release/libvexocore.so.4 ($("$cli" --version 2>/dev/null || echo vexocore))"
echo "\$ vexocore get examples/vexoinfo.conf hostname"
"$cli" get examples/vexoinfo.conf hostname
