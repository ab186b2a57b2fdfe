#include "aabinspector.h"
#include "commands.h"
#include "error.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace {

// A JSON string literal, quotes included. QJsonObject would sort the keys; the line keeps them in
// a fixed order, so it is put together by hand from encoded values.
QByteArray jsonString(const QString &text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray member(const char *key, const QByteArray &value) {
    return ",\"" + QByteArray(key) + "\":" + value;
}

// One line of output for a file; `inspected` tells whether it gave values or an error.
QByteArray resultLine(const QString &argument, bool &inspected) {
    QByteArray line = "{\"file\":" + jsonString(argument);
    try {
        const AABInfo info =
            AABInspector::inspect(QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath()));
        line += member("applicationId", jsonString(info.applicationId));
        if (info.versionCode)
            line += member("versionCode", QByteArray::number(*info.versionCode));
        if (info.versionName)
            line += member("versionName", jsonString(*info.versionName));
    } catch (const std::exception &error) {
        line += member("error", jsonString(describe(error)));
        inspected = false;
        return line + "}\n";
    }
    inspected = true;
    return line + "}\n";
}

} // namespace

int runInspect(const QStringList &arguments) {
    if (arguments.isEmpty()) {
        QTextStream(stderr) << "Usage : vantrove-cli inspect FICHIER...\n";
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
