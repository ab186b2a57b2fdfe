#pragma once

#include "error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The one HTTP client of the program: a shared QNetworkAccessManager living on the interface
// thread, awaited with QCoro. Every answer, whatever its status, is returned; only transport
// failures are thrown. Nothing is retried and no header a caller relies on is added. The bundle
// upload alone has a connection of its own (uploadconnection.h), with the same rules.
namespace Http {

// A transport failure (refused connection, unknown host, idle time-out, TLS failure, unreadable
// upload file). Its description is the platform's own text.
class TransportError : public Error {
public:
    using Error::Error;
};

struct Response {
    std::optional<int> status; // absent when the answer was not HTTP
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// Called with the bytes sent so far and the total, as the upload progresses.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

[[nodiscard]] QNetworkAccessManager &manager();

// A request with the given idle timeout (the longest wait without receiving data).
[[nodiscard]] QNetworkRequest makeRequest(const QUrl &url, int idleTimeoutSeconds = 60);

// data(for:)
[[nodiscard]] QCoro::Task<Response> data(QNetworkRequest request, QByteArray method = "GET",
                                         QByteArray body = {});

// A request whose whole body is in memory, handed to the network layer in one piece, and whose
// answer comes back as it is, redirect statuses included (a 308 is returned with its headers,
// not followed nor failed). Content-Length is always sent, also for an empty body.
[[nodiscard]] QCoro::Task<Response> exchange(QNetworkRequest request, QByteArray method,
                                             QByteArray body, UploadProgress onProgress = {});

// The value of the first header of that name (any case), or nothing.
[[nodiscard]] std::optional<QByteArray> headerOf(const Response &response, const QByteArray &name);

// --- Downloads of large files --------------------------------------------------------------

// No byte arrived for the download's idle time.
class TimedOut : public TransportError {
public:
    TimedOut();
};

// The download was cancelled through its CancelToken.
class Cancelled : public Error {
public:
    Cancelled();
};

// The body is larger than the download allows.
class TooLarge : public Error {
public:
    explicit TooLarge(qint64 limit);
};

// Handed to a download by its caller, who keeps a copy and may cancel it at any time from the
// interface thread; the download then ends with Cancelled.
class CancelToken : public QObject {
    Q_OBJECT

public:
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// Called on the interface thread with the bytes written so far and the expected total (the
// Content-Length or the local file's size), -1 when unknown.
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

struct DownloadOptions {
    // Where the body goes: created (or emptied) at the start, removed when the download fails.
    QString filePath;
    DownloadProgress onProgress;
    std::shared_ptr<CancelToken> cancel;
    // Longest wait without a byte, in seconds, before the download fails with TimedOut.
    int idleTimeoutSeconds = 30;
    // Largest body accepted (0: any size); a longer one fails with TooLarge.
    qint64 maxBytes = 0;
};

struct FileDownload {
    QString filePath;
    std::optional<int> status; // absent for a local file
    qint64 size = 0;
    QByteArray sha256; // lower-case hex digest of the bytes written
};

// A GET (or, for file://, a copy) whose body is written to options.filePath and hashed as it
// arrives, with bounded memory whatever its size: at most a few MiB are in flight between the
// network and the disk. The disk work happens on a thread of its own, never on the interface
// thread. Throws TransportError (TimedOut for an idle one), Cancelled, TooLarge, or an Error
// for the disk.
[[nodiscard]] QCoro::Task<FileDownload> downloadToFile(QUrl url, DownloadOptions options);

} // namespace Http
