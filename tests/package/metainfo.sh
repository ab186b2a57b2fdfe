#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo as software centres read them: the desktop's own
# validators pass them, the metainfo's screenshots are those `./vantrove.sh screenshots` makes,
# and its newest release is the version of the sources, dated as the package's changelog says.
#
#   tests/package/metainfo.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2
entry=$source_dir/data/applications/com.quendral.Vantrove.desktop
metainfo=$source_dir/data/metainfo/com.quendral.Vantrove.metainfo.xml
changelog=$source_dir/packaging/debian/changelog
status=0
fail() {
    echo "ÉCHEC : $*" >&2
    status=1
}

said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate : $said"
[ -z "$said" ] || fail "desktop-file-validate a des remarques : $said"

said=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli : $said"
# The remarks let through, each for its reason:
#  - unknown-tag developer: <developer id> is AppStream 1.0's, which Debian 12's 0.16 does not
#    know yet (<developer_name> beside it serves 0.16);
#  - cid-contains-uppercase-letter: the id is the application's name on the desktop, in the
#    entry's and the icon's file names and in every user's data folder: it stays.
remarks=$(printf '%s\n' "$said" | grep -E '^[EWIP]: ' |
    grep -v -E ': (unknown-tag developer|cid-contains-uppercase-letter com.quendral.Vantrove)$' ||
    true)
[ -z "$remarks" ] || fail "appstreamcli validate --pedantic : $remarks"

# The screenshots are the project's own: each image is one that `./vantrove.sh screenshots` makes.
shots=$(sed -n 's|.*<image[^>]*>[^<]*/\([^/<]*\)\.png</image>.*|\1|p' "$metainfo")
[ -n "$shots" ] || fail "la metainfo n'a aucune capture d'écran"
for shot in $shots; do
    grep -q "QStringLiteral(\"$shot\")" "$source_dir/tests/ui/screenshots.cpp" ||
        fail "la capture « $shot.png » de la metainfo n'est pas faite par ./vantrove.sh screenshots"
done

# The newest release comes first (AppStream's order).
release=$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo" | head -n 1)
changelog_date=$(sed -n 's/^ -- .*>  \(.*\)$/\1/p' "$changelog" | head -n 1)
expected="$version $(date -u -d "$changelog_date" +%Y-%m-%d)"
[ "$release" = "$expected" ] ||
    fail "la première <release> de la metainfo est « $release », attendu « $expected » (version des sources, date du changelog)"
[ "$(sed -n '1s/^vantrove (\([^)]*\)).*/\1/p' "$changelog")" = "$version" ] ||
    fail "packaging/debian/changelog ne commence pas par la version $version"
exit $status
