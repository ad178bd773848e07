#!/bin/sh
# test.sh [PRESET...]
#
# Quick start, second command: installs what the build and the tests need,
# then builds and runs every test in the release, the asan (ASan + UBSan)
# and the tsan (ThreadSanitizer) configurations, on s390x (big-endian, under qemu-user) and on i386
# (32-bit), and builds, lints and installs the Debian packages.  With
# presets named, runs just their tests.
#
# Prints one line per stage as it ends, and on success nothing else; a
# stage that fails also names what failed and its log.  The logs are under
# build/: build/PRESET/build.log and ctest.log, the reasons of skipped test
# cases in build/PRESET/skipped.log, build/install-deps.log and
# build/packages.log.
set -eu
cd "$(dirname "$0")/.."
# tsan: ThreadSanitizer, over the tests that make sense under it (its test
# preset leaves out those that cannot run instrumented, CMakeLists.txt).
presets=${*:-release asan tsan s390x i386}
mkdir -p build
jobs=$(nproc)
failed=0

# The last lines of a log, indented under the stage's line.
show_tail() {
    tail -n 20 "$1" | sed 's/^/    /'
}

# ctest's lists at the end of its log: "The following tests FAILED:" (or
# "did not run:") and its lines "  NUMBER - NAME (STATUS)".  Read from those
# lists, never from the test lines, so that a test whose name holds "Failed"
# or "Skipped" counts as what it did.
ctest_list() { # LOG HEADING
    awk -v heading="$2" '
        index($0, heading) == 1 { on = 1; next }
        on && /^[ \t]+[0-9]+ - / { sub(/^[ \t]+[0-9]+ - /, ""); print; next }
        { on = 0 }' "$1"
}

if ! sh scripts/install-deps.sh >build/install-deps.log 2>&1; then
    echo "dependencies FAILED (build/install-deps.log)"
    show_tail build/install-deps.log
    exit 1
fi

for preset in $presets; do
    start=$(date +%s)
    dir=build/$preset
    mkdir -p "$dir"
    # The target's libraries, unpacked from Debian's packages.
    case $preset in
    s390x | i386)
        if ! sh scripts/cross-sysroot.sh "$preset" "$PWD/build/sysroot-$preset" >"$dir/sysroot.log" 2>&1; then
            printf '%-8s library root FAILED (%s)\n' "$preset" "$dir/sysroot.log"
            show_tail "$dir/sysroot.log"
            failed=1
            continue
        fi
        ;;
    esac
    # The quick start's first command may have configured release without
    # the tests; turn them back on.
    if ! { cmake --preset "$preset" -DVEXO_BUILD_TESTS=ON && cmake --build --preset "$preset" -j "$jobs"; } \
        >"$dir/build.log" 2>&1; then
        printf '%-8s build FAILED (%s)\n' "$preset" "$dir/build.log"
        show_tail "$dir/build.log"
        failed=1
        continue
    fi
    log=$dir/ctest.log
    rc=0
    ctest --preset "$preset" -j "$jobs" >"$log" 2>&1 || rc=$?
    counts=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log")
    nfail=${counts% *}
    total=${counts#* }
    skipped=$(ctest_list "$log" 'The following tests did not run:' | grep -c ' (Skipped)$' || true)
    # Why cases were skipped (GTEST_SKIP's reason), each reason once with the
    # number of cases.
    grep -h -A1 ': Skipped$' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null |
        grep -v -e ': Skipped$' -e '^--$' | sort | uniq -c >"$dir/skipped.log" || true
    reasons=
    [ ! -s "$dir/skipped.log" ] || reasons=" (skipped cases: $dir/skipped.log)"
    line=$(printf '%-8s %s passed, %s failed, %s skipped of %s tests, %ss%s' "$preset" \
        "$((${total:-0} - ${nfail:-0} - skipped))" "${nfail:-?}" "$skipped" "${total:-?}" \
        "$(($(date +%s) - start))" "$reasons")
    if [ "$rc" -eq 0 ] && [ -n "$counts" ]; then
        echo "$line"
    else
        echo "$line: FAILED ($log)"
        ctest_list "$log" 'The following tests FAILED:' | sed 's/^/    /'
        [ -n "$counts" ] || show_tail "$log"
        failed=1
    fi
done
[ $# -eq 0 ] || exit "$failed"

start=$(date +%s)
if sh scripts/package-test.sh >build/packages.log 2>&1; then
    echo "packages built, lintian-clean, installed and run, $(($(date +%s) - start))s"
else
    echo "packages FAILED (build/packages.log)"
    show_tail build/packages.log
    failed=1
fi
exit "$failed"
