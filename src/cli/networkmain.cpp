// vantrove-cli-network: the commands of vantrove-cli that talk to Google or to the update feed,
// which vantrove-cli hands over to with the same command line.
#include "commands.h"
#include "uitranslation.h"
#include "usage.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantrove"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTROVE_VERSION));
    UiTranslation::install(app);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QLatin1String("send"))
        return runSend(arguments);
    if (command == QLatin1String("check-update"))
        return runCheckUpdate(arguments);
    if (command == QLatin1String("tracks"))
        return runTracks(arguments);
    if (command == QLatin1String("promote"))
        return runPromote(arguments);
    if (command == QLatin1String("rollout"))
        return runRollout(arguments);
    if (command == QLatin1String("doctor"))
        return runDoctor(arguments);
    if (command == QLatin1String("share"))
        return runShare(arguments);
    if (argc > 1 && Usage::isHelp(argv[1]) && arguments.isEmpty()) {
        std::fputs(Usage::whole().c_str(), stdout);
        return 0;
    }
    if (argc > 1)
        std::fputs(Usage::unknownCommand(argv[1]).c_str(), stderr);
    std::fputs(Usage::whole().c_str(), stderr);
    return 2;
}
