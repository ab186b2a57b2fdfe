#include "aabinspector.h"
#include "commands.h"
#include "jsonline.h"
#include "playtrack.h"
#include "preflight.h"
#include "releaserules.h"
#include "sendhistory.h"
#include "rowoperation.h"
#include "sendpipeline.h"
#include "signalcancel.h"
#include "singleinstance.h"
#include "storage.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <variant>

namespace {

const char *const usageText =
    "Usage : vantrove-cli send FICHIER.aab --track internal|alpha|beta|production\n"
    "                          [--notes TEXTE] [--rollout POURCENTAGE] [--priority 0-5]\n"
    "                          [--service-account CLÉ.json]\n";

struct Options {
    QString file;
    QString track;
    std::optional<QString> serviceAccountKey;
    // The release's choices, checked by the release rules as the window's are.
    QString notes;
    double rolloutPercent = 100;
    std::optional<int> priority;
};

// The options, or a French text saying what is wrong with the command line.
std::variant<Options, QString> parse(const QStringList &arguments) {
    Options options;
    std::optional<QString> file;
    std::optional<QString> track;
    std::optional<QString> notes;
    std::optional<QString> rollout;
    std::optional<QString> priority;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        std::optional<QString> value;
        const bool isOption = name.startsWith(QLatin1String("--"));
        if (isOption && name.contains(QLatin1Char('='))) {
            value = name.mid(name.indexOf(QLatin1Char('=')) + 1);
            name = name.left(name.indexOf(QLatin1Char('=')));
        }
        std::optional<QString> *slot = nullptr;
        if (name == QLatin1String("--track"))
            slot = &track;
        else if (name == QLatin1String("--service-account"))
            slot = &options.serviceAccountKey;
        else if (name == QLatin1String("--notes"))
            slot = &notes;
        else if (name == QLatin1String("--rollout"))
            slot = &rollout;
        else if (name == QLatin1String("--priority"))
            slot = &priority;
        else if (isOption)
            return QStringLiteral("Option inconnue : %1").arg(name);

        if (!slot) {
            if (file)
                return QStringLiteral("Un seul fichier par envoi.");
            file = name;
            continue;
        }
        if (!value) {
            if (i + 1 >= arguments.size())
                return QStringLiteral("L'option %1 attend une valeur.").arg(name);
            value = arguments.at(++i);
        }
        if (*slot)
            return QStringLiteral("L'option %1 est donnée deux fois.").arg(name);
        *slot = *value;
    }
    if (!file || file->isEmpty())
        return QStringLiteral("Le fichier .aab à envoyer manque.");
    if (!track)
        return QStringLiteral("Le canal manque (--track).");
    if (!PlayTrack::fromRawValue(*track))
        return QStringLiteral("Canal inconnu : « %1 » (internal, alpha, beta ou production).")
            .arg(*track);
    if (notes) {
        if (const auto problem = ReleaseRules::notesProblem(*notes))
            return QStringLiteral("--notes : ") + *problem;
        options.notes = *notes;
    }
    if (rollout) {
        // A rollout on a track that takes none would mean nothing: refused rather than dropped.
        if (const auto problem = ReleaseRules::rolloutTrackProblem(*track))
            return QStringLiteral("--rollout : ") + *problem;
        bool isNumber = false;
        const double percent = rollout->toDouble(&isNumber);
        const auto problem = ReleaseRules::rolloutProblem(isNumber ? percent : qQNaN());
        if (problem)
            return QStringLiteral("--rollout « %1 » : %2").arg(*rollout, *problem);
        options.rolloutPercent = percent;
    }
    if (priority) {
        bool isNumber = false;
        const int value = priority->toInt(&isNumber);
        const auto problem = ReleaseRules::priorityProblem(isNumber ? value : -1);
        if (problem)
            return QStringLiteral("--priority « %1 » : %2").arg(*priority, *problem);
        options.priority = value;
    }
    if (options.serviceAccountKey && options.serviceAccountKey->isEmpty())
        return QStringLiteral("L'option --service-account attend le chemin d'une clé JSON.");
    options.file = *file;
    options.track = *track;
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
    bool done = false;
};

