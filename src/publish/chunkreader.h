#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

// One piece of a file, read on a worker thread so that the interface thread never waits for
// the disk.
struct Chunk {
    QByteArray bytes;
    QString error; // empty when the piece was read whole
};

// Reads `length` bytes at `offset`; fewer bytes than asked (the file shrank or changed) is an
// error, not a short piece.
[[nodiscard]] QFuture<Chunk> readChunk(QString path, qint64 offset, qint64 length);
