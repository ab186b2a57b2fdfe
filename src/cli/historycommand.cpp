#include "commandline.h"
#include "commands.h"

#include "storage.h"

#include <QFile>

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
    // Whole or not at all: a history with one row that does not read gives no row, as at
    // start-up; the lines are made as the file is read, never from a list of every row.
    const QByteArray lines = Storage::readLines();
    return out.write(lines) == lines.size() ? 0 : 1;
}