// Gives the finished row to the window that holds the history; false when it did not take it.
QCoro::Task<bool> handToWindow(BuildItem row) {
    SingleInstance window(QFileInfo(Storage::fileURL()).absolutePath(),
                          QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    window.handOverRow(row);
    const bool delivered = co_await qCoro(&window, &SingleInstance::handOverFinished);
    co_return delivered;
}

// One send, on the event loop where the HTTP client and the credential store live. Every
// failure is caught here so that nothing escapes the loop.
QCoro::Task<void> send(Options options, std::shared_ptr<Http::CancelToken> cancel,
                       Outcome &outcome) {
    const QString path = QFileInfo(options.file).absoluteFilePath();
    BuildItem row;
    try {
        // Read before anything else: a file that is not a bundle costs no sign-in.
        if (QFileInfo(path).suffix().toLower() != QLatin1String("aab"))
            throw Error(QStringLiteral("Ce fichier n'est pas un .aab"));
        const AABInfo info = AABInspector::inspect(QUrl::fromLocalFile(path));
        outcome.applicationId = info.applicationId;
        outcome.versionCode = info.versionCode;
        row.packageName = info.applicationId;
        row.versionCode = info.versionCode;
        row.versionName = info.versionName;
        row.filePath = info.fileURL.toLocalFile();

        say(QStringLiteral("Préparation…"));
        SendHistory history;
        bool recorded = true;
        SendPipeline::Observer observer;
        observer.progress = say;
        // Warnings never stop a send from the command line: they are said, and it goes on.
        observer.warnings = [](const QStringList &warnings) {
            for (const QString &warning : warnings)
                say(QStringLiteral("Avertissement : ") + warning);
        };
        // Once the token is there: a sign-in that fails leaves the history as it was.
        auto start = [&history, &recorded, &options, inspected = row] {
            recorded = history.open();
            if (!recorded)
                say(QStringLiteral("Vantrove est ouvert sur cet historique : la ligne de cet "
                                   "envoi sera remise à sa fenêtre à la fin."));
            // The row as the window would send it: the command's track and release choices,
            // kept on the row with the answers it remembers to Play's earlier refusals.
            bool answers = false;
            const BuildItem sending = history.begin(inspected, [&options, &answers](BuildItem found) {
                // The answer to a refusal the row carries decides how it is sent.
                answers = SendPipeline::answersCommitRefusal(found);
                found = SendPipeline::sendingRow(std::move(found), options.track);
                found.inAppUpdatePriority = options.priority;
                // Checked when the command line was read.
                return std::get<BuildItem>(ReleaseRules::withChoices(
                    std::move(found), options.notes, options.rolloutPercent));
            });
            for (const QString &warning : history.takeWarnings())
                say(warning);
            RowOperation::SendStart started{sending, SendPipeline::optionsOf(sending)};
            started.options.reuseHeldBundle = answers;
            started.options.lastSent = history.lastSentOf(sending);
            return started;
        };
        auto sending = RowOperation::send(RowOperation::tokenSource(options.serviceAccountKey),
                                          start, RowOperation::WriteRow::afterToken, observer,
                                          cancel);
        const RowOperation::Outcome done = co_await sending;
        if (!done.keep)
            throw Error(done.error);
        if (done.sent)
            outcome.versionCode = done.sent->versionCode;
        if (done.end != RowOperation::End::done)
            outcome.error = done.error;
        outcome.cancelled = done.end == RowOperation::End::cancelled;
        outcome.problems = done.problems;
        row = done.row;
        history.finish(row);
        for (const QString &warning : history.takeWarnings())
            say(warning);
        if (!recorded) {
            auto handing = handToWindow(row);
            const bool delivered = co_await handing;
            if (!delivered)
                say(QStringLiteral("La fenêtre de Vantrove n'a pas répondu : la ligne de cet "
                                   "envoi n'est pas dans son historique (le résultat ci-dessous "
                                   "reste valable)."));
        }
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
    say(outcome.cancelled ? *outcome.error
        : outcome.error   ? QStringLiteral("Échec : ") + *outcome.error
                          : QStringLiteral("Envoyé."));
    outcome.done = true;
    QCoreApplication::exit(0);
}

} // namespace

int runSend(const QStringList &arguments) {
    const std::variant<Options, QString> parsed = parse(arguments);
    if (const auto *problem = std::get_if<QString>(&parsed)) {
        QTextStream(stderr) << *problem << '\n' << usageText;
        return 2;
    }
    const Options &options = std::get<Options>(parsed);

    Outcome outcome;
    // SIGINT and SIGTERM cancel the send: it still ends here, and says so.
    SignalCancel interruption;
    const QCoro::Task<void> task = send(options, interruption.token(), outcome);
    if (!outcome.done)
        QCoreApplication::exec();

    JsonLine line;
    line.add("file", options.file);
    if (outcome.applicationId)
        line.add("applicationId", *outcome.applicationId);
    if (outcome.versionCode)
        line.add("versionCode", *outcome.versionCode);
    line.add("track", options.track);
    line.add("status", outcome.cancelled ? QStringLiteral("cancelled")
                       : outcome.error   ? QStringLiteral("failed")
                                         : QStringLiteral("sent"));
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
