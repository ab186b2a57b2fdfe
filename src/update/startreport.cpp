#include "swapscript.h"
#include "updater.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace Updater {

QString takeReadyFile() {
    const QString path = qEnvironmentVariable(readyFileVariable);
    // For this start only: nothing this program starts, before or after its report, passes
    // for it.
    qunsetenv(readyFileVariable);
    return path;
}

void reportStarted(const QString &readyFile) {
    if (readyFile.isEmpty())
        return;
    // Written whole or not at all: the swap takes the file's existence for the report.
    QSaveFile file(readyFile);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    file.commit();
}

} // namespace Updater
