#include "swapscript.h"
#include "shellword.h"

#include <QStringList>

namespace Updater {

QString shellWord(const QString &text) {
    QString word = text;
    word.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

namespace {

// Everything that depends on the installation is set in the variables at the top; the body is
// fixed text. The failure reasons end up in the window, after "Mise à jour échouée : ".
const char *const body = R"SCRIPT(
trap '' HUP
mkdir -p -- "${log%/*}" 2>/dev/null
exec </dev/null >/dev/null 2>>"$log"

note() { printf '%s %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$*" >>"$log"; }
start() { [ -x "$1/bin/vantrove" ] && setsid -f "$1/bin/vantrove" </dev/null >/dev/null 2>&1; }
# fail REASON [restart]: logs the reason, starts the old version again if asked, and stops. The
# work folder goes: it holds nothing of the installed version.
fail() {
    note "échec : $1"
    rm -rf -- "$work"
    [ "${2:-}" = restart ] && start "$running"
    exit 1
}
# A whole bundle: real folders down to bin/vantrove, a regular executable file.
whole() {
    [ -d "$1" ] && [ ! -L "$1" ] && [ -d "$1/bin" ] && [ ! -L "$1/bin" ] &&
        [ -f "$1/bin/vantrove" ] && [ ! -L "$1/bin/vantrove" ] && [ -x "$1/bin/vantrove" ]
}

note "début : version $version"
note "installation : $running ; nouvelle version : $new"

waited=0
while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge $((wait_seconds * 10)) ]; then
        fail "l'ancienne version (processus $pid) ne s'est pas arrêtée en $wait_seconds s ; l'installation est inchangée"
    fi
    sleep 0.1
    waited=$((waited + 1))
done
note "ancienne version arrêtée"

whole "$new" || fail "la nouvelle version est incomplète ; l'installation est inchangée" restart
if [ "$target" != "$running" ] && { [ -e "$target" ] || [ -L "$target" ]; }; then
    fail "$target existe déjà ; l'installation est inchangée" restart
fi

# From the first rename until the install is whole again, a termination request waits.
held=
trap 'held=1' TERM INT QUIT
aside="$running.old-$(date -u +%Y%m%dT%H%M%SZ)"
if [ -e "$aside" ] || [ -L "$aside" ]; then aside="$aside-$$"; fi

# undo: puts the old bundle back at its place after a failed swap.
undo() {
    if [ "$target" = "$running" ] && [ -e "$target" ] && ! mv -T -- "$target" "$new"; then
        fail "$1 ; l'ancienne version n'a pas pu être remise en place : elle se trouve dans $aside"
    fi
    if [ -e "$aside" ] && ! mv -T -- "$aside" "$running"; then
        fail "$1 ; l'ancienne version n'a pas pu être remise en place : elle se trouve dans $aside"
    fi
    if [ "$target" != "$running" ] && [ -e "$target" ]; then
        mv -T -- "$target" "$new"
    fi
    trap - TERM INT QUIT
    fail "$1 ; l'ancienne version est remise en place" restart
}

if [ "$target" = "$running" ]; then
    if ! out=$(mv -T -- "$running" "$aside" 2>&1); then
        trap - TERM INT QUIT
        fail "l'installation n'a pas pu être renommée ($out) ; elle est inchangée" restart
    fi
    note "ancienne version mise de côté : $aside"
    if ! out=$(mv -T -- "$new" "$target" 2>&1); then
        undo "la nouvelle version n'a pas pu être mise en place ($out)"
    fi
else
    if ! out=$(mv -T -- "$new" "$target" 2>&1); then
        trap - TERM INT QUIT
        fail "la nouvelle version n'a pas pu être mise en place ($out) ; l'installation est inchangée" restart
    fi
    if ! out=$(mv -T -- "$running" "$aside" 2>&1); then
        undo "l'installation n'a pas pu être renommée ($out)"
    fi
    note "ancienne version mise de côté : $aside"
fi
whole "$target" || undo "la nouvelle version est incomplète une fois en place"
trap - TERM INT QUIT

note "réussite : version $version installée dans $target"
start "$target" || note "la nouvelle version n'a pas pu être lancée"
if ! out=$(rm -rf -- "$aside" 2>&1); then
    note "l'ancienne version n'a pas pu être supprimée : $aside ($out)"
fi
rm -rf -- "$work"
if [ -n "$held" ]; then exit 143; fi
exit 0
)SCRIPT";

} // namespace

QString swapScript(const SwapPlan &plan) {
    const QStringList head = {
        QStringLiteral("#!/bin/bash"),
        QStringLiteral("# Written by Vantrove: replaces the installed version with a new one "
                       "once the program has quit."),
        QStringLiteral("set -u"),
        QStringLiteral("PATH=${PATH:-/usr/bin:/bin}"),
        QStringLiteral("pid=%1").arg(plan.processId),
        QStringLiteral("wait_seconds=%1").arg(plan.waitSeconds),
        QStringLiteral("new=") + shellWord(plan.newBundle),
        QStringLiteral("running=") + shellWord(plan.running),
        QStringLiteral("target=") + shellWord(plan.target),
        QStringLiteral("work=") + shellWord(plan.workDir),
        QStringLiteral("log=") + shellWord(plan.logPath),
        QStringLiteral("version=") + shellWord(plan.version),
    };
    return head.join(QLatin1Char('\n')) + QString::fromUtf8(body);
}

} // namespace Updater
