#include "swapscript.h"
#include "updater.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace Updater {

void reportStartedIfAsked() {
    const QString path = qEnvironmentVariable(readyFileVariable);
    // For this start only: nothing this program starts later passes for it.
    qunsetenv(readyFileVariable);
    if (path.isEmpty())
        return;
    // Written whole or not at all: the swap takes the file's existence for the report.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    file.commit();
}

} // namespace Updater
