#!/bin/sh
# install_test.sh BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR INCLUDEDIR CC GENERATOR [CFLAGS...]
#
# Installs the build into a scratch prefix, checks the installed files, then
# builds and runs one consumer with pkg-config and one with find_package.
# CFLAGS are those the library was built with that a consumer must share
# (the sanitizers, a cross build's run flags).  VEXO_RUN, when set, is the
# emulator that runs the build's programs.
set -eu
build=$1 src=$2 work=$3 libdir=$4 incdir=$5 cc=$6 generator=$7
shift 7
cflags="$*"
run=${VEXO_RUN-}

fail() {
    echo "install test: $*" >&2
    exit 1
}

tmp=$(mktemp -d "$work/install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$tmp/install.log")"

lib=$prefix/$libdir
{ [ -f "$lib/libvexocore.so.4.0.0" ] && [ ! -L "$lib/libvexocore.so.4.0.0" ]; } ||
    fail "no file $libdir/libvexocore.so.4.0.0"
[ "$(readlink "$lib/libvexocore.so.4")" = libvexocore.so.4.0.0 ] ||
    fail "libvexocore.so.4 is not a link to libvexocore.so.4.0.0"
[ "$(readlink "$lib/libvexocore.so")" = libvexocore.so.4 ] ||
    fail "libvexocore.so is not a link to libvexocore.so.4"
soname=$(readelf -d "$lib/libvexocore.so.4.0.0" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libvexocore.so.4 ] || fail "SONAME is '$soname'"
for t in japanese chinsimp korean chintrad arabic; do
    [ -s "$lib/vexocore/cnv/vexo_mac_$t.cnv" ] || fail "no converter table $libdir/vexocore/cnv/vexo_mac_$t.cnv"
done
for h in "$src"/include/vexocore/*.h; do
    cmp -s "$h" "$prefix/$incdir/vexocore/${h##*/}" || fail "header ${h##*/} not installed as it is"
done

# Every declared name has a page of its own that sources its family's page,
# as the build made it, and man's way of reading it finds the family page.
man3=$prefix/share/man/man3
for link in "$build"/man/man3-links/*.3; do
    cmp -s "$link" "$man3/${link##*/}" || fail "manual page link ${link##*/} not installed as it is"
done
(cd "$man3/.." && mandoc -Tutf8 man3/VLIBCFileGetKeyValue.3 2>&1) | grep -q '^VEXOCORE-FILE(3) ' ||
    fail "man3/VLIBCFileGetKeyValue.3 does not show vexocore-file(3)"

# The installed tool finds the installed library by itself.
env -u LD_LIBRARY_PATH $run "$prefix/bin/vexocore" --help >"$tmp/help.txt" 2>&1 ||
    fail "the installed vexocore does not run: $(cat "$tmp/help.txt")"

# pkg-config, finding vexocore in the scratch prefix (and ICU, which the
# headers need, where the system has it).  The consumer also includes
# every installed header, which must find each other there.
export PKG_CONFIG_PATH="$lib/pkgconfig"
pc_flags=$(pkg-config --cflags --libs vexocore) || fail "pkg-config knows no vexocore"
{
    for h in "$prefix/$incdir"/vexocore/*.h; do echo "#include <vexocore/${h##*/}>"; done
    cat "$src/tests/abi/consumer/consumer.c"
} >"$tmp/pc_consumer.c"
# shellcheck disable=SC2086
"$cc" $cflags -o "$tmp/pc_consumer" "$tmp/pc_consumer.c" $pc_flags ||
    fail "the pkg-config consumer does not build with: $pc_flags"
out=$(LD_LIBRARY_PATH=$lib $run "$tmp/pc_consumer") || fail "the pkg-config consumer failed"
[ "$out" = "ERR_KEY_NOT_FOUND 145" ] || fail "the pkg-config consumer printed '$out'"

# find_package(vexocore) from the scratch prefix only, without pkg-config:
# the package finds ICU through CMake's own module.  A cross build names the
# target's library root (VEXO_CONSUMER_ROOT, its Debian triplet in
# VEXO_CONSUMER_ARCH), where its ICU lies.
prefix_path=$prefix
arch_flag=
if [ -n "${VEXO_CONSUMER_ROOT-}" ]; then
    prefix_path="$prefix;$VEXO_CONSUMER_ROOT/usr"
    arch_flag=-DCMAKE_LIBRARY_ARCHITECTURE=$VEXO_CONSUMER_ARCH
fi
# shellcheck disable=SC2086
env PKG_CONFIG=/nonexistent cmake -S "$src/tests/abi/consumer" -B "$tmp/cmake" -G "$generator" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" -DCMAKE_PREFIX_PATH="$prefix_path" $arch_flag \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DPKG_CONFIG_EXECUTABLE=/nonexistent \
    >"$tmp/cmake.log" 2>&1 || fail "find_package(vexocore) without pkg-config failed: $(cat "$tmp/cmake.log")"
grep -qx "vexocore_DIR:PATH=$lib/cmake/vexocore" "$tmp/cmake/CMakeCache.txt" ||
    fail "find_package found $(grep '^vexocore_DIR' "$tmp/cmake/CMakeCache.txt")"
cmake --build "$tmp/cmake" >"$tmp/build.log" 2>&1 ||
    fail "the CMake consumer does not build: $(cat "$tmp/build.log")"
out=$(LD_LIBRARY_PATH=$lib $run "$tmp/cmake/consumer") || fail "the CMake consumer failed"
[ "$out" = "ERR_KEY_NOT_FOUND 145" ] || fail "the CMake consumer printed '$out'"
echo "installed, and both consumers build and run"
