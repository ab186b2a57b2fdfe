#pragma once

#include "http.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace Http {

// The bytes of a file that make up a request's body.
struct FileRange {
    QString path;
    qint64 offset = 0;
    qint64 length = 0;
};

// The body's file could not be read while it was being sent (it shrank, changed or went away).
// Not a transport failure: sending again would not help.
class FileReadError : public Error {
public:
    using Error::Error;
};

// One HTTP/1.1 connection, with a thread of its own, for sending a large file to one service:
// the bundle upload. The connection stays open from one request to the next, and a body goes
// from the file to the socket in blocks read on that thread, with at most a few MiB in memory
// whatever its size. QNetworkAccessManager cannot do both: an asynchronous request hands its
// body to the network thread 16 KiB at a time (a wake-up of each thread per piece), and a
// synchronous one opens a connection of its own and is cut after 30 s.
//
// Created, used and deleted on the interface thread, which never waits for it: send() returns
// a future. Deleting the connection aborts the request in progress. Answers come
// back as they are, redirect statuses included (a 308 is returned with its headers); only
// transport failures are thrown (TransportError, TimedOut when nothing moved for the idle time),
// and FileReadError for the body's file. The request is never sent again by this class.
class UploadConnection {
public:
    // Called on the interface thread with the bytes of the body handed to the network so far.
    using SentProgress = std::function<void(qint64 sent)>;

    UploadConnection();
    ~UploadConnection();
    UploadConnection(const UploadConnection &) = delete;
    UploadConnection &operator=(const UploadConnection &) = delete;

    // One request at a time: the previous one's future must have finished. Content-Length is
    // always sent; the headers must not name it, nor Host.
    [[nodiscard]] QFuture<Response> send(QByteArray method, QUrl url,
                                         QList<QPair<QByteArray, QByteArray>> headers,
                                         std::optional<FileRange> body, int idleTimeoutSeconds,
                                         SentProgress onSent = {});

    class Worker;

private:
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
    // Progress reports posted by the worker reach their callback only while this lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace Http
