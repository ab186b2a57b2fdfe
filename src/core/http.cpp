#include "http.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>

// Every function here runs on the interface thread (the thread of the QCoreApplication): the
// shared manager lives there and replies deliver their signals there. Callers are coroutines
// started on that thread; they never block it, they suspend.
namespace Http {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const {
        if (reply)
            reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

std::optional<int> statusOf(const QNetworkReply *reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// Qt sets error() for 4xx and 5xx answers too; those are answers and are returned. A transport
// failure is one where no status arrived, or where the connection failed after it (a body cut
// short or gone idle): those errors belong to the network layer, not to the status.
bool failedInTransport(const QNetworkReply *reply) {
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    if (!statusOf(reply).has_value())
        return true;
    const bool networkLayer = error < QNetworkReply::ProxyConnectionRefusedError;
    return networkLayer || error == QNetworkReply::ProtocolFailure ||
           error == QNetworkReply::ProtocolUnknownError;
}

// An answer whose body ended before the length it announced: Qt 6.4 may report a connection
// that the server reset in the middle of the body as a reply finished without error. Only a
// body sent as it is can be measured against Content-Length (a compressed one is counted
// after Qt has inflated it).
std::optional<QString> cutShort(const QNetworkReply *reply, qint64 received) {
    if (reply->operation() == QNetworkAccessManager::HeadOperation)
        return std::nullopt;
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!announced.isValid() || !(encoding.isEmpty() || encoding == "identity"))
        return std::nullopt;
    const qint64 length = announced.toLongLong();
    if (received >= length)
        return std::nullopt;
    return QStringLiteral("Connexion coupée avant la fin de la réponse (%1 octets reçus sur %2)")
        .arg(received)
        .arg(length);
}

// Passes the reply's upload progress on. Qt reports (0, 0) once the request is done; that is no
// progress.
void reportUploadProgress(QNetworkReply *reply, UploadProgress onProgress) {
    if (!onProgress)
        return;
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [onProgress = std::move(onProgress)](qint64 sent, qint64 total) {
                         if (total > 0)
                             onProgress(sent, total);
                     });
}

QString transportDescription(const QNetworkReply *reply) {
    QString text = reply->errorString();
    if (!text.isEmpty())
        return text;
    // The idle time-out aborts the reply; make sure the user still reads why.
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError)
        return QStringLiteral("Délai d'attente dépassé");
    return QStringLiteral("Erreur réseau");
}

Response responseOf(QNetworkReply *reply, QByteArray body) {
    Response response;
    response.status = statusOf(reply);
    response.headers = reply->rawHeaderPairs();
    response.body = std::move(body);
    return response;
}

// The answer of a reply that finished, or TransportError when it did not arrive whole.
Response wholeResponseOf(QNetworkReply *reply) {
    if (failedInTransport(reply))
        throw TransportError(transportDescription(reply));
    const QByteArray body = reply->readAll();
    if (const std::optional<QString> cut = cutShort(reply, body.size()))
        throw TransportError(*cut);
    return responseOf(reply, body);
}

} // namespace

QNetworkAccessManager &manager() {
    // Parented to the application so that it goes away before the application does; recreated
    // if a test program builds a new application.
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        Q_ASSERT(!QCoreApplication::instance() ||
                 shared->thread() == QCoreApplication::instance()->thread());
    }
    return *shared;
}

QNetworkRequest makeRequest(const QUrl &url, int idleTimeoutSeconds) {
    QNetworkRequest request(url);
    request.setTransferTimeout(idleTimeoutSeconds * 1000);
    return request;
}

QCoro::Task<Response> data(QNetworkRequest request, QByteArray method, QByteArray body) {
    ReplyPtr reply;
    if (method == "GET" && body.isEmpty())
        reply.reset(manager().get(request));
    else
        reply.reset(manager().sendCustomRequest(request, method, body));

    co_await reply.get();

    co_return wholeResponseOf(reply.get());
}

QCoro::Task<Response> exchange(QNetworkRequest request, QByteArray method, QByteArray body,
                               UploadProgress onProgress) {
    // Qt 6.4 follows redirects by default and fails a 308 that carries no Location ("Unknown
    // protocol specified"); resumable uploads answer exactly that, with the Range they hold.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    ReplyPtr reply(manager().sendCustomRequest(request, method, body));
    reportUploadProgress(reply.get(), std::move(onProgress));

    co_await reply.get();

    co_return wholeResponseOf(reply.get());
}

