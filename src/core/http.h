#pragma once

#include "error.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The one HTTP client of the program, on libcurl. Transfers run on a network thread of their
// own (one curl multi handle, so that connections are kept and reused from one request to the
// next); callers on the interface thread await them with QCoro and never wait. Every answer,
// whatever its status, is returned; only transport failures are thrown. Nothing is retried,
// redirects are never followed, and no header a caller relies on is added.
//
// Proxies come from the environment exactly as curl reads them (http_proxy, https_proxy or
// HTTPS_PROXY, all_proxy or ALL_PROXY, no_proxy or NO_PROXY, credentials in the proxy's URL).
// Servers are checked against the system's certificate store, plus the PEM file named by
// VANTROVE_CA_FILE when it is set.
namespace Http {

// A transport failure: the answer did not arrive, whole and readable. Its description is the
// French text for the user; detail() keeps the library's own words (for a tooltip or a log the
// user sends).
class TransportError : public Error {
public:
    enum class Kind {
        network,     // the connection dropped or failed in another way
        dns,         // the host name is unknown
        refused,     // nothing accepts connections at that address
        proxy,       // the proxy is unknown, unreachable or refused the tunnel
        proxyAuth,   // the proxy asks for credentials (407)
        certificate, // the server's certificate was refused (or TLS could not be negotiated)
        timedOut,    // idle, too slow, or over the request's overall bound
        malformed,   // the answer is not valid HTTP
        tooLarge,    // the answer's headers or body exceed the request's cap
        file,        // the body's file could not be read
    };

    explicit TransportError(QString description, Kind kind = Kind::network, QString detail = {},
                            QString cause = {});

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString detail() const { return m_detail; }
    // Trying again cannot help: the same certificate, the same malformed answer, the same
    // proxy asking for credentials. Retry logic gives up at once on these.
    [[nodiscard]] bool isFinal() const;
    // The description followed by the library's detail, when there is one.
    [[nodiscard]] QString fullText() const;
    // What went wrong on the wire, as a short French phrase without the advice ("l'adresse
    // play.example ne se résout pas (DNS)"), for a caller that tried several times and says so
    // in its own sentence; the description when no shorter phrase was given.
    [[nodiscard]] QString cause() const;

private:
    Kind m_kind;
    QString m_detail;
    QString m_cause;
};


// The body's file could not be read while it was being sent (it shrank, changed or went away).
// Not a transport failure: sending again would not help.
class FileReadError : public Error {
public:
    using Error::Error;
};

class CancelToken;

// The bytes of a file that make up a request's body.
struct FileRange {
    QString path;
    qint64 offset = 0;
    qint64 length = 0;
};

struct Request {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Longest time without a byte moving either way, in seconds.
    int idleTimeoutSeconds = 60;
    // Longest time for the whole exchange, in seconds; 0: no overall bound (the idle and
    // low-speed bounds still hold).
    int totalTimeoutSeconds = 600;
    // An answer that has begun and then arrives slower than this, for a whole window, fails as
    // timed out: a server that drips never lets go otherwise. VANTROVE_LOW_SPEED_TIME, when
    // set to a number of seconds, replaces the window of every request.
    qint64 lowSpeedBytesPerSecond = 1024;
    int lowSpeedWindowSeconds = 60;
    // Caps on the answer: its status line and headers, and its body (as delivered, after any
    // content coding). Past them the request fails as tooLarge.
    qint64 maxHeaderBytes = 64 * 1024;
    qint64 maxBodyBytes = 16 * 1024 * 1024;

    // False for a request that must never go out twice (it changes something on the server):
    // it takes a connection of its own, so that the transport never sends it again after a
    // kept connection turned out dead. A request whose body comes from a file is never sent
    // again by the transport either way.
    bool repeatable = true;

    // Cancelled by its holder (on the interface thread), the transfer stops at once and the
    // call throws Cancelled; already cancelled, nothing goes out.
    std::shared_ptr<CancelToken> cancel;

    // Replaces any header of that name (any case).
    void setRawHeader(const QByteArray &name, const QByteArray &value);
};

struct Response {
    std::optional<int> status; // absent when the answer was not HTTP (a local file)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QUrl url; // the address asked for
};

// The host a redirect answer (3xx with a Location) points to (a relative Location: the request's
// own host); nothing for any other answer. Redirects are never followed: callers refuse them
// and name this host.
[[nodiscard]] std::optional<QString> redirectHost(const Response &response);

// What a busy answer (429, 503) asks to wait before the next request, from its Retry-After
// (seconds or an HTTP date), at most a day; zero when it asks nothing readable.
[[nodiscard]] std::chrono::milliseconds retryAfter(const Response &response);

// Called with the bytes sent so far and the total, as the upload progresses.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

// A request with the given idle timeout (the longest wait without a byte moving).
[[nodiscard]] Request makeRequest(const QUrl &url, int idleTimeoutSeconds = 60);

// data(for:): the whole body in memory, answer returned as it is, redirect statuses included (a
// 308 is returned with its headers). Content-Length is sent whenever there is a body or the
// method is not GET or HEAD, also for an empty body.
[[nodiscard]] QCoro::Task<Response> data(Request request, QByteArray method = "GET",
                                         QByteArray body = {});

// A request whose body is read from a file while it is sent, with bounded memory whatever its
// size. onSent is called on the interface thread with the bytes of the body the transport has
// really written to the connection. Throws TransportError, or FileReadError when the file
// cannot be read as announced.
using SentProgress = std::function<void(qint64 sent)>;
[[nodiscard]] QCoro::Task<Response> upload(Request request, QByteArray method, FileRange body,
                                           SentProgress onSent = {});

// The value of the first header of that name (any case), or nothing.
[[nodiscard]] std::optional<QByteArray> headerOf(const Response &response, const QByteArray &name);

// --- Downloads of large files --------------------------------------------------------------

// No byte arrived for the allowed time (or far too few).
class TimedOut : public TransportError {
public:
    TimedOut();
    TimedOut(QString description, QString detail, QString cause = {});
};

// The transfer was cancelled through its CancelToken.
class Cancelled : public Error {
public:
    Cancelled();
};

// The body is larger than the download allows.
class TooLarge : public Error {
public:
    explicit TooLarge(qint64 limit);
};

// Handed to a download or a request by its caller, who keeps a copy and may cancel it at any
// time from the interface thread; the transfer then ends with Cancelled.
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

// A GET (or, for file://, a copy) whose body is written to options.filePath and hashed
// (SHA-256) as it arrives, on the network thread, never on the interface thread; memory stays
// bounded whatever the size. Throws TransportError (TimedOut for an idle one), Cancelled,
// TooLarge, or an Error for the disk.
[[nodiscard]] QCoro::Task<FileDownload> downloadToFile(QUrl url, DownloadOptions options);

} // namespace Http
