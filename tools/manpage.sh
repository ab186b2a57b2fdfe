#!/usr/bin/env bash
# Writes the manual page of vantrove-cli from the program's own help: `vantrove-cli --help` gives
# the synopsis and the commands (every line "vantrove-cli COMMAND …" of it), and each command's
# `vantrove-cli COMMAND --help`, when it answers with status 0, a section of its own. The page
# thus says what the program says, whatever its texts become.
#
#   tools/manpage.sh PROGRAM VERSION OUTPUT
#
# The programs run in an empty home of their own, with no display and no session bus, bounded in
# time: asking for help must not read or touch anything of the user building the page.
set -euo pipefail
program=$1
version=$2
output=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/home" "$scratch/runtime"

# The help of one command line, standard output and error together; its status on the last line.
help_of() {
    local status=0 text
    text=$(env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$scratch/home" \
        XDG_DATA_HOME="$scratch/home/data" XDG_CONFIG_HOME="$scratch/home/config" \
        XDG_CACHE_HOME="$scratch/home/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
        QT_QPA_PLATFORM=offscreen VANTROVE_UPDATE_FEED_URL=http://127.0.0.1:9/latest.json \
        VANTROVE_PLAY_API_BASE=http://127.0.0.1:9 VANTROVE_GOOGLE_TOKEN_URL=http://127.0.0.1:9 \
        timeout 20 "$program" "$@" </dev/null 2>&1) || status=$?
    printf '%s\n%d' "$text" "$status"
}

# Text as man(7) shows it unfilled: backslashes doubled, a leading dot or quote neutralised.
roff_text() {
    sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

general=$(help_of --help)
general=${general%$'\n'*}
# The usage block: its first line starts "Usage :" (the space may be a no-break one, as in French
# texts), each of its other lines is indented, "vantrove-cli …" or the continuation of the line
# above. The synopsis is that block without its lead; the rest of the help is said after it.
split_usage() {
    awk -v want="$1" '
        /^Usage[^:]*:/ { inside = 1; sub(/^Usage[^:]*:[^v]*/, ""); if (want == "synopsis") print; next }
        inside && /^[[:space:]]/ {
            line = $0
            sub(/^[[:space:]]+/, "", line)
            if (line !~ /^vantrove-cli[[:space:]]/) line = "    " line
            if (want == "synopsis") print line
            next
        }
        { inside = 0; if (want == "rest") print }'
}
synopsis=$(printf '%s\n' "$general" | split_usage synopsis)
if ! printf '%s\n' "$synopsis" | grep -q '^vantrove-cli[[:space:]]'; then
    echo "$program --help ne donne aucune ligne d'usage : la page de manuel ne peut pas être faite" >&2
    exit 1
fi
# The commands, named by the synopsis's lines "vantrove-cli COMMAND …".
commands=$(printf '%s\n' "$synopsis" | awk '$1 == "vantrove-cli" && $2 ~ /^[a-z][a-z-]*$/ && !seen[$2]++ { print $2 }')
rest=$(printf '%s\n' "$general" | split_usage rest)

date=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y-%m-%d)
{
    printf '.TH VANTROVE-CLI 1 "%s" "vantrove-cli %s" "Commandes utilisateur"\n' "$date" "$version"
    printf '.SH NOM\n'
    printf 'vantrove-cli \\- lire et publier des App Bundles Android sur Google Play\n'
    printf '.SH SYNOPSIS\n.nf\n'
    printf '%s\n' "$synopsis" | roff_text
    printf '.fi\n'
    printf '.SH DESCRIPTION\n'
    printf 'Le compagnon en ligne de commande de Vantrove, pour les terminaux et les scripts.\n'
    printf 'Chaque commande écrit son résultat en JSON sur la sortie standard.\n'
    if [ -n "$(printf '%s' "$rest" | tr -d '[:space:]')" ]; then
        printf '.PP\n.nf\n'
        printf '%s\n' "$rest" | roff_text
        printf '.fi\n'
    fi
    sections=0
    for command in $commands; do
        answer=$(help_of "$command" --help)
        status=${answer##*$'\n'}
        text=${answer%$'\n'*}
        # A command without help of its own takes its usage line for the help: not repeated.
        if [ "$status" != 0 ] || [ -z "$text" ]; then
            continue
        fi
        [ $sections -eq 0 ] && printf '.SH COMMANDES\n'
        sections=$((sections + 1))
        printf '.SS %s\n.nf\n' "$command"
        printf '%s\n' "$text" | roff_text
        printf '.fi\n'
    done
    printf '.SH VOIR AUSSI\n'
    printf '.BR vantrove (1)\n'
} >"$output.tmp"
mv "$output.tmp" "$output"
