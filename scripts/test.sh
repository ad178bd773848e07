#!/bin/sh
# test.sh [PRESET...]
#
# Quick start, second command: installs what the build and the tests need,
# then builds and runs every test in the release and the asan (ASan + UBSan)
# configurations, on s390x (big-endian, under qemu-user) and on i386
# (32-bit), and builds, lints and installs the Debian packages.  With
# presets named, runs just their tests.  Ends with one line per stage; the
# logs are under build/.
set -eu
cd "$(dirname "$0")/.."
# tsan: ThreadSanitizer, over the tests that make sense under it (its test
# preset leaves out those that cannot run instrumented, CMakeLists.txt).
presets=${*:-release asan tsan s390x i386}
sh scripts/install-deps.sh
jobs=$(nproc)
summary=
failed=0
for preset in $presets; do
    echo "=== $preset"
    start=$(date +%s)
    # The target's libraries, unpacked from Debian's packages.
    case $preset in
    s390x | i386)
        if ! sh scripts/cross-sysroot.sh "$preset" "$PWD/build/sysroot-$preset" >/dev/null; then
            summary="$summary$(printf '%-8s library root FAILED (scripts/cross-sysroot.sh)' "$preset")
"
            failed=1
            continue
        fi
        ;;
    esac
    # The quick start's first command may have configured release without
    # the tests; turn them back on.
    cmake --preset "$preset" -DVEXO_BUILD_TESTS=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    log=build/$preset/ctest.log
    rc=0
    ctest --preset "$preset" -j "$jobs" >"$log" 2>&1 || rc=$?
    grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|Failed|\*\*\*' "$log" | grep -v ' Passed ' || true
    # Why cases were skipped (GTEST_SKIP's reason), each reason once with
    # the number of cases.
    grep -h -A1 ': Skipped$' "build/$preset/Testing/Temporary/LastTest.log" 2>/dev/null |
        grep -v -e ': Skipped$' -e '^--$' | sort | uniq -c || true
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
[ $# -eq 0 ] || { printf '%s' "$summary"; exit "$failed"; }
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
