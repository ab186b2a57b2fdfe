// vantrove-cli tracks, promote and rollout: what an app's tracks serve on Play, and the moves of
// a release already there, through the same library as the window's tracks panel.
#include "commandline.h"
#include "commandrun.h"
#include "commands.h"
#include "jsonline.h"
#include "playtrack.h"
#include "releaserules.h"
#include "sendhistory.h"
#include "rowoperation.h"
#include "sendpipeline.h"
#include "signalcancel.h"
#include "storage.h"
#include "trackchoice.h"
#include "trackmoves.h"
#include "windowhandoff.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTextStream>

namespace {

void say(const QString &line) {
    QTextStream(stderr) << line << '\n';
}

QByteArray releasesJson(const QList<TrackRelease> &releases) {
    QByteArray json = "[";
    for (const TrackRelease &release : releases) {
        if (json.size() > 1)
            json += ',';
        QByteArray codes = "[";
        for (const qint64 code : release.versionCodes) {
            if (codes.size() > 1)
                codes += ',';
            codes += QByteArray::number(code);
        }
        codes += ']';
        JsonLine object;
        object.addJson("versionCodes", codes);
        object.add("status", release.status);
        if (release.userFraction)
            object.addNumber("userFraction", *release.userFraction);
        if (release.name)
            object.add("name", *release.name);
        if (!release.releaseNotes.isEmpty()) {
            QByteArray notes = "[";
            for (const auto &[language, text] : release.releaseNotes) {
                if (notes.size() > 1)
                    notes += ',';
                JsonLine note;
                note.add("language", language);
                note.add("text", text);
                notes += note.object();
            }
            notes += ']';
            object.addJson("releaseNotes", notes);
        }
        if (release.inAppUpdatePriority)
            object.add("inAppUpdatePriority", qint64(*release.inAppUpdatePriority));
        json += object.object();
    }
    return json + ']';
}

struct TracksOutcome {
    QList<AppTrack> tracks;
    std::optional<QString> error;
};

QCoro::Task<void> readTracks(QString package, std::optional<QString> key, TracksOutcome &outcome) {
    try {
        say(QCoreApplication::translate("TracksCommand", "Préparation…"));
        auto asking = RowOperation::tokenSource(key)();
        const QString token = co_await asking;
        say(QCoreApplication::translate("TracksCommand", "Lecture des canaux…"));
        const PlayPublisher publisher(token);
        auto reading = publisher.listTracks(package);
        outcome.tracks = co_await reading;
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
}

struct MoveOutcome {
    std::optional<QList<TrackRelease>> after;
    std::optional<QString> error;
    QString googleMessage;
    std::optional<qint64> versionCode;
    bool cancelled = false;
    // The track named is not one Play has for the app: a usage error, naming those it has.
    std::optional<QString> unknownTrack;
};

QCoro::Task<void> makeMove(TrackMoves::Move move, std::optional<QString> key,
                           std::shared_ptr<Http::CancelToken> cancel, MoveOutcome &outcome) {
    try {
        say(QCoreApplication::translate("TracksCommand", "Préparation…"));
        const RowOperation::TokenSource token =
            TrackChoice::askedOnce(RowOperation::tokenSource(key));
        if (move.kind == TrackMoves::Kind::promote) {
            auto checking = TrackChoice::unknownTrackProblem(token, move.packageName, move.track,
                                                             cancel);
            outcome.unknownTrack = co_await checking;
            if (outcome.unknownTrack)
                co_return;
        }
        SendHistory history;
        const bool recorded = history.open();
        for (const QString &warning : history.takeWarnings())
            say(warning);

        // The move's row is written before its first request and again once it knows its
        // version code; the end replaces it.
        bool written = false;
        RowOperation::Hooks hooks;
        hooks.progress = say;
        hooks.write = [&history, &written](const BuildItem &row) {
            if (written) {
                history.finish(row);
            } else {
                history.record(row);
                written = true;
            }
            for (const QString &warning : history.takeWarnings())
                say(warning);
        };
        auto moving =
            RowOperation::move(token, move, history.items(), cancel, hooks);
        const RowOperation::Outcome done = co_await moving;
        outcome.after = done.track;
        if (done.end != RowOperation::End::done)
            outcome.error = done.error;
        outcome.cancelled = done.end == RowOperation::End::cancelled;
        outcome.googleMessage = done.googleMessage;
        if (done.keep) {
            outcome.versionCode = done.row.versionCode;
            history.finish(done.row);
            // The send's row says what its release is now.
            if (done.movedSend)
                history.finish(*done.movedSend);
            for (const QString &warning : history.takeWarnings())
                say(warning);
            if (!recorded) {
                const QString notTaken = QCoreApplication::translate(
                    "TracksCommand",
                    "La fenêtre de Vantrove n'a pas répondu : ce changement est dans l'historique, "
                    "elle le montrera en le relisant (le résultat ci-dessous reste valable).");
                auto handing = WindowHandoff::handOver(done.row, notTaken);
                co_await handing;
            }
        } else if (move.kind == TrackMoves::Kind::promote) {
            outcome.versionCode = move.versionCode;
        }
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
    say(outcome.cancelled ? *outcome.error
        : outcome.error
            ? QCoreApplication::translate("TracksCommand", "Échec : %1").arg(*outcome.error)
            : QCoreApplication::translate("TracksCommand", "Fait."));
}

int runMove(const TrackMoves::Move &move, const std::optional<QString> &key,
            const CommandLine &commandLine) {
    MoveOutcome outcome;
    // SIGINT and SIGTERM cancel the move: it still ends here, and says so.
    SignalCancel interruption;
    CommandRun::untilDone(makeMove(move, key, interruption.token(), outcome));
    if (outcome.unknownTrack && interruption.signal() == 0)
        return commandLine.usageError(
            QCoreApplication::translate("TracksCommand", "--to : %1").arg(*outcome.unknownTrack));

    JsonLine line;
    line.add("applicationId", move.packageName);
    line.add("move", TrackMoves::historyName(move.kind));
    line.add("track", move.track);
    if (outcome.versionCode)
        line.add("versionCode", *outcome.versionCode);
    line.add("status", outcome.cancelled ? QStringLiteral("cancelled")
                       : outcome.error   ? QStringLiteral("failed")
                                         : QStringLiteral("done"));
    if (outcome.after)
        line.addJson("releases", releasesJson(*outcome.after));
    if (outcome.error)
        line.add("error", *outcome.error);
    if (!outcome.googleMessage.isEmpty() && outcome.googleMessage != outcome.error)
        line.add("googleMessage", outcome.googleMessage);
    QTextStream(stdout) << line.text();
    if (interruption.signal() != 0)
        return interruption.exitStatus();
    return outcome.error ? 1 : 0;
}

// A track name as the command line gives it: any name Play knows (the four standard ones, or a
// track of the app's own); only emptiness is refused here.
std::optional<QString> trackProblem(const QString &track) {
    if (track.trimmed().isEmpty())
        return QCoreApplication::translate("TracksCommand", "Le canal est vide.");
    return std::nullopt;
}

// An empty --service-account= names no key: it is refused rather than taken for the window's
// account.
std::optional<QString> keyProblem(const CommandLine &line) {
    const std::optional<QString> key = line.value("service-account");
    if (key && key->isEmpty())
        return QCoreApplication::translate(
            "TracksCommand", "L'option --service-account attend le chemin d'une clé JSON.");
    return std::nullopt;
}

std::optional<double> percentOf(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

int runTracks(const QStringList &arguments) {
    CommandLine line("tracks");
    if (!line.read(arguments))
        return line.exitCode();
    if (const auto problem = keyProblem(line))
        return line.usageError(*problem);
    if (line.positional().size() != 1)
        return line.usageError(
            QCoreApplication::translate("TracksCommand", "Un paquet, et un seul."));
    const QString package = line.positional().first();

    TracksOutcome outcome;
    CommandRun::untilDone(readTracks(package, line.value("service-account"), outcome));
    if (outcome.error) {
        say(QCoreApplication::translate("TracksCommand", "Échec : %1").arg(*outcome.error));
        JsonLine failure;
        failure.add("applicationId", package);
        failure.add("status", QStringLiteral("failed"));
        failure.add("error", *outcome.error);
        QTextStream(stdout) << failure.text();
        return 1;
    }
    QTextStream out(stdout);
    for (const AppTrack &track : std::as_const(outcome.tracks)) {
        JsonLine json;
        json.add("track", track.track);
        json.addJson("releases", releasesJson(track.releases));
        out << json.text();
    }
    return 0;
}

int runPromote(const QStringList &arguments) {
    CommandLine line("promote");
    if (!line.read(arguments))
        return line.exitCode();
    if (const auto problem = keyProblem(line))
        return line.usageError(*problem);
    if (line.positional().size() != 2)
        return line.usageError(QCoreApplication::translate(
            "TracksCommand", "Le paquet et le code de version à promouvoir sont "
                             "attendus."));
    TrackMoves::Move move;
    move.kind = TrackMoves::Kind::promote;
    move.packageName = line.positional().at(0);
    bool ok = false;
    move.versionCode = line.positional().at(1).toLongLong(&ok);
    if (!ok || move.versionCode <= 0)
        return line.usageError(
            QCoreApplication::translate("TracksCommand", "Code de version invalide : « %1 ».")
                .arg(line.positional().at(1)));
    const std::optional<QString> to = line.value("to");
    if (!to)
        return line.usageError(
            QCoreApplication::translate("TracksCommand", "Le canal de destination manque (--to)."));
    move.track = *to;
    if (const auto problem = trackProblem(move.track))
        return line.usageError(
            QCoreApplication::translate("TracksCommand", "--to : %1").arg(*problem));
    if (const std::optional<QString> text = line.value("rollout")) {
        if (const auto problem = ReleaseRules::rolloutTrackProblem(move.track))
            return line.usageError(
                QCoreApplication::translate("TracksCommand", "--rollout : %1").arg(*problem));
        const auto problem = ReleaseRules::rolloutProblem(percentOf(*text).value_or(qQNaN()));
        if (problem)
            return line.usageError(
                QCoreApplication::translate("TracksCommand", "--rollout « %1 » : %2")
                    .arg(*text, *problem));
        move.percent = *percentOf(*text);
    }
    if (const std::optional<QString> text = line.value("priority")) {
        bool number = false;
        const int priority = text->toInt(&number);
        const auto problem =
            number ? ReleaseRules::priorityProblem(priority) : ReleaseRules::priorityProblem(-1);
        if (problem)
            return line.usageError(
                QCoreApplication::translate("TracksCommand", "--priority « %1 » : %2")
                    .arg(*text, *problem));
        move.priority = priority;
    }
    if (const std::optional<QString> notes = line.value("notes")) {
        if (const auto problem = ReleaseRules::notesProblem(*notes))
            return line.usageError(
                QCoreApplication::translate("TracksCommand", "--notes : %1").arg(*problem));
        move.notes = *notes;
    }
    if (const std::optional<QString> name = line.value("name")) {
        if (!ReleaseRules::nameOf(*name))
            return line.usageError(QCoreApplication::translate(
                "TracksCommand", "--name : le nom de la version est vide."));
        if (const auto problem = ReleaseRules::nameProblem(*name))
            return line.usageError(
                QCoreApplication::translate("TracksCommand", "--name : %1").arg(*problem));
        move.name = *name;
    }
    return runMove(move, line.value("service-account"), line);
}

int runRollout(const QStringList &arguments) {
    CommandLine line("rollout");
    if (!line.read(arguments))
        return line.exitCode();
    if (const auto problem = keyProblem(line))
        return line.usageError(*problem);
    if (line.positional().size() != 1)
        return line.usageError(
            QCoreApplication::translate("TracksCommand", "Un paquet, et un seul."));
    TrackMoves::Move move;
    move.packageName = line.positional().first();
    const std::optional<QString> track = line.value("track");
    if (!track)
        return line.usageError(
            QCoreApplication::translate("TracksCommand", "Le canal manque (--track)."));
    move.track = *track;
    if (const auto problem = trackProblem(move.track))
        return line.usageError(
            QCoreApplication::translate("TracksCommand", "--track : %1").arg(*problem));
    const std::optional<QString> to = line.value("to");
    const int chosen = int(line.isSet("halt")) + int(line.isSet("resume")) +
                       int(line.isSet("complete")) + int(to.has_value());
    if (chosen != 1)
        return line.usageError(QCoreApplication::translate(
            "TracksCommand", "Une seule action : --to, --halt, --resume ou "
                             "--complete."));
    if (to) {
        const auto problem = ReleaseRules::rolloutProblem(percentOf(*to).value_or(qQNaN()));
        if (problem)
            return line.usageError(QCoreApplication::translate("TracksCommand", "--to « %1 » : %2")
                                       .arg(*to, *problem));
        move.kind = TrackMoves::Kind::rollout;
        move.percent = *percentOf(*to);
    } else if (line.isSet("halt")) {
        move.kind = TrackMoves::Kind::halt;
    } else if (line.isSet("resume")) {
        move.kind = TrackMoves::Kind::resume;
    } else {
        move.kind = TrackMoves::Kind::complete;
    }
    return runMove(move, line.value("service-account"), line);
}
