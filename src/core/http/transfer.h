#pragma once

#include "../http.h"
#include "curlhandles.h"
#include "filehasher.h"

#include <QByteArray>
#include <QPromise>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// One request in flight: curl's easy handle with everything it points to, where the answer's
// body goes (a sink), where the request's body comes from (memory or a file range), the bounds
// the engine keeps, and the outcome handed back to the caller. Prepared on the caller's thread,
// then owned by the network thread until it ends.
namespace Http::Detail {

using Clock = std::chrono::steady_clock;

// Why the engine or a callback ended a transfer before curl did.
enum class Abort {
    none,
    cancelled, // the caller's CancelToken
    dropped,   // the caller went away
    idle,
    lowSpeed,
    overall,
    headersTooLarge,
    bodyTooLarge,
    fileRead,
    disk,
};

// Where the answer's body goes. Network thread only.
class Sink {
public:
    virtual ~Sink() = default;
    // Opens what the body is written to; an error to throw when that fails.
    virtual std::exception_ptr open() { return {}; }
    // Takes the next bytes of the body; false ends the transfer (abort says why).
    virtual bool write(const char *data, qint64 length, Abort &abort, QString &why) = 0;
    // Closes it after the transfer ended, failed or not; may turn a success into a failure.
    virtual std::exception_ptr close(bool failed) {
        (void)failed;
        return {};
    }
    [[nodiscard]] virtual qint64 size() const = 0;
};

// The body in memory, up to a cap (0: none).
class MemorySink final : public Sink {
public:
    explicit MemorySink(qint64 cap)
        : m_cap(cap) {}
    bool write(const char *data, qint64 length, Abort &abort, QString &why) override;
    [[nodiscard]] qint64 size() const override { return m_body.size(); }
    QByteArray take() { return std::move(m_body); }

private:
    qint64 m_cap;
    QByteArray m_body;
};

// The body written to a file as it arrives and hashed (SHA-256, beside it, by a FileHasher), up
// to a cap (0: none). The file is created (or emptied) when the transfer starts and removed when
// it fails.
class FileSink final : public Sink {
public:
    FileSink(QString path, qint64 cap);
    ~FileSink() override;
    std::exception_ptr open() override;
    bool write(const char *data, qint64 length, Abort &abort, QString &why) override;
    std::exception_ptr close(bool failed) override;
    [[nodiscard]] qint64 size() const override { return m_written; }
    [[nodiscard]] QByteArray digest() const { return m_digest; }

private:
    QString m_path;
    qint64 m_cap;
    int m_fd = -1;
    FileHasher m_hasher;
    qint64 m_written = 0;
    QByteArray m_digest; // lower-case hex, once closed without failure
};

// A request body read from a range of a file while it is sent. Network thread only.
class FileSource {
public:
    explicit FileSource(FileRange range)
        : m_range(std::move(range)) {}
    ~FileSource();
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    std::exception_ptr open();
    // curl's read callback: the next bytes, 0 at the end, CURL_READFUNC_ABORT when the file no
    // longer gives what was announced.
    size_t read(char *buffer, size_t length, Abort &abort, QString &why);
    [[nodiscard]] const FileRange &range() const { return m_range; }

private:
    FileRange m_range;
    int m_fd = -1;
    qint64 m_read = 0; // offset within the range of the next byte to hand to curl
};

struct Bounds {
    int idleSeconds = 60;
    int totalSeconds = 0;
    qint64 lowSpeed = 0;
    int lowSpeedWindow = 60;
    qint64 maxHeaderBytes = 0;
    qint64 maxBodyBytes = 0;
};

struct Transfer {
    Transfer();
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // Set up on the caller's thread, then owned by the network thread until it ends.
    Curl::Easy easy;
    Curl::HeaderList headerList;
    QUrl url;
    QByteArray urlText;
    QByteArray caFile; // VANTROVE_CA_FILE, read when the request was made
    QByteArray method;
    QByteArray body; // an in-memory body
    std::unique_ptr<FileSource> source;
    std::unique_ptr<Sink> sink;
    bool isDownload = false; // the body goes to a file: its failures are the download's own
    Bounds bounds;

    // Network thread only.
    Response response;
    bool chunked = false; // the answer announced chunked transfer coding
    qint64 headerBytes = 0;
    Clock::time_point started;
    Clock::time_point lastMove;
    qint64 lastMoved = 0;        // bytes moved either way when lastMove was taken
    bool answering = false;      // the first byte of the answer arrived
    bool windowOpen = false;     // the low-speed window runs from the answer's first bytes
    qint64 lastWindowBefore = 0; // bytes received before the answer began
    Clock::time_point windowStart;
    qint64 windowFrom = 0;
    Clock::time_point lastReport; // progress last posted to the caller
    qint64 reported = 0;
    Abort abort = Abort::none;
    QString abortText;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The outcome, written on the network thread before it is handed over.
    std::exception_ptr error;

    // Progress, reported on the caller's thread at most one call behind.
    std::function<void(qint64, qint64)> onProgress; // caller's thread only
    bool wantsProgress = false;                     // set before the start, then only read
    std::atomic<qint64> progress{0};
    std::atomic<qint64> progressTotal{-1};
    std::atomic_bool progressPosted{false};
    bool delivered = false; // caller's thread: the outcome was handed to the caller

    QPromise<void> promise;

    // The bytes moved so far either way, as curl counts them, with the answer's head.
    [[nodiscard]] qint64 moved() const;
    [[nodiscard]] qint64 received() const;
    // Posts the progress to the caller's thread unless a post is already on its way.
    void reportProgress(const std::shared_ptr<Transfer> &self);
    // Sets every option of the request on the easy handle (caller's thread).
    void configure(const Request &request);
    // The request's body is read from this range of a file while it is sent.
    void readBodyFrom(FileRange range);
    // The caller hears of the bytes of the body curl has written to the connection.
    void reportSent();
};

using TransferPtr = std::shared_ptr<Transfer>;

// Runs work on the interface thread (the application's), or at once when there is none.
void onInterfaceThread(std::function<void()> work);

} // namespace Http::Detail
