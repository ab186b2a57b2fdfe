#include "commandline.h"
#include "commands.h"

#include "storage.h"

#include <QFile>
#include <QJsonDocument>

// Prints the list the application would start with, one compact JSON row per line, without
// changing anything on disk.
int runHistory(const QStringList &arguments) {
    CommandLine line("history");
    if (!line.read(arguments))
        return line.exitCode();
    if (!line.positional().isEmpty())
        return line.extraArgument(0);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    for (const BuildItem &item : Storage::read()) {
        out.write(QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact));
        out.write("\n");
    }
    return 0;
}
