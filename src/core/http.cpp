#include "http.h"

#include "http/engine.h"
#include "http/transfer.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QFuture>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <curl/curl.h>
#include <exception>
#include <memory>

// The client's face: requests are prepared and awaited on the caller's thread (a transfer with
// its sink and source, src/core/http/transfer.*), run by the engine on the network thread
// (src/core/http/engine.*), and their failures sorted there (src/core/http/failure.*).
namespace Http {

TransportError::TransportError(QString description, Kind kind, QString detail, QString cause)
    : Error(std::move(description))
    , m_kind(kind)
    , m_detail(std::move(detail))
    , m_cause(std::move(cause)) {}

QString TransportError::cause() const {
    return m_cause.isEmpty() ? description() : m_cause;
}

bool TransportError::isFinal() const {
    return m_kind == Kind::certificate || m_kind == Kind::malformed || m_kind == Kind::tooLarge ||
           m_kind == Kind::proxyAuth || m_kind == Kind::file;
}

QString TransportError::fullText() const {
    if (m_detail.isEmpty())
        return description();
    return QStringLiteral("%1 (%2)").arg(description(), m_detail);
}

void Request::setRawHeader(const QByteArray &name, const QByteArray &value) {
    headers.removeIf([&name](const QPair<QByteArray, QByteArray> &header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    headers.append({name, value});
}

Request makeRequest(const QUrl &url, int idleTimeoutSeconds) {
    Request request;
    request.url = url;
    request.idleTimeoutSeconds = idleTimeoutSeconds;
    return request;
}

std::optional<QByteArray> headerOf(const Response &response, const QByteArray &name) {
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> redirectHost(const Response &response) {
    const QUrl &asked = response.url;
    if (!response.status || *response.status < 300 || *response.status > 399)
        return std::nullopt;
    // Without a Location it points nowhere (a 300's choices, a 304): an answer like any other.
    const std::optional<QByteArray> location = headerOf(response, "Location");
    if (!location)
        return std::nullopt;
    const QString host = asked.resolved(QUrl::fromEncoded(location->trimmed())).host();
    return host.isEmpty() ? asked.host() : host;
}

std::chrono::milliseconds retryAfter(const Response &response) {
    const std::optional<QByteArray> value = headerOf(response, "Retry-After");
    if (!value)
        return std::chrono::milliseconds(0);
    const QByteArray text = value->trimmed();
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (ok)
        return std::chrono::milliseconds(std::clamp<qint64>(seconds, 0, 86400) * 1000);
    // An HTTP date, e.g. "Wed, 21 Oct 2026 07:28:00 GMT".
    QDateTime when = QLocale::c().toDateTime(QString::fromLatin1(text),
                                             QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    if (when.isValid())
        when.setTimeZone(QTimeZone::utc());
    else
        when = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
    if (!when.isValid())
        return std::chrono::milliseconds(0);
    const qint64 ms = QDateTime::currentDateTimeUtc().msecsTo(when);
    return std::chrono::milliseconds(std::clamp<qint64>(ms, 0, qint64(86400) * 1000));
}

TimedOut::TimedOut()
    : TransportError(QCoreApplication::translate("Http", "Délai d'attente dépassé"),
                     Kind::timedOut) {}

TimedOut::TimedOut(QString description, QString detail, QString cause)
    : TransportError(std::move(description), Kind::timedOut, std::move(detail), std::move(cause)) {}

Cancelled::Cancelled()
    : Error(QCoreApplication::translate("Http", "Téléchargement annulé")) {}

TooLarge::TooLarge(qint64 limit)
    : Error(QCoreApplication::translate("Http", "Fichier trop volumineux (plus de %1 Mio)")
                .arg(limit >> 20)) {}

void CancelToken::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

namespace {

using Detail::Abort;
using Detail::Engine;
using Detail::TransferPtr;

// The upload's read buffer: the most of a file body curl holds at once (its maximum is 2 MiB).
constexpr long uploadBufferBytes = 1024 * 1024;
// The download's read buffer (curl's maximum).
constexpr long downloadBufferBytes = 512 * 1024;

// A transfer with every option of the request set, on the caller's thread.
TransferPtr prepare(const Request &request) {
    (void)Engine::instance(); // curl's global set-up before the first handle
    auto transfer = std::make_shared<Detail::Transfer>();
    transfer->configure(request);
    return transfer;
}

void setMethod(Detail::Transfer &t, const QByteArray &method, const QByteArray &defaultWithBody) {
    if (method != defaultWithBody)
        curl_easy_setopt(t.easy.get(), CURLOPT_CUSTOMREQUEST, method.constData());
}

QCoro::Task<void> run(TransferPtr transfer, std::shared_ptr<CancelToken> cancel = {}) {
    if (cancel && cancel->isCancelled())
        throw Cancelled();
    QObject context;
    if (cancel) {
        QObject::connect(cancel.get(), &CancelToken::cancelled, &context,
                         [transfer] { Engine::instance().abort(transfer, Abort::cancelled); });
    }
    QFuture<void> done = transfer->promise.future();
    transfer->promise.start();
    // The caller may go away while the transfer runs (a send cancelled, a window closed): the
    // transfer then ends with it.
    struct DropOnExit {
        TransferPtr transfer;
        ~DropOnExit() {
            if (transfer->delivered)
                return;
            // Its callbacks may point into the caller that is going away.
            transfer->onProgress = {};
            Engine::instance().abort(transfer, Abort::dropped);
        }
    } guard{transfer};
    Engine::instance().submit(transfer);
    co_await done;
    if (transfer->error)
        std::rethrow_exception(transfer->error);
}

// The answer with its body, from a transfer that ended well into memory.
Response answerOf(Detail::Transfer &t) {
    Response response = std::move(t.response);
    response.url = t.url;
    response.body = static_cast<Detail::MemorySink &>(*t.sink).take();
    return response;
}

} // namespace

QCoro::Task<Response> data(Request request, QByteArray method, QByteArray body) {
    TransferPtr transfer = prepare(request);
    Detail::Transfer &t = *transfer;
    CURL *easy = t.easy.get();
    t.sink = std::make_unique<Detail::MemorySink>(t.bounds.maxBodyBytes);
    t.body = std::move(body);
    if (!request.url.isLocalFile())
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && t.body.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        // The body from memory, its length given: also an empty one goes out with
        // "Content-Length: 0" and no read callback.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.constData());
        setMethod(t, method, "POST");
    }
    QCoro::Task<void> running = run(transfer, request.cancel);
    co_await std::move(running);
    co_return answerOf(t);
}

QCoro::Task<Response> upload(Request request, QByteArray method, FileRange body,
                             SentProgress onSent) {
    TransferPtr transfer = prepare(request);
    Detail::Transfer &t = *transfer;
    CURL *easy = t.easy.get();
    t.sink = std::make_unique<Detail::MemorySink>(t.bounds.maxBodyBytes);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.length));
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, uploadBufferBytes);
    t.readBodyFrom(std::move(body));
    // No seek function: curl cannot rewind the body, so it never sends it again on its own
    // after a kept connection died under it; the caller asks the server what it holds instead.
    setMethod(t, method, "PUT");
    if (onSent) {
        t.onProgress = [onSent = std::move(onSent)](qint64 sent, qint64) { onSent(sent); };
        t.reportSent();
    }
    QCoro::Task<void> running = run(transfer, request.cancel);
    co_await std::move(running);
    co_return answerOf(t);
}

QCoro::Task<FileDownload> downloadToFile(QUrl url, DownloadOptions options) {
    if (options.cancel && options.cancel->isCancelled())
        throw Cancelled();
    Request request = makeRequest(url, options.idleTimeoutSeconds);
    request.totalTimeoutSeconds = 0;
    request.maxBodyBytes = options.maxBytes;
    TransferPtr transfer = prepare(request);
    Detail::Transfer &t = *transfer;
    t.isDownload = true;
    auto sink = std::make_unique<Detail::FileSink>(options.filePath, options.maxBytes);
    Detail::FileSink &file = *sink;
    t.sink = std::move(sink);
    // Larger reads: fewer writes to the disk and calls of the hash for a large file.
    curl_easy_setopt(t.easy.get(), CURLOPT_BUFFERSIZE, downloadBufferBytes);
    if (options.onProgress) {
        t.onProgress = options.onProgress;
        t.wantsProgress = true;
    }

    QObject context;
    if (options.cancel) {
        QObject::connect(options.cancel.get(), &CancelToken::cancelled, &context,
                         [transfer] { Engine::instance().abort(transfer, Abort::cancelled); });
    }
    QCoro::Task<void> running = run(transfer);
    co_await std::move(running);

    FileDownload result;
    result.filePath = options.filePath;
    if (transfer->response.status)
        result.status = transfer->response.status;
    result.size = file.size();
    result.sha256 = file.digest();
    co_return result;
}

} // namespace Http
