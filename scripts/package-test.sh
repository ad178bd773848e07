#!/bin/sh
# Builds the Debian packages from a copy of the tree with Debian's own tools,
# checks them with lintian (no error allowed), installs them into a scratch
# root with dpkg and runs the installed tool and a pkg-config and a CMake
# consumer from there.  Leaves the .debs in build/packages/.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build/packages
work=$(mktemp -d "${TMPDIR:-/tmp}/vexocore-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package test: $*" >&2
    exit 1
}

# A copy without build trees, so that the package is made from sources only.
mkdir "$work/src"
tar -C "$top" --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -C "$work/src" -xf -
(cd "$work/src" && dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
    fail "dpkg-buildpackage failed:
$(tail -40 "$work/build.log")"
rm -rf "$out"
mkdir -p "$out"
cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out/"
echo "package test: built $(cd "$out" && ls ./*.deb | grep -v dbgsym | tr '\n' ' ')"

# The library has its own database engine: the old db library (the tests'
# oracle) is no dependency of it.
depends=$(dpkg-deb -f "$out"/libvexocore4_*.deb Depends)
case $depends in *libdb1-compat*) fail "libvexocore4 depends on libdb1-compat: $depends" ;; esac

# lintian: errors fail, warnings are shown.
lintian --tag-display-limit 0 "$out"/*.changes >"$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.log" || true
! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors"

# dpkg into a scratch root.  The root holds only our packages, so their
# dependencies (libc, ICU) are the host's: dpkg is told not to check
# them, and the programs run from the host with the root's library folder.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
    --log=/dev/null -i "$out"/libvexocore4_*.deb "$out"/libvexocore-dev_*.deb \
    "$out"/vexocore-tools_*.deb >"$work/dpkg.log" 2>&1 ||
    fail "dpkg --root failed: $(cat "$work/dpkg.log")"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=$root/usr/lib/$multiarch
[ -f "$lib/libvexocore.so.4" ] || fail "no usr/lib/$multiarch/libvexocore.so.4 in the packages"
LD_LIBRARY_PATH=$lib "$root/usr/bin/vexocore" --version >"$work/version" 2>&1 ||
    fail "the installed vexocore does not run: $(cat "$work/version")"
echo "package test: installed vexocore --version: $(head -1 "$work/version")"
for page in man1/vexocore.1 man1/get_key_value.1 man5/vexocore.conf.5 man3/vexocore-file.3; do
    [ -f "$root/usr/share/man/$page.gz" ] || fail "no manual page $page in the packages"
done

# "man NAME" finds each function's family page: dh_installman made the
# generated ".so" pages symbolic links.
[ "$(readlink "$root/usr/share/man/man3/VLIBCFileGetKeyValue.3.gz")" = vexocore-file.3.gz ] ||
    fail "man3/VLIBCFileGetKeyValue.3.gz is not a link to vexocore-file.3.gz"
for pkg in libvexocore4 libvexocore-dev vexocore-tools; do
    [ -f "$root/usr/share/doc/$pkg/README.md.gz" ] || [ -f "$root/usr/share/doc/$pkg/README.md" ] ||
        fail "no README.md in /usr/share/doc/$pkg"
done

# A consumer built with the installed pkg-config file alone (ICU from the
# host).  The .pc file finds its prefix from where it lies.
PKG_CONFIG_PATH=$lib/pkgconfig
export PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs vexocore) || fail "pkg-config knows no vexocore in the root"
case $flags in *"$root"*) ;; *) fail "pkg-config points outside the root: $flags" ;; esac
# shellcheck disable=SC2086
cc -o "$work/consumer" "$top/tests/abi/consumer/consumer.c" $flags ||
    fail "the pkg-config consumer does not build with: $flags"
result=$(LD_LIBRARY_PATH=$lib "$work/consumer") || fail "the pkg-config consumer failed"
[ "$result" = "ERR_KEY_NOT_FOUND 145" ] || fail "the pkg-config consumer printed '$result'"

# And one built with the installed CMake package alone, no pkg-config at hand.
env PKG_CONFIG=/nonexistent cmake -S "$top/tests/abi/consumer" -B "$work/cmake" \
    -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -DPKG_CONFIG_EXECUTABLE=/nonexistent >"$work/cmake.log" 2>&1 ||
    fail "find_package(vexocore) without pkg-config failed: $(cat "$work/cmake.log")"
grep -qx "vexocore_DIR:PATH=$lib/cmake/vexocore" "$work/cmake/CMakeCache.txt" ||
    fail "find_package found $(grep '^vexocore_DIR' "$work/cmake/CMakeCache.txt")"
cmake --build "$work/cmake" >"$work/cmake-build.log" 2>&1 ||
    fail "the CMake consumer does not build: $(cat "$work/cmake-build.log")"
result=$(LD_LIBRARY_PATH=$lib "$work/cmake/consumer") || fail "the CMake consumer failed"
[ "$result" = "ERR_KEY_NOT_FOUND 145" ] || fail "the CMake consumer printed '$result'"
echo "package test: packages install into a scratch root; tool and both consumers run"
