#!/usr/bin/env bash
# Builds a release of Vantrove as the relocatable folder dist/Vantrove.app (bin/vantrove,
# bin/vantrove-cli and the two programs it hands commands to, bin/vantrove-cli-local and
# bin/vantrove-cli-network, beside it; PAQUETS.txt, the Debian packages they need), zips it with Vantrove.app/ at the
# top of the archive, signs it, and writes dist/latest.json, the update feed document that offers
# that archive.
#
#   VANTROVE_RELEASE_SIGNING_KEY  required: the Ed25519 private key (PEM file, never committed)
#                              that signs the archive; the release trusts its public key for the
#                              next updates
#   VANTROVE_UPDATE_PUBLIC_KEY the public key the built release trusts instead (base64 of the
#                              32 raw bytes), to move to a new key (see README)
#   VANTROVE_RELEASE_BASE_URL  where the archive will be published; the feed's url is this
#                              followed by "/" and the archive's name (default: a file:// URL
#                              of the archive here, for a local release)
#   VANTROVE_RELEASE_NOTES     the feed's notes (default: empty)
#   VANTROVE_RELEASE_BUILD_DIR the release build folder (default: build-release)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${VANTROVE_RELEASE_BUILD_DIR:-$ROOT/build-release}
DIST=$ROOT/dist

# The feed is JSON: quotes, backslashes and control characters of the text are escaped.
json_string() {
    local text=$1 out='' char code i
    local LC_ALL=C
    for ((i = 0; i < ${#text}; i++)); do
        char=${text:i:1}
        case "$char" in
        '"') out+='\"' ;;
        '\') out+='\\' ;;
        $'\n') out+='\n' ;;
        $'\r') out+='\r' ;;
        $'\t') out+='\t' ;;
        *)
            printf -v code '%d' "'$char"
            if ((code >= 0 && code < 32)); then
                printf -v char '\\u%04x' "$code"
            fi
            out+=$char
            ;;
        esac
    done
    printf '"%s"' "$out"
}

# A path as the path of a file:// URL: every byte outside the unreserved set and "/" is
# percent-encoded.
url_path() {
    local text=$1 out='' char i
    local LC_ALL=C
    for ((i = 0; i < ${#text}; i++)); do
        char=${text:i:1}
        case "$char" in
        [A-Za-z0-9/._~-]) out+=$char ;;
        *) printf -v char '%%%02X' "'$char" && out+=$char ;;
        esac
    done
    printf '%s' "$out"
}

key=${VANTROVE_RELEASE_SIGNING_KEY:-}
if [ -z "$key" ] || [ ! -r "$key" ]; then
    echo "VANTROVE_RELEASE_SIGNING_KEY doit nommer la clé privée Ed25519 (PEM) qui signe la version" >&2
    echo "(crée-en une avec : openssl genpkey -algorithm ed25519 -out release-key.pem)" >&2
    exit 1
fi
# The raw public key is the last 32 bytes of its DER form.
own_public_key=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64 -w 0)
public_key=${VANTROVE_UPDATE_PUBLIC_KEY:-$own_public_key}
if [ "$(printf '%s' "$public_key" | base64 -d 2>/dev/null | wc -c)" -ne 32 ]; then
    echo "Clé publique invalide : $public_key" >&2
    exit 1
fi

version=$(sed -n 's/^project(Vantrove VERSION \([0-9][0-9A-Za-z.+-]*\).*/\1/p' CMakeLists.txt | head -n 1)
if [ -z "$version" ]; then
    echo "Version introuvable dans CMakeLists.txt" >&2
    exit 1
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTROVE_BUILD_TESTS=OFF \
    -DVANTROVE_UPDATE_PUBLIC_KEY="$public_key" >/dev/null
cmake --build "$BUILD_DIR" -j 2

mkdir -p "$DIST"
rm -rf "$DIST/Vantrove.app"
cmake --install "$BUILD_DIR" --prefix "$DIST/Vantrove.app" --strip >/dev/null
# vantrove-cli hands most commands to the two programs beside it: all of them ship together.
for program in vantrove vantrove-cli vantrove-cli-local vantrove-cli-network; do
    if [ ! -x "$DIST/Vantrove.app/bin/$program" ]; then
        echo "bin/$program manque dans $DIST/Vantrove.app : vérifie les règles d'installation" >&2
        exit 1
    fi
done

# Desktop integration: the install rules put the entry, icon, metainfo and MIME type that
# `bin/vantrove-cli desktop install` copies into the user's data folder under share/.
for file in applications/com.quendral.Vantrove.desktop metainfo/com.quendral.Vantrove.metainfo.xml \
    icons/hicolor/scalable/apps/com.quendral.Vantrove.svg mime/packages/com.quendral.Vantrove.xml; do
    if [ ! -f "$DIST/Vantrove.app/share/$file" ]; then
        echo "share/$file manque dans $DIST/Vantrove.app : vérifie les règles d'installation" >&2
        exit 1
    fi
done

# The archive carries none of the libraries its programs load: it says which packages they are.
linked=$(tools/linked-packages.sh "$DIST/Vantrove.app/bin/vantrove" \
    "$DIST/Vantrove.app/bin/vantrove-cli-local" "$DIST/Vantrove.app/bin/vantrove-cli-network")
needed=$( (printf '%s\n' "$linked" | tr ',' '\n' | sed -e 's/([^)]*)//' -e 's/[[:space:]]//g'
    grep -v -e '^#' -e '^[[:space:]]*$' packaging/runtime-depends) | grep -v '^$' | tr '\n' ' ')
{
    printf 'Vantrove %s a besoin de ces paquets (Debian 12, ou une version d'"'"'Ubuntu qui a Qt 6.4 ou plus) :\n\n' "$version"
    printf '    sudo apt-get install --no-install-recommends %s\n\n' "${needed% }"
    printf 'Sur Debian et Ubuntu, le paquet vantrove_%s_*.deb les installe de lui-même (voir le README).\n' "$version"
} >"$DIST/Vantrove.app/PAQUETS.txt"

zip_name="Vantrove-$version.zip"
rm -f "$DIST/$zip_name"
(cd "$DIST" && zip -qry "$zip_name" Vantrove.app)

sha256=$(sha256sum "$DIST/$zip_name" | cut -d ' ' -f 1)
signature=$(tools/sign-release.sh "$version" "$DIST/$zip_name" "$key")
if [ -n "${VANTROVE_RELEASE_BASE_URL:-}" ]; then
    url="${VANTROVE_RELEASE_BASE_URL%/}/$zip_name"
else
    url="file://$(url_path "$DIST/$zip_name")"
fi

{
    printf '{\n'
    printf '  "version": %s,\n' "$(json_string "$version")"
    printf '  "url": %s,\n' "$(json_string "$url")"
    printf '  "sha256": %s,\n' "$(json_string "$sha256")"
    printf '  "signature": %s,\n' "$(json_string "$signature")"
    printf '  "notes": %s\n' "$(json_string "${VANTROVE_RELEASE_NOTES:-}")"
    printf '}\n'
} >"$DIST/latest.json.tmp"
mv "$DIST/latest.json.tmp" "$DIST/latest.json"

echo "Application : $DIST/Vantrove.app"
echo "Archive     : $DIST/$zip_name ($sha256)"
echo "Clé publique de la version construite : $public_key"
echo "Flux        : $DIST/latest.json"
cat "$DIST/latest.json"
