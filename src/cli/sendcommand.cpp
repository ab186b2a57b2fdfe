#include "aabinspector.h"
#include "bundlerow.h"
#include "commandline.h"
#include "commandrun.h"
#include "commands.h"
#include "jsonline.h"
#include "notesfiles.h"
#include "playtrack.h"
#include "preflight.h"
#include "releaserules.h"
#include "sendhistory.h"
#include "rowoperation.h"
#include "sendpipeline.h"
#include "serviceaccount.h"
#include "signalcancel.h"
#include "storage.h"
#include "trackchoice.h"
#include "windowhandoff.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QTextStream>
#include <variant>

namespace {

struct Options {
    QString file;
    QString track;
    std::optional<QString> serviceAccountKey;
    // The release's choices, checked by the release rules as the window's are.
    QString notes;
    // The other languages' notes (--notes-file, --notes-dir) and the release's name.
    ReleaseRules::NotesByLanguage notesByLanguage;
    std::optional<QString> notesDir;
    QString name;
    double rolloutPercent = 100;
    std::optional<int> priority;
    // --validate-only: the whole send, Play's checks in place of the commit.
    bool validateOnly = false;
};

// The options, or a French text saying what is wrong with the command line.
std::variant<Options, QString> parse(const CommandLine &line) {
    Options options;
    if (line.positional().size() > 1)
        return QCoreApplication::translate("SendCommand", "Un seul fichier par envoi.");
    const std::optional<QString> file =
        line.positional().isEmpty() ? std::nullopt : std::optional(line.positional().first());
    const std::optional<QString> track = line.value("track");
    const std::optional<QString> notes = line.value("notes");
    const std::optional<QString> rollout = line.value("rollout");
    const std::optional<QString> priority = line.value("priority");
    options.serviceAccountKey = line.value("service-account");
    if (!file || file->isEmpty())
        return QCoreApplication::translate("SendCommand", "Le fichier .aab à envoyer manque.");
    if (!track)
        return QCoreApplication::translate("SendCommand", "Le canal manque (--track).");
    // Any name Play may give a track; whether the app has it is asked of Play once the bundle
    // names the app (TrackChoice).
    if (!PlayTrack::fromApiName(*track))
        return QCoreApplication::translate(
                   "SendCommand",
                   "Canal invalide : « %1 » (internal, alpha, beta, production ou le "
                   "nom d'un canal de l'application).")
            .arg(*track);
    if (notes) {
        if (const auto problem = ReleaseRules::notesProblem(*notes))
            return QCoreApplication::translate("SendCommand", "--notes : %1").arg(*problem);
        options.notes = *notes;
    }
    for (const QString &argument : line.values("notes-file")) {
        if (const auto problem = NotesFiles::addFile(options.notesByLanguage, argument))
            return QCoreApplication::translate("SendCommand", "--notes-file : %1").arg(*problem);
    }
    options.notesDir = line.value("notes-dir");
    if (options.notesDir && options.notesDir->isEmpty())
        return QCoreApplication::translate("SendCommand",
                                           "L'option --notes-dir attend le chemin d'un dossier.");
    if (const std::optional<QString> name = line.value("name")) {
        if (!ReleaseRules::nameOf(*name))
            return QCoreApplication::translate("SendCommand",
                                               "--name : le nom de la version est vide.");
        if (const auto problem = ReleaseRules::nameProblem(*name))
            return QCoreApplication::translate("SendCommand", "--name : %1").arg(*problem);
        options.name = *name;
    }
    if (rollout) {
        // A rollout on a track that takes none would mean nothing: refused rather than dropped.
        if (const auto problem = ReleaseRules::rolloutTrackProblem(*track))
            return QCoreApplication::translate("SendCommand", "--rollout : %1").arg(*problem);
        bool isNumber = false;
        const double percent = rollout->toDouble(&isNumber);
        const auto problem = ReleaseRules::rolloutProblem(isNumber ? percent : qQNaN());
        if (problem)
            return QCoreApplication::translate("SendCommand", "--rollout « %1 » : %2")
                .arg(*rollout, *problem);
        options.rolloutPercent = percent;
    }
    if (priority) {
        bool isNumber = false;
        const int value = priority->toInt(&isNumber);
        const auto problem = ReleaseRules::priorityProblem(isNumber ? value : -1);
        if (problem)
            return QCoreApplication::translate("SendCommand", "--priority « %1 » : %2")
                .arg(*priority, *problem);
        options.priority = value;
    }
    if (options.serviceAccountKey && options.serviceAccountKey->isEmpty())
        return QCoreApplication::translate(
            "SendCommand", "L'option --service-account attend le chemin d'une clé JSON.");
    options.file = *file;
    options.track = *track;
    options.validateOnly = line.isSet("validate-only");
    return options;
}

void say(const QString &line) {
    QTextStream(stderr) << line << '\n';
}

struct Outcome {
    std::optional<QString> applicationId;
    std::optional<qint64> versionCode;
    std::optional<QString> error;
    // The pre-flight's blocking problems, when it refused the bundle.
    QList<Preflight::Problem> problems;
    bool cancelled = false;
    // The track named is not one Play has for the app: a usage error, naming those it has.
    std::optional<QString> unknownTrack;
};

// One send, on the event loop where the HTTP client and the credential store live. Every
// failure is caught here so that nothing escapes the loop.
QCoro::Task<void> send(Options options, std::shared_ptr<Http::CancelToken> cancel,
                       Outcome &outcome) {
    BuildItem row;
    try {
        row = bundleRowOf(options.file);
        outcome.applicationId = row.packageName;
        outcome.versionCode = row.versionCode;

        say(QCoreApplication::translate("SendCommand", "Préparation…"));
        // A track other than the four standard ones is looked for among the app's, once.
        const RowOperation::TokenSource token =
            TrackChoice::askedOnce(RowOperation::tokenSource(options.serviceAccountKey));
        auto checking =
            TrackChoice::unknownTrackProblem(token, row.packageName, options.track, cancel);
        outcome.unknownTrack = co_await checking;
        if (outcome.unknownTrack)
            co_return;
        SendHistory history;
        bool recorded = true;
        SendPipeline::Observer observer;
        observer.progress = say;
        // Warnings never stop a send from the command line: they are said, and it goes on.
        observer.warnings = [](const QStringList &warnings) {
            for (const QString &warning : warnings)
                say(QCoreApplication::translate("SendCommand", "Avertissement : %1").arg(warning));
        };
        // Once the token is there: a sign-in that fails leaves the history as it was.
        auto start = [&history, &recorded, &options, inspected = row] {
            recorded = history.open();
            if (!recorded)
                say(QCoreApplication::translate(
                    "SendCommand", "Vantrove est ouvert sur cet historique : la ligne de cet "
                                   "envoi sera remise à sa fenêtre à la fin."));
            if (options.validateOnly) {
                // A dry run leaves the bundle's own row as it is: its row of its own is written
                // once Play has answered.
                BuildItem dryRun = SendPipeline::dryRunRow(inspected, options.track);
                dryRun.inAppUpdatePriority = options.priority;
                dryRun = std::get<BuildItem>(ReleaseRules::withChoices(
                    std::move(dryRun), options.notes, options.notesByLanguage, options.name,
                    options.rolloutPercent));
                RowOperation::SendStart started{dryRun, SendPipeline::optionsOf(dryRun)};
                started.options.validateOnly = true;
                started.options.lastSent = history.lastSentOf(dryRun);
                return started;
            }
            // The row as the window would send it: the command's track and release choices,
            // kept on the row with the answers it remembers to Play's earlier refusals.
            bool answers = false;
            const BuildItem sending = history.begin(inspected, [&options, &answers](BuildItem found) {
                // The answer to a refusal the row carries decides how it is sent.
                answers = SendPipeline::answersCommitRefusal(found);
                found = SendPipeline::sendingRow(std::move(found), options.track);
                found.inAppUpdatePriority = options.priority;
                // Checked when the command line was read.
                return std::get<BuildItem>(
                    ReleaseRules::withChoices(std::move(found), options.notes,
                                              options.notesByLanguage, options.name,
                                              options.rolloutPercent));
            });
            for (const QString &warning : history.takeWarnings())
                say(warning);
            RowOperation::SendStart started{sending, SendPipeline::optionsOf(sending)};
            started.options.reuseHeldBundle = answers;
            started.options.lastSent = history.lastSentOf(sending);
            return started;
        };
        // The bundle's own checks come before the token: an unsigned bundle is refused as such
        // even when signed out.
        const BuildItem planned = SendPipeline::sendingRow(row, options.track);
        auto sending = RowOperation::send(token, start, RowOperation::WriteRow::afterToken,
                                          observer, cancel, planned);
        const RowOperation::Outcome done = co_await sending;
        outcome.cancelled = done.end == RowOperation::End::cancelled;
        if (!done.keep)
            throw Error(done.error);
        if (done.sent)
            outcome.versionCode = done.sent->versionCode;
        if (done.end != RowOperation::End::done)
            outcome.error = done.error;
        outcome.cancelled = done.end == RowOperation::End::cancelled;
        outcome.problems = done.problems;
        row = done.row;
        if (options.validateOnly)
            history.record(row);
        else
            history.finish(row);
        for (const QString &warning : history.takeWarnings())
            say(warning);
        if (!recorded) {
            const QString notTaken = QCoreApplication::translate(
                "SendCommand",
                "La fenêtre de Vantrove n'a pas répondu : la ligne de cet envoi est dans "
                "l'historique, elle la montrera en le relisant (le résultat ci-dessous reste "
                "valable).");
            auto handing = WindowHandoff::handOver(row, notTaken);
            co_await handing;
        }
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
    if (outcome.unknownTrack)
        co_return;
    say(outcome.cancelled ? *outcome.error
        : outcome.error
            ? QCoreApplication::translate("SendCommand", "Échec : %1").arg(*outcome.error)
        : options.validateOnly ? SendPipeline::validatedText() + QStringLiteral(".")
                               : QCoreApplication::translate("SendCommand", "Envoyé."));
}

} // namespace

int runSend(const QStringList &arguments) {
    CommandLine commandLine("send");
    if (!commandLine.read(arguments))
        return commandLine.exitCode();
    const std::variant<Options, QString> parsed = parse(commandLine);
    if (const auto *problem = std::get_if<QString>(&parsed))
        return commandLine.usageError(*problem);
    Options options = std::get<Options>(parsed);
    if (options.notesDir) {
        // fastlane names a version's notes by its version code, read from the bundle; a bundle
        // that does not read fails the send below as it would without the folder.
        std::optional<qint64> versionCode;
        try {
            versionCode = AABInspector::inspect(QUrl::fromLocalFile(
                                                    QFileInfo(options.file).absoluteFilePath()))
                              .versionCode;
        } catch (const std::exception &) {
            versionCode.reset();
        }
        if (const auto problem = NotesFiles::addFolder(options.notesByLanguage, *options.notesDir,
                                                       versionCode, options.track))
            return commandLine.usageError(*problem);
    }

    Outcome outcome;
    // SIGINT and SIGTERM cancel the send: it still ends here, and says so.
    SignalCancel interruption;
    CommandRun::untilDone(send(options, interruption.token(), outcome));
    if (outcome.unknownTrack && interruption.signal() == 0)
        return commandLine.usageError(*outcome.unknownTrack);

    JsonLine line;
    line.add("file", options.file);
    if (outcome.applicationId)
        line.add("applicationId", *outcome.applicationId);
    if (outcome.versionCode)
        line.add("versionCode", *outcome.versionCode);
    line.add("track", options.track);
    line.add("status", outcome.cancelled      ? QStringLiteral("cancelled")
                       : outcome.error        ? QStringLiteral("failed")
                       : options.validateOnly ? QStringLiteral("validated")
                                              : QStringLiteral("sent"));
    if (options.validateOnly)
        line.add("validateOnly", true);
    if (outcome.error)
        line.add("error", *outcome.error);
    if (!outcome.problems.isEmpty()) {
        QList<JsonLine> problems;
        for (const Preflight::Problem &problem : std::as_const(outcome.problems)) {
            JsonLine entry;
            entry.add("kind", Preflight::kindName(problem.kind));
            entry.add("message", problem.text);
            if (problem.versionCode)
                entry.add("versionCode", *problem.versionCode);
            if (problem.kind == Preflight::Kind::versionCodeUsed)
                entry.add("sameBundle", problem.sameBundle);
            if (problem.kind == Preflight::Kind::targetSdkTooLow) {
                if (problem.targetSdk)
                    entry.add("targetSdk", *problem.targetSdk);
                entry.add("requiredTargetSdk", problem.requiredTargetSdk);
            }
            problems.append(entry);
        }
        line.add("refusal", QStringLiteral("preflight"));
        line.add("problems", problems);
    }
    QTextStream(stdout) << line.text();
    if (interruption.signal() != 0)
        return interruption.exitStatus();
    return outcome.error ? 1 : 0;
}
