#include "commandline.h"
#include "commandrun.h"
#include "commands.h"
#include "jsonline.h"
#include "updater.h"

#include <QCoro/QCoroTask>
#include <QTextStream>

namespace {

struct CheckOutcome {
    std::optional<Updater::Manifest> manifest;
    QString error;
};

// Runs on the application's event loop, where the HTTP client lives; every failure is caught
// here so that nothing escapes the loop.
QCoro::Task<void> check(CheckOutcome &outcome) {
    try {
        outcome.manifest = co_await Updater::fetchManifest();
    } catch (const std::exception &e) {
        outcome.error = describe(e);
    }
}

} // namespace

int runCheckUpdate(const QStringList &arguments) {
    CommandLine commandLine("check-update");
    if (!commandLine.read(arguments))
        return commandLine.exitCode();
    if (!commandLine.positional().isEmpty())
        return commandLine.extraArgument(0);

    CheckOutcome outcome;
    CommandRun::untilDone(check(outcome));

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
