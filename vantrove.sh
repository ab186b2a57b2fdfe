#!/usr/bin/env bash
# Builds, runs and tests Vantrove on Debian/Ubuntu. Installs the missing Debian packages first
# (with sudo when not root), so that a fresh machine needs nothing else.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${VANTROVE_BUILD_DIR:-$ROOT/build}
# The whole suite built again with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_BUILD_DIR=${VANTROVE_SANITIZE_BUILD_DIR:-$ROOT/build-asan}

PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-declarative-dev qt6-svg-dev qcoro-qt6-dev qtkeychain-qt6-dev libsecret-1-0
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
    qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-workerscript qml6-module-qtqml-models
    qt6-qpa-plugins qt6-translations-l10n qt6-tools-dev qt6-l10n-tools fonts-dejavu-core
    fonts-noto-color-emoji
    unzip zip openssl libssl-dev libcurl4-openssl-dev
)
TEST_PACKAGES=(gnome-keyring dbus curl xvfb strace python3 nghttp2-server openjdk-17-jdk-headless
    desktop-file-utils appstream xdg-utils shared-mime-info libglib2.0-bin xdotool nghttp2-proxy binutils mesa-utils jq fonts-noto-color-emoji)
# What `deb` needs besides the build (dpkg-shlibdeps, lintian), and the test of the package on a
# bare Debian system (debootstrap).
DEB_PACKAGES=(dpkg-dev lintian debootstrap)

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

# Every memory error (out of bounds, use after free or return, double free) and every undefined
# behaviour ends the test that met it. Leaks are not looked for: the libraries below us (Qt's
# plugins, fontconfig, D-Bus) keep allocations for the life of the process.
sanitize() {
    local flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    cmake -S "$ROOT" -B "$SANITIZE_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DVANTROVE_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$SANITIZE_BUILD_DIR"
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        tests/with-private-keyring.sh ctest --test-dir "$SANITIZE_BUILD_DIR" \
        --output-on-failure -j2 "$@"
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
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
    build
    # Each test runs once: a test that fails is a fault to understand, never a run to repeat.
    # Then the Debian package of this build on a bare Debian 12 (once, not again under the
    # sanitizers; skipped without root), then the whole suite again under AddressSanitizer and
    # UndefinedBehaviorSanitizer.
    tests/with-private-keyring.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j2 "$@"
    tests/package/bare-debian.sh "$BUILD_DIR"
    sanitize "$@"
    ;;
sanitize)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    sanitize "$@"
    ;;
deb)
    install_missing "${PACKAGES[@]}" "${DEB_PACKAGES[@]}"
    exec tools/deb.sh "$@"
    ;;
package)
    # dpkg-dev: dpkg-shlibdeps names the packages the release needs (PAQUETS.txt).
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}" dpkg-dev
    exec tools/package.sh "$@"
    ;;
screenshots | demo | bench)
    install_missing "${PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    exec "tools/$command.sh" "$@"
    ;;
*)
    echo "Usage : ./vantrove.sh run | test | sanitize | package | deb | screenshots | demo | bench" >&2
    exit 2
    ;;
esac