std::optional<QByteArray> headerOf(const Response &response, const QByteArray &name) {
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace Http

// --- Downloads of large files ------------------------------------------------------------------

namespace Http {

TimedOut::TimedOut()
    : TransportError(QStringLiteral("Délai d'attente dépassé")) {}

Cancelled::Cancelled()
    : Error(QStringLiteral("Téléchargement annulé")) {}

TooLarge::TooLarge(qint64 limit)
    : Error(QStringLiteral("Fichier trop volumineux (plus de %1 Mio)").arg(limit >> 20)) {}

void CancelToken::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelled();
}

namespace {

// Each read hands at most this much to the writer, and no more than maxInFlight bytes wait to be
// written: when the disk is slower than the network, the reply's own bounded buffer fills and
// Qt stops reading the socket until the writer catches up.
constexpr qint64 chunkSize = qint64(1) << 20;
constexpr qint64 maxInFlight = qint64(8) << 20;

// Touched only on the writer's thread.
struct SinkState {
    QFile file;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    qint64 size = 0;
    bool failed = false;
};

// One download: the reply (or the local copy) and its writer thread, driven from the interface
// thread. It ends exactly once, with the result or an error, by finishing its promise.
class FileDownloadJob : public std::enable_shared_from_this<FileDownloadJob> {
public:
    FileDownloadJob(QUrl url, DownloadOptions options)
        : m_url(std::move(url))
        , m_options(std::move(options)) {}

    ~FileDownloadJob() {
        m_stop->store(true);
        stopWriter();
    }

    QFuture<void> start();

    FileDownload result;
    std::exception_ptr error;

private:
    enum class Failure { transport, timedOut, cancelled, tooLarge, disk };

    void startNetwork();
    void startLocalCopy();
    void pull();
    void onWritten(qint64 bytes);
    void onReplyFinished();
    void finishWhenDrained();
    void fail(Failure failure, const QString &text = {});
    void succeed(const QByteArray &sha256, qint64 size);
    void touch();
    void report();
    void stopWriter();
    template <typename F> void onWriter(F &&work);
    // From the writer's thread: runs work on the interface thread if the job still exists.
    template <typename F> static void post(const std::weak_ptr<FileDownloadJob> &job, F &&work);

    QUrl m_url;
    DownloadOptions m_options;
    QPromise<void> m_promise;
    bool m_done = false;

    QObject m_context; // interface-thread receiver of the writer's reports
    QThread *m_thread = nullptr;
    QObject *m_writer = nullptr; // lives on m_thread
    std::shared_ptr<SinkState> m_sink = std::make_shared<SinkState>();
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);

    ReplyPtr m_reply;
    QTimer m_idle;
    qint64 m_total = -1;
    qint64 m_read = 0;    // taken from the reply
    qint64 m_written = 0; // written to disk
    bool m_replyFinished = false;
    bool m_finishing = false;
};

template <typename F> void FileDownloadJob::onWriter(F &&work) {
    QMetaObject::invokeMethod(m_writer, std::forward<F>(work), Qt::QueuedConnection);
}

template <typename F>
void FileDownloadJob::post(const std::weak_ptr<FileDownloadJob> &job, F &&work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [job, work = std::forward<F>(work)]() mutable {
            if (auto self = job.lock())
                work(*self);
        },
        Qt::QueuedConnection);
}

