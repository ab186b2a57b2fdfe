#include "commands.h"
#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

struct CheckOutcome {
    std::optional<Updater::Manifest> manifest;
    QString error;
    bool done = false;
};

// Runs on the application's event loop, where the HTTP client lives; every failure is caught
// here so that nothing escapes the loop.
QCoro::Task<void> check(CheckOutcome &outcome) {
    try {
        outcome.manifest = co_await Updater::fetchManifest();
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
    outcome.done = true;
    QCoreApplication::exit(0);
}

} // namespace

int runCheckUpdate(const QStringList &arguments) {
    if (!arguments.isEmpty()) {
        QTextStream(stderr) << "Usage : vantrove-cli check-update\n";
        return 2;
    }

    CheckOutcome outcome;
    // The task starts at once; a failure before any wait (a bad feed link) ends it before the
    // loop would run, and exit() is only heard by a loop that is running.
    const QCoro::Task<void> task = check(outcome);
    if (!outcome.done)
        QCoreApplication::exec();

    QJsonObject line;
    line.insert(QStringLiteral("currentVersion"), Updater::currentVersion());
    if (!outcome.manifest) {
        line.insert(QStringLiteral("error"), outcome.error);
    } else {
        const Updater::Manifest &manifest = *outcome.manifest;
        line.insert(QStringLiteral("version"), manifest.version);
        line.insert(QStringLiteral("url"), manifest.url);
        if (manifest.sha256)
            line.insert(QStringLiteral("sha256"), *manifest.sha256);
        if (manifest.notes)
            line.insert(QStringLiteral("notes"), *manifest.notes);
        line.insert(QStringLiteral("newer"), Updater::isNewer(manifest.version));
    }
    QTextStream(stdout) << QJsonDocument(line).toJson(QJsonDocument::Compact) << '\n';
    return outcome.manifest ? 0 : 1;
}
