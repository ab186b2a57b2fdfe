#!/usr/bin/env bash
# Renders the window offscreen in typical states (empty, rows in every status, banners, a
# filter, the drop frame) and writes one PNG per state into build/screenshots/. The renderer
# runs with a home, data folders and a credential store of its own, never the user's.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${VANTROVE_BUILD_DIR:-$ROOT/build}
OUTPUT=$BUILD_DIR/screenshots

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --target vantrove_screenshots
mkdir -p "$OUTPUT"
rm -f "$OUTPUT"/*.png
"$ROOT/tests/with-private-keyring.sh" "$ROOT/tests/isolated.sh" \
    "$BUILD_DIR/tests/ui/vantrove_screenshots" "$OUTPUT"
echo "Captures écrites dans $OUTPUT"
