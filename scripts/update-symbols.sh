#!/bin/sh
# update-symbols.sh LIBRARY: rewrites debian/libvexocore4.symbols from the
# exports of a freshly built libvexocore.so.4.  New exports get the version
# of the upcoming release (the changelog's); exports already listed keep
# theirs.  Run it when an export is added on purpose: the package build
# fails on any export that the file does not list.
set -eu
lib=$1
cd "$(dirname "$0")/.."
file=debian/libvexocore4.symbols
version=$(dpkg-parsechangelog -S Version | sed 's/-[^-]*$//')
{
    echo "libvexocore.so.4 libvexocore4 #MINVER#"
    echo "* Build-Depends-Package: libvexocore-dev"
    nm -D --defined-only "$lib" | awk '$2 == "A" { print $3 "@" $3 } $3 ~ /@@VEXOCORE_4$/ { print $3 }' |
        sed 's/@@/@/' | LC_ALL=C sort -u | while read -r sym; do
        old=$(grep -F " $sym " "$file" 2>/dev/null | awk '{ print $2 }' | head -1)
        echo " $sym ${old:-$version}"
    done
} >"$file.new"
mv "$file.new" "$file"
echo "$(grep -c '^ ' "$file") symbols in $file"
