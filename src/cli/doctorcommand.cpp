// vantrove-cli doctor: what stands between this set-up and a send, found before one, step by
// step (AccessCheck); nothing changes on Play.
#include "accesscheck.h"
#include "commandline.h"
#include "commandrun.h"
#include "commands.h"
#include "jsonline.h"
#include "storage.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTextStream>

namespace {

void print(const AccessCheck::Line &line, bool json) {
    QTextStream out(stdout);
    if (json) {
        JsonLine object;
        object.add("step", AccessCheck::stepName(line.step));
        object.add("ok", line.verdict == AccessCheck::Verdict::passed);
        if (line.verdict == AccessCheck::Verdict::skipped)
            object.add("skipped", true);
        object.add("message", line.message);
        if (!line.detail.isEmpty())
            object.add("detail", line.detail);
        out << object.text();
        return;
    }
    QString text = AccessCheck::markOf(line.verdict) + QLatin1Char(' ') + line.message;
    if (!line.detail.isEmpty() && !line.message.contains(line.detail))
        text += QCoreApplication::translate("DoctorCommand", " (Google : « %1 »)").arg(line.detail);
    out << text << '\n';
}

QCoro::Task<void> check(AccessCheck::Options options, bool json, bool &allPassed) {
    auto running = AccessCheck::run(options, [json](const AccessCheck::Line &line) {
        print(line, json);
    });
    const QList<AccessCheck::Line> lines = co_await running;
    allPassed = std::all_of(lines.begin(), lines.end(), [](const AccessCheck::Line &line) {
        return line.verdict == AccessCheck::Verdict::passed;
    });
}

} // namespace

int runDoctor(const QStringList &arguments) {
    CommandLine line("doctor");
    if (!line.read(arguments))
        return line.exitCode();
    const std::optional<QString> key = line.value("service-account");
    if (key && key->isEmpty())
        return line.usageError(QCoreApplication::translate(
            "DoctorCommand", "L'option --service-account attend le chemin d'une clé JSON."));
    if (line.positional().size() > 1)
        return line.extraArgument(1);

    AccessCheck::Options options;
    options.serviceAccountKey = key;
    options.packages = line.positional().isEmpty() ? AccessCheck::packagesOf(Storage::read())
                                                   : line.positional();
    bool allPassed = false;
    CommandRun::untilDone(check(options, line.isSet("json"), allPassed));
    return allPassed ? 0 : 1;
}
