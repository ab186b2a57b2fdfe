// vantrove-cli-local: the commands of vantrove-cli that read local files with Qt (inspect
// --details, history, desktop, exchange), which the front vantrove-cli hands over to with the
// same command line.
#include "commands.h"
#include "handover.h"
#include "uitranslation.h"
#include "usage.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

namespace {

int usage() {
    std::fputs(Usage::whole().c_str(), stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    // Before anything is set up: the other program does its own.
    if (argc > 1 && Handover::isNetworkCommand(argv[1]))
        return Handover::execBeside(Handover::networkProgram, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantrove"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTROVE_VERSION));
    UiTranslation::install(app);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QString command = arguments.takeFirst();
    if (Usage::isHelp(argv[1]) && arguments.isEmpty()) {
        std::fputs(Usage::whole().c_str(), stdout);
        return 0;
    }
    if (command == QLatin1String("--version") && arguments.isEmpty()) {
        QTextStream(stdout) << "vantrove-cli " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (command == QLatin1String("inspect")) {
        // File names are taken as the bytes given, UTF-8 or not.
        QList<QByteArray> files;
        for (int i = 2; i < argc; ++i)
            files.append(QByteArray(argv[i]));
        return runInspect(files);
    }
    if (command == QLatin1String("history"))
        return runHistory(arguments);
    if (command == QLatin1String("desktop"))
        return runDesktop(arguments);
    if (command == QLatin1String("exchange"))
        return runExchange(arguments);
    std::fputs(Usage::unknownCommand(argv[1]).c_str(), stderr);
    return usage();
}
