#!/bin/sh
# cross-sysroot.sh ARCH DIR
#
# Unpacks Debian 12's ARCH (s390x, i386) packages of the libraries that the
# library and its tests link into DIR, the library root of a cross build:
# the toolchain files (cmake/toolchain-*.cmake) compile and link against it
# and the tests run with it (qemu-user's library root, or the dynamic loader
# and library path of i386 programs).
#
# The packages are fetched with apt-get download and unpacked with dpkg-deb,
# not installed: Multi-Arch: same packages must have the same version for
# every architecture, which the registry does not always have at the same
# moment (libc6:i386 may be a security update ahead of amd64), and
# libdb1-compat is not multi-arch at all.  Adds the architecture to dpkg and
# refreshes the package lists once (as root, or through sudo); does nothing
# when DIR already holds this list of packages.
set -eu
arch=$1 root=$2
pkgs="libc6 libgcc-s1 libstdc++6 libicu72 libicu-dev libcrypt1 libcrypt-dev libdb1-compat
libgtest-dev libgmock-dev"
stamp=$root/.vexo-sysroot
# A change of this script makes the root again.
want="$arch $(echo $pkgs) $(cksum <"$0")"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && exit 0

as_root=
[ "$(id -u)" -eq 0 ] || as_root=sudo
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    $as_root dpkg --add-architecture "$arch"
fi
# shellcheck disable=SC2086
if ! apt-cache show $(printf "%s:$arch " $pkgs) >/dev/null 2>&1; then
    $as_root apt-get update
fi

debs=$root.debs
rm -rf "$root" "$debs"
mkdir -p "$root" "$debs"
# apt's download user needs to write the directory.
chmod 777 "$debs"
# shellcheck disable=SC2086
(cd "$debs" && apt-get download $(printf "%s:$arch " $pkgs))
for deb in "$debs"/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
rm -rf "$debs"

# The .pc files name /usr; point them into the root, so that pkg-config
# needs no PKG_CONFIG_SYSROOT_DIR (which would also move the paths of
# packages outside it, such as an installed copy of this library).
find "$root" -name '*.pc' -path '*/pkgconfig/*' -exec \
    sed -i "s|^\(prefix *= *\)/usr|\1$root/usr|" {} +
# Links to absolute paths (libicu*.so -> /usr/lib/...) are made relative
# to the root; the dynamic loader of programs run from it is found by path.
find "$root" -type l | while read -r link; do
    target=$(readlink "$link")
    case $target in
    /*) ln -sfn "$root$target" "$link" ;;
    esac
done
echo "$want" >"$stamp"
