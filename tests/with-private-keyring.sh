#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring in a throw-away
# home: the credential store the tests talk to, never the user's own. No display, so the
# keyring never waits for a prompt.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/vantrove-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/runtime" \
    dbus-run-session -- bash -c 'printf "\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "$@"' _ "$@"
