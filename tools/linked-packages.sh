#!/usr/bin/env bash
# Prints the Debian packages (with their minimal versions, as a Depends field) of the shared
# libraries that the given programs are linked with, as dpkg-shlibdeps finds them.
#
#   tools/linked-packages.sh PROGRAM...
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dpkg-shlibdeps reads the package's name from debian/control and finds the package's root by
# its DEBIAN folder.
mkdir -p "$work/debian/package/DEBIAN" "$work/debian/package/bin"
printf 'Source: package\n\nPackage: package\nArchitecture: any\n' >"$work/debian/control"
names=()
for program in "$@"; do
    name=$(basename "$program")
    cp "$program" "$work/debian/package/bin/$name"
    names+=("debian/package/bin/$name")
done
depends=$(cd "$work" && dpkg-shlibdeps -O "${names[@]}" | sed -n 's/^shlibs:Depends=//p')
if [ -z "$depends" ]; then
    echo "dpkg-shlibdeps n'a trouvé aucune bibliothèque pour $*" >&2
    exit 1
fi
printf '%s\n' "$depends"
