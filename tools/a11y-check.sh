#!/usr/bin/env bash
# Starts the window where a screen reader would meet it and runs tools/a11y-check.py against it:
# a virtual X display, a private session bus that can start no service (so no credential store
# is reachable and the program is signed out), a private accessibility bus, and a throw-away
# home holding a two-row history and a local update feed that offers a newer version.
#
#   tools/a11y-check.sh [BUILD_DIR]     (default: build; the program is BUILD_DIR/src/app/vantrove)
#
# The check runs at the window's default size, then at its minimum width (resized with
# xdotool), and ends by pressing "Vantrove ▸ Quitter", which must end the program.
#
# Needs the Debian packages xvfb, xauth, at-spi2-core, python3-pyatspi and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${1:-$ROOT/build}
PROGRAM=$BUILD_DIR/src/app/vantrove
[ -x "$PROGRAM" ] || { echo "Programme introuvable : $PROGRAM" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrove-a11y.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data/Vantrove" "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"

cat >"$work/data/Vantrove/items.json" <<'JSON'
[{"id":"6C0F3C1E-2F7A-4C55-9A39-0D1B1B8E0001","packageName":"com.example.notes","appName":"Notes","versionCode":12,"versionName":"1.4","filePath":"/nonexistent/notes.aab","track":"internal","status":"ready","date":"2024-05-03T09:41:00Z"},
 {"id":"6C0F3C1E-2F7A-4C55-9A39-0D1B1B8E0002","packageName":"com.example.maps","filePath":"/nonexistent/maps.aab","track":"alpha","status":"failed","date":"2024-05-02T08:00:00Z","detail":"Le serveur a refusé le fichier"}]
JSON
echo '{"version":"999.0","url":"http://127.0.0.1:9/Vantrove.zip","notes":"Corrections"}' >"$work/latest.json"

# No service directory at all: only the accessibility bus, started by hand below, is needed.
cat >"$work/session.conf" <<'XML'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
XML

for name in $(compgen -e | grep '^VANTROVE_'); do
    unset "$name"
done
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" TZ=UTC
export VANTROVE_CREDENTIAL_SERVICE=com.quendral.vantrove.a11y
export VANTROVE_UPDATE_FEED_URL="file://$work/latest.json"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

xvfb-run -a -s "-screen 0 1024x768x24" \
    dbus-run-session --config-file="$work/session.conf" -- bash -c '
        /usr/libexec/at-spi-bus-launcher --launch-immediately &
        launcher=$!
        sleep 1
        "$1" >"$2/program.out" 2>&1 &
        program=$!
        status=0
        VANTROVE_A11Y_PID=$program /usr/bin/python3 "$3" || status=$?
        kill "$program" 2>/dev/null || true
        kill "$launcher" 2>/dev/null || true
        wait 2>/dev/null || true
        exit "$status"' _ "$PROGRAM" "$work" "$ROOT/tools/a11y-check.py"
