#!/bin/bash
# Runs one test program with a home, data, config, runtime and temporary folder of its own, in
# UTC (or the zone in VANTROVE_TEST_TZ), offscreen, and with a credential-store service name of its own, so that no test ever
# touches the user's files or keyring, nor another test's.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/vantrove-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/data" "$root/config" "$root/runtime" "$root/tmp"
chmod 700 "$root/runtime"
for name in $(compgen -e | grep '^VANTROVE_GOOGLE_\|^VANTROVE_PLAY_\|^VANTROVE_UPDATE_\|^VANTROVE_CREDENTIAL_'); do
    unset "$name"
done
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
export XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp" TZ="${VANTROVE_TEST_TZ:-UTC}"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# The texts as written (French) whatever the locale of the machine; a test that wants another
# language sets the variables for the program it runs.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
export VANTROVE_CREDENTIAL_SERVICE="com.quendral.vantrove.test.$(basename "$1").$$"
"$@"