// The writer's thread ends after the work already handed to it (queued events to one receiver
// are delivered in order); it is deleted once its loop has ended, never waited for here.
void FileDownloadJob::stopWriter() {
    if (!m_writer)
        return;
    QMetaObject::invokeMethod(
        m_writer, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    m_writer = nullptr;
}

QFuture<void> FileDownloadJob::start() {
    QFuture<void> future = m_promise.future();
    m_promise.start();

    m_idle.setSingleShot(true);
    m_idle.setInterval(qMax(1, m_options.idleTimeoutSeconds) * 1000);
    QObject::connect(&m_idle, &QTimer::timeout, &m_context, [this] { fail(Failure::timedOut); });
    if (m_options.cancel) {
        if (m_options.cancel->isCancelled()) {
            fail(Failure::cancelled);
            return future;
        }
        QObject::connect(m_options.cancel.get(), &CancelToken::cancelled, &m_context,
                         [this] { fail(Failure::cancelled); });
    }

    m_thread = new QThread;
    m_writer = new QObject;
    m_writer->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();

    // The file is opened by the writer: even creating it may wait on the disk.
    const QString path = m_options.filePath;
    onWriter([job = weak_from_this(), sink = m_sink, path] {
        sink->file.setFileName(path);
        if (!sink->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            sink->failed = true;
            post(job, [text = sink->file.errorString()](FileDownloadJob &job) {
                job.fail(Failure::disk, text);
            });
        }
    });

    touch();
    if (m_url.isLocalFile())
        startLocalCopy();
    else
        startNetwork();
    return future;
}

void FileDownloadJob::startNetwork() {
    QNetworkRequest request(m_url);
    // The idle time-out is this job's own timer: Qt's would abort with a text that reads as if
    // the user had cancelled.
    request.setTransferTimeout(0);
    m_reply.reset(manager().get(request));
    m_reply->setReadBufferSize(2 * chunkSize);
    QObject::connect(m_reply.get(), &QNetworkReply::metaDataChanged, &m_context, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            m_total = length.toLongLong();
            if (m_options.maxBytes > 0 && m_total > m_options.maxBytes)
                fail(Failure::tooLarge);
        }
    });
    QObject::connect(m_reply.get(), &QNetworkReply::readyRead, &m_context, [this] {
        touch();
        pull();
    });
    QObject::connect(m_reply.get(), &QNetworkReply::finished, &m_context,
                     [this] { onReplyFinished(); });
}

void FileDownloadJob::startLocalCopy() {
    const QString source = m_url.toLocalFile();
    const qint64 maxBytes = m_options.maxBytes;
    // The whole copy runs on the writer's thread in bounded chunks; only progress comes back.
    onWriter([job = weak_from_this(), sink = m_sink, stop = m_stop, source, maxBytes] {
        if (sink->failed)
            return;
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly)) {
            sink->failed = true;
            post(job, [text = in.errorString()](FileDownloadJob &job) {
                job.fail(Failure::transport, text);
            });
            return;
        }
        const qint64 total = in.size();
        post(job, [total](FileDownloadJob &job) { job.m_total = total; });
        if (maxBytes > 0 && total > maxBytes) {
            sink->failed = true;
            post(job, [](FileDownloadJob &job) { job.fail(Failure::tooLarge); });
            return;
        }
        QByteArray buffer(chunkSize, Qt::Uninitialized);
        while (!stop->load()) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            if (n < 0) {
                sink->failed = true;
                post(job, [text = in.errorString()](FileDownloadJob &job) {
                    job.fail(Failure::transport, text);
                });
                return;
            }
            if (n == 0)
                break;
            if (maxBytes > 0 && sink->size + n > maxBytes) {
                sink->failed = true;
                post(job, [](FileDownloadJob &job) { job.fail(Failure::tooLarge); });
                return;
            }
            if (sink->file.write(buffer.constData(), n) != n) {
                sink->failed = true;
                post(job, [text = sink->file.errorString()](FileDownloadJob &job) {
                    job.fail(Failure::disk, text);
                });
                return;
            }
            sink->hash.addData(QByteArrayView(buffer.constData(), n));
            sink->size += n;
            post(job, [n](FileDownloadJob &job) {
                job.m_read += n;
                job.onWritten(n);
            });
        }
        if (stop->load())
            return;
        post(job, [](FileDownloadJob &job) {
            job.m_replyFinished = true;
            job.finishWhenDrained();
        });
    });
}

