#include "commands.h"
#include "jsonline.h"
#include "updater.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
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
        QTextStream(stderr) << "Usage : vantrove-cli check-update\n";
        return 2;
    }

    CheckOutcome outcome;
    // The task starts at once; a failure before any wait (a bad feed link) ends it before the
    // loop would run, and exit() is only heard by a loop that is running.
    const QCoro::Task<void> task = check(outcome);
    if (!outcome.done)
        QCoreApplication::exec();

    JsonLine line;
    line.add("currentVersion", Updater::currentVersion());
    if (!outcome.manifest) {
        line.add("error", outcome.error);
    } else {
        const Updater::Manifest &manifest = *outcome.manifest;
        line.add("version", manifest.version);
        line.add("url", manifest.url);
        if (manifest.sha256)
            line.add("sha256", *manifest.sha256);
        if (manifest.notes)
            line.add("notes", *manifest.notes);
        line.add("newer", Updater::isNewer(manifest.version));
    }
    // A packaged install is updated by the package manager, never by this program.
    if (Updater::installKindOf(QCoreApplication::applicationDirPath()) ==
        Updater::InstallKind::packageManager)
        line.add("install", QStringLiteral("packageManager"));
    QTextStream(stdout) << line.text();
    return outcome.manifest ? 0 : 1;
}
