#include "commands.h"
#include "networkcommands.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

int usage() {
    QTextStream(stderr) << "Usage : vantrove-cli inspect [--details] FICHIER...\n"
                           "        vantrove-cli send FICHIER.aab --track CANAL "
                           "[--notes TEXTE] [--rollout POURCENTAGE] [--service-account CLÉ.json]\n"
                           "        vantrove-cli tracks PAQUET [--service-account CLÉ.json]\n"
                           "        vantrove-cli promote PAQUET CODE --to CANAL [--rollout "
                           "POURCENTAGE] [--notes TEXTE] [--priority N]\n"
                           "        vantrove-cli rollout PAQUET --track CANAL (--to POURCENTAGE "
                           "| --halt | --resume | --complete)\n"
                           "        vantrove-cli history\n"
                           "        vantrove-cli check-update\n"
                           "        vantrove-cli desktop install|uninstall\n"
                           "        vantrove-cli exchange CHEMIN CHEMIN\n"
                           "        vantrove-cli --version\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    // Before anything is set up: the other program does its own.
    if (argc > 1 && NetworkCommands::isNetworkCommand(argv[1]))
        return NetworkCommands::handOver(argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantrove"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTROVE_VERSION));

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QString command = arguments.takeFirst();
    // The updater asks a new bundle which version it is before installing it.
    if (command == QLatin1String("--version") && arguments.isEmpty()) {
        QTextStream(stdout) << "vantrove-cli " << QCoreApplication::applicationVersion() << '\n';
        return 0;
    }
    if (command == QLatin1String("inspect"))
        return runInspect(arguments);
    if (command == QLatin1String("history"))
        return runHistory(arguments);
    if (command == QLatin1String("desktop"))
        return runDesktop(arguments);
    if (command == QLatin1String("exchange"))
        return runExchange(arguments);
    return usage();
}
