#!/usr/bin/env bash
# Builds the Debian package dist/vantrove_<version>_<arch>.deb: the window in /usr/bin, the
# command-line programs in /usr/lib/vantrove (/usr/bin/vantrove-cli a link to the front), the
# desktop entry, the AppStream metainfo, the icon, the MIME type, the manual pages, copyright and
# changelog (packaging/debian/). Depends are what dpkg-shlibdeps finds the programs linked with,
# plus what they run or load at run time. No maintainer scripts: the desktop, MIME and icon
# caches are refreshed by the triggers of the packages that own them. Then lintian checks it.
#
#   tools/deb.sh             a clean release build first, in build-deb (VANTROVE_DEB_BUILD_DIR)
#   tools/deb.sh BUILD_DIR   the programs of an existing build folder, which must be configured
#                            as the release build is (RelWithDebInfo, no sanitizer, the settings'
#                            defaults): the test suite's own build is
#
#   VANTROVE_DEB_DIST        where the package goes (default: dist)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
DIST=${VANTROVE_DEB_DIST:-$ROOT/dist}
PACKAGING=$ROOT/packaging/debian
BUILD_TYPE=RelWithDebInfo

fail() {
    echo "$*" >&2
    exit 1
}

version=$(sed -n 's/^project(Vantrove VERSION \([0-9][0-9A-Za-z.+~]*\).*/\1/p' CMakeLists.txt | head -n 1)
[ -n "$version" ] || fail "Version introuvable dans CMakeLists.txt"
# The changelog and the metainfo say the same release as the sources.
changelog_version=$(sed -n '1s/^vantrove (\([^)]*\)).*/\1/p' "$PACKAGING/changelog")
[ "$changelog_version" = "$version" ] ||
    fail "packaging/debian/changelog commence par la version « $changelog_version », les sources sont en $version : ajoute son entrée."
metainfo=data/metainfo/com.quendral.Vantrove.metainfo.xml
metainfo_version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$metainfo_version" = "$version" ] ||
    fail "$metainfo annonce la version « $metainfo_version » en premier, les sources sont en $version : ajoute son <release>."
changelog_date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$PACKAGING/changelog" | head -n 1)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date -u -d "$changelog_date" +%s)}

if [ $# -eq 0 ]; then
    BUILD_DIR=${VANTROVE_DEB_BUILD_DIR:-$ROOT/build-deb}
    rm -rf "$BUILD_DIR"
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=$BUILD_TYPE \
        -DVANTROVE_BUILD_TESTS=OFF >/dev/null
else
    BUILD_DIR=$(cd "$1" && pwd)
    cache=$BUILD_DIR/CMakeCache.txt
    [ -r "$cache" ] || fail "$BUILD_DIR n'est pas un dossier de construction (pas de CMakeCache.txt)"
    entry() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
    [ "$(entry CMAKE_BUILD_TYPE)" = $BUILD_TYPE ] ||
        fail "$BUILD_DIR est construit en « $(entry CMAKE_BUILD_TYPE) », le paquet en $BUILD_TYPE"
    for flags in CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS; do
        [ -z "$(entry $flags)" ] || fail "$BUILD_DIR a $flags=« $(entry $flags) » : le paquet n'en a pas"
    done
    # Every setting at its default: a build pointed at a local stand-in must not be shipped.
    while IFS=$'\t' read -r name default; do
        [ "$(entry "$name")" = "$default" ] ||
            fail "$BUILD_DIR a $name=« $(entry "$name") » au lieu de sa valeur par défaut"
    done < <(sed -n 's/^set(\(VANTROVE_[A-Z_]*\) "\([^"]*\)" CACHE STRING.*/\1\t\2/p' CMakeLists.txt)
fi
cmake --build "$BUILD_DIR" -j "${VANTROVE_DEB_JOBS:-2}" --target vantrove vantrove-cli vantrove-cli-manual

arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/root
umask 022
DESTDIR=$stage cmake --install "$BUILD_DIR" --component system --prefix /usr --strip >/dev/null
for program in usr/bin/vantrove usr/lib/vantrove/vantrove-cli usr/lib/vantrove/vantrove-cli-local \
    usr/lib/vantrove/vantrove-cli-network; do
    [ -x "$stage/$program" ] && [ ! -L "$stage/$program" ] ||
        fail "/$program manque dans le paquet : vérifie les règles d'installation (composant system)"
done
[ "$(readlink "$stage/usr/bin/vantrove-cli")" = ../lib/vantrove/vantrove-cli ] ||
    fail "/usr/bin/vantrove-cli n'est pas le lien vers ../lib/vantrove/vantrove-cli"
# As Debian strips its programs: without the compiler's comment and the .note section either.
for binary in "$stage"/usr/bin/vantrove "$stage"/usr/lib/vantrove/*; do
    strip --remove-section=.comment --remove-section=.note "$binary"
done

doc=$stage/usr/share/doc/vantrove
mkdir -p "$doc" "$stage/usr/share/lintian/overrides"
install -m 644 "$PACKAGING/copyright" "$doc/copyright"
# A native package: its Debian changelog is the changelog.
gzip -9n -c "$PACKAGING/changelog" >"$doc/changelog.gz"
install -m 644 "$PACKAGING/lintian-overrides" "$stage/usr/share/lintian/overrides/vantrove"
for page in "$stage"/usr/share/man/man1/*.1; do
    gzip -9n "$page"
done

depends=$(tools/linked-packages.sh "$stage/usr/bin/vantrove" \
    "$stage/usr/lib/vantrove/vantrove-cli-local" "$stage/usr/lib/vantrove/vantrove-cli-network")
# What they run or load by name (packaging/runtime-depends says why each).
while read -r package; do
    depends+=", $package"
done < <(grep -v -e '^#' -e '^[[:space:]]*$' packaging/runtime-depends)

mkdir -p "$stage/DEBIAN"
installed_size=$(du -s -k --apparent-size "$stage/usr" | cut -f 1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    -e "s/@DEPENDS@/$depends/" "$PACKAGING/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -depth -newermt "@$SOURCE_DATE_EPOCH" -exec touch --no-dereference -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$DIST"
deb=$DIST/vantrove_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "Paquet : $deb"

if command -v lintian >/dev/null; then
    # An error or a warning fails the package: a warning that must stay is overridden with its
    # reason (packaging/debian/lintian-overrides).
    lintian --fail-on error,warning --display-info "$deb"
else
    echo "lintian n'est pas installé : le paquet n'a pas été vérifié" >&2
fi
