#include "chunkreader.h"

#include <QFile>
#include <QPromise>
#include <QThreadPool>
#include <memory>

QFuture<Chunk> readChunk(QString path, qint64 offset, qint64 length) {
    auto promise = std::make_shared<QPromise<Chunk>>();
    QFuture<Chunk> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, offset, length] {
        Chunk chunk;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
            chunk.error = file.errorString();
        } else {
            chunk.bytes.resize(length);
            qint64 done = 0;
            while (done < length) {
                const qint64 n = file.read(chunk.bytes.data() + done, length - done);
                if (n <= 0)
                    break;
                done += n;
            }
            if (done != length) {
                chunk.bytes.clear();
                chunk.error = QStringLiteral("le fichier a changé pendant l'envoi");
            }
        }
        promise->addResult(std::move(chunk));
        promise->finish();
    });
    return future;
}
