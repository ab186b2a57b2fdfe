#!/usr/bin/env bash
# Prints the base64 Ed25519 signature of a release archive, the "signature" of latest.json.
#
#   tools/sign-release.sh VERSION ARCHIVE PRIVATE_KEY.pem
#
# What is signed is the statement the application rebuilds from the feed and the archive it
# downloaded: "vantrove-release-v1", the version and the archive's SHA-256, one per line.
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "Usage : tools/sign-release.sh VERSION ARCHIVE CLÉ_PRIVÉE.pem" >&2
    exit 2
fi
version=$1 archive=$2 key=$3
sha256=$(sha256sum -- "$archive" | cut -d ' ' -f 1)
message=$(mktemp)
trap 'rm -f "$message"' EXIT
printf 'vantrove-release-v1\nversion=%s\nsha256=%s\n' "$version" "$sha256" >"$message"
openssl pkeyutl -sign -rawin -inkey "$key" -in "$message" | base64 -w 0
