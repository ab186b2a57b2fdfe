// vantrove-cli tracks, promote and rollout: what an app's tracks serve on Play, and the moves of
// a release already there, through the same library as the window's tracks panel.
#include "commands.h"
#include "jsonline.h"
#include "playtrack.h"
#include "releaserules.h"
#include "sendhistory.h"
#include "rowoperation.h"
#include "signalcancel.h"
#include "singleinstance.h"
#include "storage.h"
#include "trackmoves.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <variant>

namespace {

const char *const tracksUsage = "Usage : vantrove-cli tracks PAQUET [--service-account CLÉ.json]\n";
const char *const promoteUsage =
    "Usage : vantrove-cli promote PAQUET CODE_DE_VERSION --to CANAL [--rollout POURCENTAGE]\n"
    "                             [--notes TEXTE] [--priority 0-5]\n"
    "                             [--service-account CLÉ.json]\n";
const char *const rolloutUsage =
    "Usage : vantrove-cli rollout PAQUET --track CANAL\n"
    "                             (--to POURCENTAGE | --halt | --resume | --complete)\n"
    "                             [--service-account CLÉ.json]\n";

void say(const QString &line) {
    QTextStream(stderr) << line << '\n';
}

// The command line read into named values, positional arguments and flags, or what is wrong.
struct CommandLine {
    QStringList positional;
    QHash<QString, QString> values;
    QStringList flags;
};

std::variant<CommandLine, QString> split(const QStringList &arguments, const QStringList &valued,
                                         const QStringList &flags) {
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        std::optional<QString> value;
        if (!name.startsWith(QLatin1String("--"))) {
            line.positional.append(name);
            continue;
        }
        if (name.contains(QLatin1Char('='))) {
            value = name.mid(name.indexOf(QLatin1Char('=')) + 1);
            name = name.left(name.indexOf(QLatin1Char('=')));
        }
        if (flags.contains(name)) {
            if (value)
                return QStringLiteral("L'option %1 ne prend pas de valeur.").arg(name);
            if (line.flags.contains(name))
                return QStringLiteral("L'option %1 est donnée deux fois.").arg(name);
            line.flags.append(name);
            continue;
        }
        if (!valued.contains(name))
            return QStringLiteral("Option inconnue : %1").arg(name);
        if (!value) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("L'option %1 attend une valeur.").arg(name);
            value = arguments.at(++i);
        }
        if (line.values.contains(name))
            return QStringLiteral("L'option %1 est donnée deux fois.").arg(name);
        line.values.insert(name, *value);
    }
    if (line.values.contains(QStringLiteral("--service-account")) &&
        line.values.value(QStringLiteral("--service-account")).isEmpty())
        return QStringLiteral("L'option --service-account attend le chemin d'une clé JSON.");
    return line;
}

std::optional<QString> keyOf(const CommandLine &line) {
    const auto found = line.values.constFind(QStringLiteral("--service-account"));
    if (found == line.values.constEnd())
        return std::nullopt;
    return *found;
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
    bool done = false;
};

