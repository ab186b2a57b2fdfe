// vantrove-cli share: a bundle shared with internal app sharing, as "Lien de partage interne…"
// in the window: the link that installs it on a tester's phone, without an edit or a track.
#include "bundlerow.h"
#include "commandline.h"
#include "commandrun.h"
#include "commands.h"
#include "jsonline.h"
#include "preflight.h"
#include "rowoperation.h"
#include "sendhistory.h"
#include "signalcancel.h"
#include "windowhandoff.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTextStream>
#include <variant>

namespace {

struct Options {
    QString file;
    std::optional<QString> serviceAccountKey;
    bool json = false;
};

std::variant<Options, QString> parse(const CommandLine &line) {
    Options options;
    if (line.positional().size() > 1)
        return QCoreApplication::translate("ShareCommand", "Un seul fichier par partage.");
    if (line.positional().isEmpty() || line.positional().first().isEmpty())
        return QCoreApplication::translate("ShareCommand", "Le fichier .aab à partager manque.");
    options.serviceAccountKey = line.value("service-account");
    if (options.serviceAccountKey && options.serviceAccountKey->isEmpty())
        return QCoreApplication::translate(
            "ShareCommand", "L'option --service-account attend le chemin d'une clé JSON.");
    options.json = line.isSet("json");
    options.file = line.positional().first();
    return options;
}

void say(const QString &line) {
    QTextStream(stderr) << line << '\n';
}

struct Outcome {
    std::optional<QString> applicationId;
    std::optional<qint64> versionCode;
    std::optional<InternalSharingArtifact> shared;
    std::optional<QString> error;
    QList<Preflight::Problem> problems;
    bool cancelled = false;
};

QCoro::Task<void> share(Options options, std::shared_ptr<Http::CancelToken> cancel,
                        Outcome &outcome) {
    try {
        const BuildItem row = bundleRowOf(options.file);
        outcome.applicationId = row.packageName;
        outcome.versionCode = row.versionCode;

        say(QCoreApplication::translate("ShareCommand", "Préparation…"));
        SendPipeline::Observer observer;
        observer.progress = say;
        auto sharing = RowOperation::share(RowOperation::tokenSource(options.serviceAccountKey),
                                           row, observer, cancel);
        const RowOperation::Outcome done = co_await sharing;
        outcome.problems = done.problems;
        outcome.cancelled = done.end == RowOperation::End::cancelled;
        if (done.end != RowOperation::End::done) {
            outcome.error = done.error;
            co_return;
        }
        outcome.shared = done.shared;
        // The share's row, as the window keeps it: at the top of the history.
        SendHistory history;
        const bool recorded = history.open();
        history.record(done.row);
        for (const QString &warning : history.takeWarnings())
            say(warning);
        if (!recorded) {
            const QString notTaken = QCoreApplication::translate(
                "ShareCommand",
                "La fenêtre de Vantrove n'a pas répondu : la ligne de ce partage est dans "
                "l'historique, elle la montrera en le relisant (le lien ci-dessous reste "
                "valable).");
            auto handing = WindowHandoff::handOver(done.row, notTaken);
            co_await handing;
        }
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
}

} // namespace

int runShare(const QStringList &arguments) {
    CommandLine commandLine("share");
    if (!commandLine.read(arguments))
        return commandLine.exitCode();
    const std::variant<Options, QString> parsed = parse(commandLine);
    if (const auto *problem = std::get_if<QString>(&parsed))
        return commandLine.usageError(*problem);
    const Options &options = std::get<Options>(parsed);

    Outcome outcome;
    // SIGINT and SIGTERM cancel the upload: it still ends here, and says so.
    SignalCancel interruption;
    CommandRun::untilDone(share(options, interruption.token(), outcome));

    if (outcome.shared) {
        say(QCoreApplication::translate(
            "ShareCommand", "Partagé : le lien installe ce bundle sur les appareils des testeurs "
                            "de l'application."));
        if (!outcome.shared->certificateFingerprint.isEmpty())
            say(QCoreApplication::translate("ShareCommand",
                                            "Certificat de signature (SHA-256) : %1")
                    .arg(outcome.shared->certificateFingerprint));
    } else {
        say(outcome.cancelled ? outcome.error.value_or(QString())
                              : QCoreApplication::translate("ShareCommand", "Échec : %1")
                                    .arg(outcome.error.value_or(QString())));
    }
    if (options.json) {
        JsonLine line;
        line.add("file", options.file);
        if (outcome.applicationId)
            line.add("applicationId", *outcome.applicationId);
        if (outcome.versionCode)
            line.add("versionCode", *outcome.versionCode);
        line.add("status", outcome.shared      ? QStringLiteral("shared")
                           : outcome.cancelled ? QStringLiteral("cancelled")
                                               : QStringLiteral("failed"));
        if (outcome.shared) {
            line.add("downloadUrl", outcome.shared->downloadUrl);
            line.add("certificateFingerprint", outcome.shared->certificateFingerprint);
            line.add("sha256", outcome.shared->sha256);
        }
        if (outcome.error)
            line.add("error", *outcome.error);
        if (!outcome.problems.isEmpty()) {
            QList<JsonLine> problems;
            for (const Preflight::Problem &problem : std::as_const(outcome.problems)) {
                JsonLine entry;
                entry.add("kind", Preflight::kindName(problem.kind));
                entry.add("message", problem.text);
                problems.append(entry);
            }
            line.add("refusal", QStringLiteral("preflight"));
            line.add("problems", problems);
        }
        QTextStream(stdout) << line.text();
    } else if (outcome.shared) {
        QTextStream(stdout) << outcome.shared->downloadUrl << '\n';
    }
    if (interruption.signal() != 0)
        return interruption.exitStatus();
    return outcome.shared ? 0 : 1;
}
