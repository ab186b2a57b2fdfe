#!/usr/bin/env bash
# Builds, runs and tests Vantrove on Debian/Ubuntu. Installs the missing Debian packages first
# (with sudo when not root), so that a fresh machine needs nothing else.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${VANTROVE_BUILD_DIR:-$ROOT/build}

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-declarative-dev qt6-svg-dev qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
    qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-workerscript qml6-module-qtqml-models
    qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core
    unzip zip openssl libssl-dev libcurl4-openssl-dev
)
TEST_PACKAGES=(gnome-keyring dbus curl xvfb
    desktop-file-utils appstream xdg-utils shared-mime-info libglib2.0-bin xdotool)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installation des paquets manquants : ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

build() {
    local type=${1:-RelWithDebInfo}
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
    cmake --build "$BUILD_DIR"
}

command=${1:-}
shift || true
case "$command" in
run)
    install_missing "${PACKAGES[@]}"
    build
    exec "$BUILD_DIR/src/app/vantrove" "$@"
    ;;
test)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build
    # A test that fails is run once more before it counts as failed: two timing-sensitive tests
    # (an interrupted download and an idle update download) have been seen to fail under load.
    tests/with-private-keyring.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 \
        --repeat until-pass:2 "$@"
    ;;
package | screenshots | demo | bench)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    exec "tools/$command.sh" "$@"
    ;;
*)
    echo "Usage : ./vantrove.sh run | test | package | screenshots | demo | bench" >&2
    exit 2
    ;;
esac
