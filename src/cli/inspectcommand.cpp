#include "aabinspector.h"
#include "commands.h"
#include "error.h"
#include "jsonline.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// One line of output for a file; `inspected` tells whether it gave values or an error.
QByteArray resultLine(const QString &argument, bool &inspected) {
    JsonLine line;
    line.add("file", argument);
    try {
        const AABInfo info =
            AABInspector::inspect(QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath()));
        line.add("applicationId", info.applicationId);
        if (info.versionCode)
            line.add("versionCode", *info.versionCode);
        if (info.versionName)
            line.add("versionName", *info.versionName);
        inspected = true;
    } catch (const std::exception &error) {
        line.add("error", describe(error));
        inspected = false;
    }
    return line.text();
}

} // namespace

int runInspect(const QStringList &arguments) {
    if (arguments.isEmpty()) {
        QTextStream(stderr) << "Usage : vantrove-cli inspect FICHIER...\n";
        return 2;
    }

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    bool allInspected = true;
    for (const QString &argument : arguments) {
        bool inspected = false;
        const QByteArray line = resultLine(argument, inspected);
        allInspected = allInspected && inspected;
        out.write(line);
        out.flush();
    }
    return allInspected ? 0 : 1;
}
