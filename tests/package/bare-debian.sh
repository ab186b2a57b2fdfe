#!/usr/bin/env bash
# The Debian package on a bare system: builds the .deb from a build folder (tools/deb.sh BUILD_DIR,
# lintian included), makes a minimal Debian 12 root (debootstrap --variant=minbase bookworm, from
# the package source this machine uses), installs the package there with
# `apt-get install --no-install-recommends ./vantrove_….deb` and runs, inside that root:
#   - `vantrove-cli --version`, which must name the package's version;
#   - `vantrove-cli inspect` on a sample bundle, which must print what the build folder's own
#     program prints for it;
#   - `vantrove-cli check-update` against a local feed offering a newer version, which must say
#     that it is newer and that the package manager installs it;
#   - `vantrove-cli desktop install`, which must say that the package did it and write nothing;
#   - the window offscreen for a few seconds: it must start, load its (empty) history without a
#     word on standard error, and quit with status 0 on SIGTERM;
# then `apt-get purge` must leave none of the package's files.
#
#   tests/package/bare-debian.sh BUILD_DIR
#
# Needs root, the right to mount and debootstrap; without them it says so and skips (status 0). Every step is
# bounded in time; the whole takes a few minutes, most of them debootstrap's downloads.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
BUILD_DIR=$(cd "${1:?usage: bare-debian.sh BUILD_DIR}" && pwd)
started=$SECONDS

if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
    echo "Test du paquet sur un Debian nu ignoré : il faut être root et avoir debootstrap."
    exit 0
fi

fail() {
    echo "ÉCHEC (paquet sur un Debian nu) : $*" >&2
    exit 1
}

# The mirror of Debian 12 this machine installs from: a deb822 source or a one-line one.
mirror() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -r "$file" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
            /(^|\n)Suites:[^\n]*bookworm([ \n]|$)/ && /(^|\n)Components:[^\n]*main/ {
                for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, w, " "); print w[2]; exit } }' \
            "$file"
    done
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk '$1 == "deb" && $3 == "bookworm" { print $2 }' || true
}
MIRROR=$(mirror | head -n 1 || true)
[ -n "$MIRROR" ] || fail "aucune source bookworm dans /etc/apt/sources.list(.d)"

work=$(mktemp -d /var/tmp/vantrove-bare.XXXXXX)
target=$work/root
# The root needs /proc and /dev mounted: a container without the right to mount cannot do it.
mkdir "$work/probe"
if ! mount -t tmpfs probe "$work/probe" 2>/dev/null; then
    rmdir "$work/probe" "$work"
    echo "Test du paquet sur un Debian nu ignoré : il faut pouvoir monter des systèmes de fichiers (conteneur privilégié)."
    exit 0
