#include "aabinspector.h"
#include "commands.h"
#include "googleauth.h"
#include "jsonline.h"
#include "playtrack.h"
#include "sendhistory.h"
#include "sendpipeline.h"
#include "serviceaccount.h"
#include "singleinstance.h"
#include "storage.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <cmath>
#include <variant>

namespace {

const char *const usageText =
    "Usage : vantrove-cli send FICHIER.aab --track internal|alpha|beta|production\n"
    "                          [--notes TEXTE] [--rollout POURCENTAGE]\n"
    "                          [--service-account CLÉ.json]\n";

struct Options {
    QString file;
    QString track;
    std::optional<QString> serviceAccountKey;
    std::optional<QString> notes;
    std::optional<QString> rollout;
};

// The options, or a French text saying what is wrong with the command line.
std::variant<Options, QString> parse(const QStringList &arguments) {
    Options options;
    std::optional<QString> file;
    std::optional<QString> track;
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
            slot = &options.notes;
        else if (name == QLatin1String("--rollout"))
            slot = &options.rollout;
        else if (isOption)
            return QStringLiteral("Option inconnue : %1").arg(name);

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
        return QStringLiteral("Canal inconnu : « %1 » (internal, alpha, beta ou production).")
            .arg(*track);
    if (options.notes && options.notes->size() > PlayPublisher::maxReleaseNotesLength)
        return QStringLiteral("Les notes de version dépassent %1 caractères.")
            .arg(PlayPublisher::maxReleaseNotesLength);
    if (options.rollout) {
        bool isNumber = false;
        // Kept to a hundredth of a percent, as the history keeps it.
        const double percent = std::round(options.rollout->toDouble(&isNumber) * 100) / 100;
        if (!isNumber || !(percent > 0) || percent > 100)
            return QStringLiteral("Le déploiement (--rollout) est un pourcentage entre 0 "
                                  "(exclu) et 100, pas « %1 ».")
                .arg(*options.rollout);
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
QCoro::Task<void> send(Options options, Outcome &outcome) {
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
        QString token;
        if (options.serviceAccountKey)
            token = co_await ServiceAccount::accessToken(*options.serviceAccountKey);
        else
            token = co_await GoogleAuth::shared().accessToken();

        SendHistory history;
        const bool recorded = history.open();
        if (!recorded)
            say(QStringLiteral("Vantrove est ouvert sur cet historique : la ligne de cet envoi "
                               "sera remise à sa fenêtre à la fin."));
        row = history.begin(row, options.track);
        for (const QString &warning : history.takeWarnings())
            say(warning);

        SendPipeline::Observer observer;
        observer.progress = say;
        try {
            // As the window sends: the choices kept on the row, and "sent" only once the track
            // read back holds the version code.
            SendPipeline::Options send;
            if (options.notes && !options.notes->isEmpty()) {
                send.release.releaseNotes = *options.notes;
                row.releaseNotes = *options.notes;
            }
            if (options.rollout) {
                send.release.rolloutPercent = std::round(options.rollout->toDouble() * 100) / 100;
                row.rolloutPercent = send.release.rolloutPercent;
            }
            send.confirmOnTrack = true;
            send.knownVersionCode = row.versionCode;
            const SendPipeline::Sent sent =
                co_await SendPipeline::publish(token, row, observer, send);
            outcome.versionCode = sent.versionCode;
            row = SendPipeline::sentRow(row, sent);
        } catch (const std::exception &e) {
            outcome.error = describe(e);
            // The refusal and Google's words go with the row, so that the window offers its
            // action ("Envoyer en brouillon", "Vérifier sur Google Play", …).
            row = SendPipeline::failedRow(row, e);
        }
        history.finish(row);
        for (const QString &warning : history.takeWarnings())
            say(warning);
        if (!recorded && !co_await handToWindow(row))
            say(QStringLiteral("La fenêtre de Vantrove n'a pas répondu : la ligne de cet envoi "
                               "n'est pas dans son historique (le résultat ci-dessous reste "
                               "valable)."));
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
    say(outcome.error ? QStringLiteral("Échec : ") + *outcome.error : QStringLiteral("Envoyé."));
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
    const QCoro::Task<void> task = send(options, outcome);
    if (!outcome.done)
        QCoreApplication::exec();

    JsonLine line;
    line.add("file", options.file);
    if (outcome.applicationId)
        line.add("applicationId", *outcome.applicationId);
    if (outcome.versionCode)
        line.add("versionCode", *outcome.versionCode);
    line.add("track", options.track);
    line.add("status", outcome.error ? QStringLiteral("failed") : QStringLiteral("sent"));
    if (outcome.error)
        line.add("error", *outcome.error);
    QTextStream(stdout) << line.text();
    return outcome.error ? 1 : 0;
}
