#include "windowhandoff.h"

#include "singleinstance.h"
#include "storage.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace WindowHandoff {

QCoro::Task<void> handOver(BuildItem row, QString notTaken) {
    SingleInstance window(Storage::folderPath(),
                          QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    window.handOverRow(row);
    const bool delivered = co_await qCoro(&window, &SingleInstance::handOverFinished);
    if (!delivered)
        QTextStream(stderr) << notTaken << '\n';
}

} // namespace WindowHandoff