// Takes what the reply holds, as long as the writer is not too far behind.
void FileDownloadJob::pull() {
    if (m_done || !m_reply)
        return;
    while (m_read - m_written < maxInFlight && m_reply->bytesAvailable() > 0) {
        const QByteArray chunk = m_reply->read(qMin(chunkSize, m_reply->bytesAvailable()));
        if (chunk.isEmpty())
            break;
        m_read += chunk.size();
        if (m_options.maxBytes > 0 && m_read > m_options.maxBytes) {
            fail(Failure::tooLarge);
            return;
        }
        onWriter([job = weak_from_this(), sink = m_sink, chunk] {
            if (sink->failed)
                return;
            if (sink->file.write(chunk) != chunk.size()) {
                sink->failed = true;
                post(job, [text = sink->file.errorString()](FileDownloadJob &job) {
                    job.fail(Failure::disk, text);
                });
                return;
            }
            sink->hash.addData(chunk);
            sink->size += chunk.size();
            const qint64 n = chunk.size();
            post(job, [n](FileDownloadJob &job) { job.onWritten(n); });
        });
    }
}

void FileDownloadJob::onWritten(qint64 bytes) {
    if (m_done)
        return;
    m_written += bytes;
    touch();
    report();
    pull();
    finishWhenDrained();
}

void FileDownloadJob::onReplyFinished() {
    if (m_done)
        return;
    if (failedInTransport(m_reply.get())) {
        fail(Failure::transport, transportDescription(m_reply.get()));
        return;
    }
    result.status = statusOf(m_reply.get());
    m_replyFinished = true;
    pull();
    finishWhenDrained();
}

void FileDownloadJob::finishWhenDrained() {
    if (m_done || m_finishing || !m_replyFinished || m_read != m_written)
        return;
    if (m_reply && m_reply->bytesAvailable() > 0)
        return;
    if (m_reply) {
        if (const std::optional<QString> cut = cutShort(m_reply.get(), m_read)) {
            fail(Failure::transport, *cut);
            return;
        }
    }
    m_finishing = true;
    onWriter([job = weak_from_this(), sink = m_sink] {
        if (sink->failed)
            return;
        if (!sink->file.flush()) {
            sink->failed = true;
            post(job, [text = sink->file.errorString()](FileDownloadJob &job) {
                job.fail(Failure::disk, text);
            });
            return;
        }
        sink->file.close();
        const QByteArray digest = sink->hash.result().toHex();
        const qint64 size = sink->size;
        post(job, [digest, size](FileDownloadJob &job) { job.succeed(digest, size); });
    });
}

void FileDownloadJob::touch() {
    if (!m_done)
        m_idle.start();
}

void FileDownloadJob::report() {
    if (m_options.onProgress)
        m_options.onProgress(m_written, m_total);
}

void FileDownloadJob::succeed(const QByteArray &sha256, qint64 size) {
    if (m_done)
        return;
    m_done = true;
    m_idle.stop();
    result.filePath = m_options.filePath;
    result.sha256 = sha256;
    result.size = size;
    stopWriter();
    m_promise.finish();
}

void FileDownloadJob::fail(Failure failure, const QString &text) {
    if (m_done)
        return;
    m_done = true;
    m_idle.stop();
    m_stop->store(true);
    if (m_reply) {
        QObject::disconnect(m_reply.get(), nullptr, &m_context, nullptr);
        m_reply->abort();
    }
    switch (failure) {
    case Failure::transport:
        error = std::make_exception_ptr(TransportError(text));
        break;
    case Failure::timedOut:
        error = std::make_exception_ptr(TimedOut());
        break;
    case Failure::cancelled:
        error = std::make_exception_ptr(Cancelled());
        break;
    case Failure::tooLarge:
        error = std::make_exception_ptr(TooLarge(m_options.maxBytes));
        break;
    case Failure::disk:
        error = std::make_exception_ptr(Error(text));
        break;
    }
    // The partial file goes with the failure; the writer removes it after whatever it was doing,
    // and only then does the download end: the caller may remove the file's folder next, and a
    // file the writer created after that would keep the folder there.
    if (m_writer) {
        onWriter([job = weak_from_this(), sink = m_sink] {
            sink->failed = true;
            sink->file.close();
            sink->file.remove();
            post(job, [](FileDownloadJob &job) { job.m_promise.finish(); });
        });
        stopWriter();
        return;
    }
    m_promise.finish();
}

} // namespace

QCoro::Task<FileDownload> downloadToFile(QUrl url, DownloadOptions options) {
    auto job = std::make_shared<FileDownloadJob>(std::move(url), std::move(options));
    QFuture<void> done = job->start();
    co_await done;
    if (job->error)
        std::rethrow_exception(job->error);
    co_return job->result;
}

} // namespace Http