QCoro::Task<void> readTracks(QString package, std::optional<QString> key, TracksOutcome &outcome) {
    try {
        say(QStringLiteral("Préparation…"));
        auto asking = RowOperation::tokenSource(key)();
        const QString token = co_await asking;
        say(QStringLiteral("Lecture des canaux…"));
        const PlayPublisher publisher(token);
        auto reading = publisher.listTracks(package);
        outcome.tracks = co_await reading;
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
    outcome.done = true;
    QCoreApplication::exit(0);
}

// Gives the finished row to the window that holds the history; false when it did not take it.
QCoro::Task<bool> handToWindow(BuildItem row) {
    SingleInstance window(QFileInfo(Storage::fileURL()).absolutePath(),
                          QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    window.handOverRow(row);
    const bool delivered = co_await qCoro(&window, &SingleInstance::handOverFinished);
    co_return delivered;
}

struct MoveOutcome {
    std::optional<QList<TrackRelease>> after;
    std::optional<QString> error;
    QString googleMessage;
    std::optional<qint64> versionCode;
    bool cancelled = false;
    bool done = false;
};

QCoro::Task<void> makeMove(TrackMoves::Move move, std::optional<QString> key,
                           std::shared_ptr<Http::CancelToken> cancel, MoveOutcome &outcome) {
    try {
        say(QStringLiteral("Préparation…"));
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
            RowOperation::move(RowOperation::tokenSource(key), move, history.items(), cancel, hooks);
        const RowOperation::Outcome done = co_await moving;
        outcome.after = done.track;
        if (done.end != RowOperation::End::done)
            outcome.error = done.error;
        outcome.cancelled = done.end == RowOperation::End::cancelled;
        outcome.googleMessage = done.googleMessage;
        if (done.keep) {
            outcome.versionCode = done.row.versionCode;
            history.finish(done.row);
            for (const QString &warning : history.takeWarnings())
                say(warning);
            if (!recorded) {
                auto handing = handToWindow(done.row);
                const bool delivered = co_await handing;
                if (!delivered)
                    say(QStringLiteral("La fenêtre de Vantrove n'a pas répondu : ce changement "
                                       "n'est pas dans son historique (le résultat ci-dessous "
                                       "reste valable)."));
            }
        } else if (move.kind == TrackMoves::Kind::promote) {
            outcome.versionCode = move.versionCode;
        }
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
    say(outcome.cancelled ? *outcome.error
        : outcome.error   ? QStringLiteral("Échec : ") + *outcome.error
                          : QStringLiteral("Fait."));
    outcome.done = true;
    QCoreApplication::exit(0);
}

int usageError(const QString &problem, const char *usage) {
    QTextStream(stderr) << problem << '\n' << usage;
    return 2;
}

int runMove(const TrackMoves::Move &move, const std::optional<QString> &key) {
    MoveOutcome outcome;
    // SIGINT and SIGTERM cancel the move: it still ends here, and says so.
    SignalCancel interruption;
    const QCoro::Task<void> task = makeMove(move, key, interruption.token(), outcome);
    if (!outcome.done)
        QCoreApplication::exec();

    JsonLine line;
    line.add("applicationId", move.packageName);
    line.add("move", TrackMoves::rawValue(move.kind));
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
        return QStringLiteral("Le canal est vide.");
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
    const auto parsed = split(arguments, {QStringLiteral("--service-account")}, {});
    if (const auto *problem = std::get_if<QString>(&parsed))
        return usageError(*problem, tracksUsage);
    const CommandLine &line = std::get<CommandLine>(parsed);
    if (line.positional.size() != 1)
        return usageError(QStringLiteral("Un paquet, et un seul."), tracksUsage);
    const QString package = line.positional.first();

    TracksOutcome outcome;
    const QCoro::Task<void> task = readTracks(package, keyOf(line), outcome);
    if (!outcome.done)
        QCoreApplication::exec();
    if (outcome.error) {
        say(QStringLiteral("Échec : ") + *outcome.error);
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
    const auto parsed =
        split(arguments,
              {QStringLiteral("--to"), QStringLiteral("--rollout"), QStringLiteral("--notes"),
               QStringLiteral("--priority"), QStringLiteral("--service-account")},
              {});
    if (const auto *problem = std::get_if<QString>(&parsed))
        return usageError(*problem, promoteUsage);
    const CommandLine &line = std::get<CommandLine>(parsed);
    if (line.positional.size() != 2)
        return usageError(QStringLiteral("Le paquet et le code de version à promouvoir sont "
                                         "attendus."),
                          promoteUsage);
    TrackMoves::Move move;
    move.kind = TrackMoves::Kind::promote;
    move.packageName = line.positional.at(0);
    bool ok = false;
    move.versionCode = line.positional.at(1).toLongLong(&ok);
    if (!ok || move.versionCode <= 0)
        return usageError(
            QStringLiteral("Code de version invalide : « %1 ».").arg(line.positional.at(1)),
            promoteUsage);
    if (!line.values.contains(QStringLiteral("--to")))
        return usageError(QStringLiteral("Le canal de destination manque (--to)."), promoteUsage);
    move.track = line.values.value(QStringLiteral("--to"));
    if (const auto problem = trackProblem(move.track))
        return usageError(QStringLiteral("--to : ") + *problem, promoteUsage);
    if (line.values.contains(QStringLiteral("--rollout"))) {
        const QString text = line.values.value(QStringLiteral("--rollout"));
        if (const auto problem = ReleaseRules::rolloutTrackProblem(move.track))
            return usageError(QStringLiteral("--rollout : ") + *problem, promoteUsage);
        const auto problem = ReleaseRules::rolloutProblem(percentOf(text).value_or(qQNaN()));
        if (problem)
            return usageError(QStringLiteral("--rollout « %1 » : %2").arg(text, *problem),
                              promoteUsage);
        move.percent = *percentOf(text);
    }
    if (line.values.contains(QStringLiteral("--priority"))) {
        const QString text = line.values.value(QStringLiteral("--priority"));
        bool number = false;
        const int priority = text.toInt(&number);
        const auto problem =
            number ? ReleaseRules::priorityProblem(priority) : ReleaseRules::priorityProblem(-1);
        if (problem)
            return usageError(QStringLiteral("--priority « %1 » : %2").arg(text, *problem),
                              promoteUsage);
        move.priority = priority;
    }
    if (line.values.contains(QStringLiteral("--notes"))) {
        const QString notes = line.values.value(QStringLiteral("--notes"));
        if (const auto problem = ReleaseRules::notesProblem(notes))
            return usageError(QStringLiteral("--notes : ") + *problem, promoteUsage);
        move.notes = notes;
    }
    return runMove(move, keyOf(line));
}

int runRollout(const QStringList &arguments) {
    const auto parsed = split(
        arguments,
        {QStringLiteral("--track"), QStringLiteral("--to"), QStringLiteral("--service-account")},
        {QStringLiteral("--halt"), QStringLiteral("--resume"), QStringLiteral("--complete")});
    if (const auto *problem = std::get_if<QString>(&parsed))
        return usageError(*problem, rolloutUsage);
    const CommandLine &line = std::get<CommandLine>(parsed);
    if (line.positional.size() != 1)
        return usageError(QStringLiteral("Un paquet, et un seul."), rolloutUsage);
    TrackMoves::Move move;
    move.packageName = line.positional.first();
    if (!line.values.contains(QStringLiteral("--track")))
        return usageError(QStringLiteral("Le canal manque (--track)."), rolloutUsage);
    move.track = line.values.value(QStringLiteral("--track"));
    if (const auto problem = trackProblem(move.track))
        return usageError(QStringLiteral("--track : ") + *problem, rolloutUsage);
    const int chosen = int(line.flags.size()) + int(line.values.contains(QStringLiteral("--to")));
    if (chosen != 1)
        return usageError(QStringLiteral("Une seule action : --to, --halt, --resume ou "
                                         "--complete."),
                          rolloutUsage);
    if (line.values.contains(QStringLiteral("--to"))) {
        const QString text = line.values.value(QStringLiteral("--to"));
        const auto problem = ReleaseRules::rolloutProblem(percentOf(text).value_or(qQNaN()));
        if (problem)
            return usageError(QStringLiteral("--to « %1 » : %2").arg(text, *problem), rolloutUsage);
        move.kind = TrackMoves::Kind::rollout;
        move.percent = *percentOf(text);
    } else if (line.flags.contains(QStringLiteral("--halt"))) {
        move.kind = TrackMoves::Kind::halt;
    } else if (line.flags.contains(QStringLiteral("--resume"))) {
        move.kind = TrackMoves::Kind::resume;
    } else {
        move.kind = TrackMoves::Kind::complete;
    }
    return runMove(move, keyOf(line));
}
