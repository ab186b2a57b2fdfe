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
// fixed text. The failure reasons end up in the window, after "Mise à jour échouée : ".
const char *const body = R"SCRIPT(
trap '' HUP
mkdir -p -- "${log%/*}" 2>/dev/null
exec </dev/null >/dev/null 2>>"$log"

note() { printf '%s %s\n' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" "$*" >>"$log"; }
# The time since boot, in milliseconds: every wait is a deadline on a clock that no change of
# the date moves, never a count of sleeps.
clock() {
    local up rest
    read -r up rest </proc/uptime
    now=$((10#${up%.*} * 1000 + 10#${up#*.} * 10))
}
deadline_in() {
    clock
    deadline=$((now + $1 * 1000))
}
# The programs started here keep neither the lock nor the log.
start() { [ -x "$1/bin/vantrove" ] && setsid -f "$1/bin/vantrove" </dev/null >/dev/null 2>&1 8<&- 9<&-; }
# fail REASON [restart|keep]: logs the reason, starts the old version again if asked, and stops.
# The work folder goes, unless kept because it holds the only old copy.
fail() {
    note "échec : $1"
    [ "${2:-}" = keep ] || rm -rf -- "$work"
    [ "${2:-}" = restart ] && start "$running"
    exit 1
}
# A whole bundle: real folders down to bin/vantrove, a regular executable file.
whole() {
    [ -d "$1" ] && [ ! -L "$1" ] && [ -d "$1/bin" ] && [ ! -L "$1/bin" ] &&
        [ -f "$1/bin/vantrove" ] && [ ! -L "$1/bin/vantrove" ] && [ -x "$1/bin/vantrove" ]
}

note "début : version $version"
note "installation : $running ; nouvelle version : $new"

# A shared lock on the work folder for the whole swap: a later start removes only folders that
# nobody holds. The program hands its own lock over as descriptor 9, kept until this one holds.
if ! { exec 8>>"$work/lock"; } 2>/dev/null || ! flock -s -w 10 8; then
    fail "le dossier de travail $work n'est plus utilisable ; l'installation est inchangée" restart
fi
exec 9<&-

deadline_in "$wait_seconds"
while kill -0 "$pid" 2>/dev/null; do
    clock
    if [ "$now" -ge "$deadline" ]; then
        fail "l'ancienne version (processus $pid) ne s'est pas arrêtée en $wait_seconds s ; l'installation est inchangée"
    fi
    sleep 0.1
done
note "ancienne version arrêtée"

whole "$new" || fail "la nouvelle version est incomplète ; l'installation est inchangée" restart

# From the swap until the new version has proved itself (or the old one is back), a
# termination request waits.
held=
trap 'held=1' TERM INT QUIT
aside="$running.old-$(date -u +%Y%m%dT%H%M%SZ)"
if [ -e "$aside" ] || [ -L "$aside" ]; then aside="$aside-$$"; fi
old=
how=

# undo REASON: puts the old bundle back at the install path, starts it and stops.
undo() {
    local lost="$1 ; l'ancienne version n'a pas pu être remise en place : elle se trouve dans $old"
    if [ "$how" = exchange ] && "$running/bin/vantrove-cli" exchange "$old" "$running" >/dev/null 2>&1; then
        :
    else
        if { [ -e "$running" ] || [ -L "$running" ]; } && ! mv -T -- "$running" "$work/failed-$$.app"; then
            fail "$lost" keep
        fi
        mv -T -- "$old" "$running" || fail "$lost" keep
    fi
    trap - TERM INT QUIT
    fail "$1 ; l'ancienne est remise en place" restart
}

# One step: the install path names the old bundle, then the new one, never nothing. The
# command is the new version's own: the old one may not have it.
if out=$("$new/bin/vantrove-cli" exchange "$new" "$running" 2>&1); then
    how=exchange
    old=$new
    note "versions échangées ; l'ancienne se trouve dans $old"
else
    status=$?
    if [ "$status" -ne 3 ]; then
        trap - TERM INT QUIT
        fail "l'installation n'a pas pu être remplacée ($out) ; elle est inchangée" restart
    fi
    # A file system without exchange: two renames in one folder, nothing else between them.
    note "échange impossible ici ($out) : deux renommages"
    if ! out=$(mv -T -- "$running" "$aside" 2>&1); then
        trap - TERM INT QUIT
        fail "l'installation n'a pas pu être remplacée ($out) ; elle est inchangée" restart
    fi
    how=rename
    old=$aside
    if ! out=$(mv -T -- "$new" "$running" 2>&1); then
        undo "la nouvelle version n'a pas pu être mise en place ($out)"
    fi
    note "ancienne version mise de côté : $old"
fi
whole "$running" || undo "la nouvelle version est incomplète une fois en place"

# The new version must report that it is up (its window reached its event loop) before the
# old copy goes.
ready="$work/ready"
VANTROVE_UPDATE_READY_FILE=$ready setsid "$running/bin/vantrove" </dev/null >/dev/null 2>&1 8<&- 9<&- &
child=$!
note "nouvelle version lancée (processus $child)"
deadline_in "$ready_seconds"
while [ ! -e "$ready" ] && kill -0 "$child" 2>/dev/null; do
    clock
    [ "$now" -lt "$deadline" ] || break
    sleep 0.1
done
if [ ! -e "$ready" ]; then
    if kill -0 "$child" 2>/dev/null; then
        note "la nouvelle version ne s'est pas signalée en $ready_seconds s : arrêt"
        kill -TERM "$child" 2>/dev/null
        deadline_in 5
        while kill -0 "$child" 2>/dev/null; do
            clock
            if [ "$now" -ge "$deadline" ]; then
                kill -KILL "$child" 2>/dev/null
                break
            fi
            sleep 0.1
        done
    fi
    undo "la nouvelle version n'a pas démarré"
fi
trap - TERM INT QUIT

note "réussite : version $version installée dans $running"
if ! out=$(rm -rf -- "$old" 2>&1); then
    note "l'ancienne version n'a pas pu être supprimée : $old ($out)"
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
        QStringLiteral("ready_seconds=%1").arg(plan.readySeconds),
        QStringLiteral("new=") + shellWord(plan.newBundle),
        QStringLiteral("running=") + shellWord(plan.running),
        QStringLiteral("work=") + shellWord(plan.workDir),
        QStringLiteral("log=") + shellWord(plan.logPath),
        QStringLiteral("version=") + shellWord(plan.version),
    };
    return head.join(QLatin1Char('\n')) + QString::fromUtf8(body);
}

} // namespace Updater