fi
umount "$work/probe"
rmdir "$work/probe"
cleanup() {
    for mount in "$target/dev" "$target/proc"; do
        mountpoint -q "$mount" 2>/dev/null && umount -l "$mount"
    done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT

step() {
    printf '[%4d s] %s\n' $((SECONDS - started)) "$*"
}

step "paquet depuis $BUILD_DIR"
VANTROVE_DEB_DIST=$work/dist timeout 900 tools/deb.sh "$BUILD_DIR" >"$work/deb.log" 2>&1 ||
    fail "tools/deb.sh : $(tail -n 20 "$work/deb.log")"
deb=$(ls "$work"/dist/vantrove_*.deb)
version=$(dpkg-deb -f "$deb" Version)

step "debootstrap --variant=minbase bookworm ($MIRROR)"
# VANTROVE_DEBOOTSTRAP_TARBALL: the downloaded packages kept in this file (made when missing),
# so that a later run downloads nothing.
bootstrap=(debootstrap --variant=minbase)
tarball=${VANTROVE_DEBOOTSTRAP_TARBALL:-}
if [ -n "$tarball" ]; then
    tarball=$(realpath -m "$tarball")
    if [ ! -s "$tarball" ]; then
        timeout 1200 "${bootstrap[@]}" --make-tarball="$tarball" bookworm "$work/tarball" "$MIRROR" \
            >"$work/debootstrap.log" 2>&1 || fail "debootstrap : $(tail -n 20 "$work/debootstrap.log")"
    fi
    bootstrap+=(--unpack-tarball="$tarball")
fi
timeout 1200 "${bootstrap[@]}" bookworm "$target" "$MIRROR" >>"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap : $(tail -n 20 "$work/debootstrap.log")"
mount -t proc proc "$target/proc"
mount --bind /dev "$target/dev"
cp /etc/resolv.conf "$target/etc/resolv.conf"

in_root() {
    local seconds=$1
    shift
    timeout "$seconds" chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$target/tmp/"
in_root 300 apt-get update -q >"$work/apt.log" 2>&1 || fail "apt-get update : $(tail -n 20 "$work/apt.log")"
in_root 900 apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
    fail "apt-get install : $(tail -n 30 "$work/apt.log")"

step "les dépendances du paquet installées"
# Every package its Depends names (alternatives: one of them), the run-time needs of
# packaging/runtime-depends among them: the emoji font, without which "⛔" and the emoji of the
# texts are empty boxes.
depends=$(dpkg-deb -f "$deb" Depends)
while read -r alternatives; do
    [ -n "$alternatives" ] || continue
    found=
    for choice in ${alternatives//|/ }; do
        [ "${choice:0:1}" = "(" ] && continue
        case "$choice" in *')') continue ;; esac
        if in_root 30 dpkg-query -W -f='${db:Status-Status}\n' "${choice%%:*}" 2>/dev/null | grep -qx installed; then
            found=$choice
            break
        fi
    done
    [ -n "$found" ] || fail "dépendance non installée : $alternatives"
done < <(tr ',' '\n' <<<"$depends" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
grep -qw fonts-noto-color-emoji <<<"$depends" || fail "le paquet ne dépend pas de fonts-noto-color-emoji"
[ -s "$target/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf" ] ||
    fail "la police des emoji (NotoColorEmoji.ttf) manque après l'installation"

step "vantrove-cli --version"
reported=$(in_root 30 vantrove-cli --version) || fail "vantrove-cli --version a échoué"
[ "$reported" = "vantrove-cli $version" ] || fail "vantrove-cli --version dit « $reported »"

step "vantrove-cli inspect"
mkdir -p "$work/samples"
"$BUILD_DIR/tools/vantrove-fakegoogle" --write-samples "$work/samples" >/dev/null ||
    fail "les bundles d'exemple n'ont pas pu être écrits"
sample=$(ls "$work"/samples/*.aab | head -n 1)
name=$(basename "$sample")
cp "$sample" "$target/tmp/"
# The oracle: what the build folder's own program prints for the same file.
expected=$(cd "$work/samples" && "$BUILD_DIR/src/cli/vantrove-cli" inspect "$name")
inspected=$(in_root 60 sh -c 'cd /tmp && exec vantrove-cli inspect "$1"' sh "$name") ||
    fail "vantrove-cli inspect a échoué : $inspected"
[ "$inspected" = "$expected" ] ||
    fail "vantrove-cli inspect dit « $inspected », le programme construit « $expected »"
case "$inspected" in
*'"applicationId":"com.example.'*) ;;
*) fail "vantrove-cli inspect ne lit pas le paquet : $inspected" ;;
esac

step "vantrove-cli check-update"
printf '{"version":"999.0","url":"https://exemple.invalid/Vantrove-999.0.zip","sha256":null}\n' \
    >"$target/tmp/latest.json"
offer=$(in_root 60 env VANTROVE_UPDATE_FEED_URL=file:///tmp/latest.json vantrove-cli check-update) ||
    fail "vantrove-cli check-update a échoué : $offer"
case "$offer" in
*'"newer":true'*'"install":"packageManager"'* | *'"install":"packageManager"'*'"newer":true'*) ;;
*) fail "vantrove-cli check-update ne renvoie pas au gestionnaire de paquets : $offer" ;;
esac

step "vantrove-cli desktop install"
mkdir -m 700 -p "$target/tmp/home" "$target/tmp/runtime"
said=$(in_root 60 env HOME=/tmp/home vantrove-cli desktop install) ||
    fail "vantrove-cli desktop install a échoué : $said"
case "$said" in
*"déjà installé"*) ;;
*) fail "vantrove-cli desktop install ne dit pas que le paquet l'a fait : $said" ;;
esac
[ -z "$(ls -A "$target/tmp/home")" ] || fail "vantrove-cli desktop install a écrit dans le dossier personnel"

step "la fenêtre hors écran"
in_root 60 env HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime QT_QPA_PLATFORM=offscreen \
    VANTROVE_UPDATE_FEED_URL=file:///tmp/latest.json vantrove >"$work/window.out" 2>"$work/window.err" &
window=$!
sleep 5
kill -0 $window 2>/dev/null || fail "la fenêtre s'est arrêtée d'elle-même : $(cat "$work/window.err")"
# The program inside the root, not timeout or the shell: it is the one that must quit cleanly.
# Other programs of that name may run on this machine: the one whose root is ours.
pid=
for candidate in $(pgrep -x vantrove); do
    [ "$(readlink "/proc/$candidate/root" 2>/dev/null)" = "$target" ] && pid=$candidate
done
[ -n "$pid" ] || fail "la fenêtre ne tourne pas dans la racine"
kill -TERM "$pid"
status=0
wait $window || status=$?
[ $status -eq 0 ] || fail "la fenêtre a fini avec le statut $status après SIGTERM : $(cat "$work/window.err")"
[ ! -s "$work/window.err" ] || fail "la fenêtre a écrit sur la sortie d'erreur : $(cat "$work/window.err")"

step "apt-get purge vantrove"
in_root 300 apt-get purge -y -q vantrove >>"$work/apt.log" 2>&1 || fail "apt-get purge : $(tail -n 20 "$work/apt.log")"
left=()
while read -r path; do
    case "$path" in
    ./) continue ;;
    # A folder is the package's own when it bears its name; the others are shared.
    */) [[ $path == *vantrove* ]] || continue ;;
    esac
    path=${path#.}
    path=${path%/}
    if [ -e "$target$path" ] || [ -L "$target$path" ]; then
        left+=("$path")
    fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
[ ${#left[@]} -eq 0 ] || fail "après apt-get purge, il reste : ${left[*]}"
! in_root 30 dpkg-query -W -f='${db:Status-Status}\n' vantrove 2>/dev/null | grep -qx installed ||
    fail "dpkg tient encore vantrove pour installé"

step "réussi en $((SECONDS - started)) s"
