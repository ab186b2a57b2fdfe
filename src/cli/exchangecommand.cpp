#include "commandline.h"
#include "commands.h"
#include "exchange.h"

#include <QCoreApplication>
#include <QTextStream>

// `vantrove-cli exchange A B`: the swap script of an update runs this command of the new
// version to exchange the installed bundle and the new one in one step. Exit status 0 when
// done, 3 when the file system cannot exchange (the script then renames twice), 1 when refused.
int runExchange(const QStringList &arguments) {
    CommandLine line("exchange");
    if (!line.read(arguments))
        return line.exitCode();
    if (line.positional().size() > 2)
        return line.extraArgument(2);
    if (line.positional().size() < 2)
        return line.usageError(QCoreApplication::translate(
            "ExchangeCommand", "Les deux chemins à échanger sont attendus."));
    QString error;
    switch (Updater::exchangePaths(line.positional()[0], line.positional()[1], &error)) {
    case Updater::ExchangeResult::exchanged:
        return 0;
    case Updater::ExchangeResult::unsupported:
        QTextStream(stderr) << QCoreApplication::translate(
                                   "ExchangeCommand",
                                   "Échange non pris en charge par le système de fichiers : %1")
                                   .arg(error)
                            << '\n';
        return 3;
    case Updater::ExchangeResult::failed:
        break;
    }
    QTextStream(stderr)
        << QCoreApplication::translate("ExchangeCommand", "Échange impossible : %1").arg(error)
        << '\n';
    return 1;
}
