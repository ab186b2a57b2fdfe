#!/usr/bin/env bash
# Runs Vantrove against vantrove-fakegoogle, a stand-in for Google's sign-in, the Play publishing
# API and the update feed on 127.0.0.1, with sample bundles made on the spot. The demo keeps its
# history in build/demo/data and its credentials under the service com.quendral.vantrove.demo,
# apart from the user's own. Arguments are passed to the fake server, e.g.
#   ./vantrove.sh demo --fail upload=500      a Play step that fails
#   ./vantrove.sh demo --slow-upload          an upload that takes 8 seconds
#   ./vantrove.sh demo --cut-upload 1000      an upload whose connection drops, then resumes
#   ./vantrove.sh demo --draft-app            apps still in draft on Play
#   ./vantrove.sh demo --review-manual        changes Play does not send for review by itself
#   ./vantrove.sh demo --review-manual-once   both review refusals, one after the other
#   ./vantrove.sh demo --used com.example.demo=1      a version code already used
#   ./vantrove.sh demo --no-sample-apps --app com.example.other=Autre   an unknown package
#   ./vantrove.sh demo --lose-release         a commit the track read back does not confirm
#   ./vantrove.sh demo --feed-version 9.9     the update feed offers a newer version
#   ./vantrove.sh demo --live com.example.other   one more app live on Play (com.example.demo is)
# With VANTROVE_DEMO_NO_BROWSER=1 the consent page is skipped and the authorization address is
# followed by curl instead of a browser (for machines without one).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${VANTROVE_BUILD_DIR:-$ROOT/build}
DEMO_DIR=$BUILD_DIR/demo

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target vantrove vantrove-fakegoogle

FAKE=$BUILD_DIR/tools/vantrove-fakegoogle
mkdir -p "$DEMO_DIR/data" "$DEMO_DIR/samples"
"$FAKE" --write-samples "$DEMO_DIR/samples" >/dev/null

# The demo's own release key: the fake feed signs with it, the application trusts it.
release_key=$DEMO_DIR/release-key.pem
[ -f "$release_key" ] || openssl genpkey -algorithm ed25519 -out "$release_key" 2>/dev/null
public_key=$(openssl pkey -in "$release_key" -pubout -outform DER | tail -c 32 | base64 -w 0)

fake_args=(--signing-key "$release_key" "$@")
app_env=()
if [ "${VANTROVE_DEMO_NO_BROWSER:-0}" = 1 ]; then
    fake_args+=(--auto-approve)
    browser=$DEMO_DIR/browser.sh
    printf '#!/bin/sh\nexec curl -s -L -o /dev/null --max-time 30 "$1"\n' >"$browser"
    chmod +x "$browser"
    # Without a desktop session Qt hands web addresses to $BROWSER.
    app_env+=(-u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION
        -u GNOME_DESKTOP_SESSION_ID BROWSER="$browser")
fi

address_file=$DEMO_DIR/fakegoogle.address
rm -f "$address_file"
"$FAKE" "${fake_args[@]}" >"$address_file" &
fake_pid=$!
trap 'kill "$fake_pid" 2>/dev/null || true; wait "$fake_pid" 2>/dev/null || true' EXIT

address=
for _ in $(seq 100); do
    address=$(grep -m1 -E '^http://127\.0\.0\.1:[0-9]+$' "$address_file" 2>/dev/null || true)
    [ -n "$address" ] && break
    kill -0 "$fake_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$address" ]; then
    echo "Le serveur de démonstration n'a pas démarré." >&2
    exit 1
fi

echo "Google de démonstration : $address (compte demo@example.com)"
echo "Bundles d'exemple à glisser dans la fenêtre : $DEMO_DIR/samples"
ls -1 "$DEMO_DIR/samples"

env "${app_env[@]}" \
    VANTROVE_GOOGLE_CLIENT_ID=123456789012-vantrovedemo00000000000000000000.apps.googleusercontent.com \
    VANTROVE_GOOGLE_CLIENT_SECRET=GOCSPX-vantrove-demo-local-secret01 \
    VANTROVE_GOOGLE_AUTH_URL="$address/o/oauth2/auth" \
    VANTROVE_GOOGLE_TOKEN_URL="$address/token" \
    VANTROVE_GOOGLE_USERINFO_URL="$address/v1/userinfo" \
    VANTROVE_PLAY_API_BASE="$address/androidpublisher/v3" \
    VANTROVE_PLAY_UPLOAD_BASE="$address/upload/androidpublisher/v3" \
    VANTROVE_UPDATE_FEED_URL="$address/latest.json" \
    VANTROVE_UPDATE_PUBLIC_KEY="$public_key" \
    VANTROVE_CREDENTIAL_SERVICE=com.quendral.vantrove.demo \
    XDG_DATA_HOME="$DEMO_DIR/data" \
    "$BUILD_DIR/src/app/vantrove"
