#include "updater.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>

namespace Updater {

QCoro::Task<QStringList> removeStaleWorkFolders(QString runningBundlePath) {
    const QString parent = QFileInfo(QDir::cleanPath(runningBundlePath)).path();
    QFuture<QStringList> removing = QtConcurrent::run([parent] {
        QStringList removed;
        const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(
            -std::chrono::duration_cast<std::chrono::seconds>(staleWorkFolderAge).count());
        const QFileInfoList entries = QDir(parent).entryInfoList(
            {QStringLiteral(".vantrove-update-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &entry : entries) {
            if (entry.lastModified().toUTC() > limit)
                continue;
            if (QDir(entry.absoluteFilePath()).removeRecursively())
                removed.append(entry.fileName());
        }
        return removed;
    });
    co_return co_await removing;
}

} // namespace Updater
