#!/bin/sh
# Quick start, second command: installs what the build and the tests need,
# then builds and runs every test in the release and the asan (ASan + UBSan)
# configurations, and builds, lints and installs the Debian packages.  Ends
# with one line per stage; the logs are under build/.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
jobs=$(nproc)
summary=
failed=0
for preset in release asan; do
    echo "=== $preset"
    start=$(date +%s)
    # The quick start's first command may have configured release without
    # the tests; turn them back on.
    cmake --preset "$preset" -DVEXO_BUILD_TESTS=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    log=build/$preset/ctest.log
    rc=0
    ctest --preset "$preset" -j "$jobs" >"$log" 2>&1 || rc=$?
    grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|Failed|\*\*\*' "$log" | grep -v ' Passed ' || true
    counts=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log")
    nfail=${counts% *}
    total=${counts#* }
    skipped=$(grep -c '[*][*][*]Skipped' "$log" || true)
    secs=$(($(date +%s) - start))
    summary="$summary$(printf '%-8s %s passed, %s failed, %s skipped of %s tests, %ss' \
        "$preset" "$((${total:-0} - ${nfail:-0} - skipped))" "${nfail:-?}" "$skipped" \
        "${total:-?}" "$secs")
"
    [ "$rc" -eq 0 ] || failed=1
done
echo "=== packages"
start=$(date +%s)
if sh scripts/package-test.sh; then
    summary="${summary}packages built, lintian-clean, installed and run, $(($(date +%s) - start))s
"
else
    summary="${summary}packages FAILED
"
    failed=1
fi
echo "=== summary"
printf '%s' "$summary"
exit "$failed"
