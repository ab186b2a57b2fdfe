#include "uploadconnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace Http {

namespace {

// The body is read in blocks of this size, and read ahead only while less than maxQueued bytes
// wait in the socket's buffer: enough to keep the link busy while the next block is read.
constexpr qint64 blockSize = qint64(1) << 20;
constexpr qint64 maxQueued = qint64(4) << 20;
// Bounds of an answer: the status line and headers, and the body (a JSON resource or error).
constexpr qsizetype maxHeadSize = 64 * 1024;
constexpr qsizetype maxBodySize = 4 * 1024 * 1024;

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isToken(const QByteArray &name) {
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (c <= ' ' || c >= 127 || c == ':')
            return false;
    }
    return true;
}

bool isFieldValue(const QByteArray &value) {
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

// Progress of one request, handed from the worker's thread to the sender's.
struct SentState {
    UploadConnection::SentProgress onSent;
    std::atomic<qint64> sent{0};
    std::atomic_bool posted{false};
};

} // namespace

// Lives on the connection's own thread; every member is touched only there.
class UploadConnection::Worker : public QObject {
public:
    struct Job {
        QByteArray method;
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        std::optional<FileRange> body;
        int idleTimeoutSeconds = 60;
        std::shared_ptr<SentState> progress;
        std::weak_ptr<int> alive;
        std::shared_ptr<QPromise<Response>> promise;
    };

    Worker() {
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] { fail(TimedOut()); });
    }

    void start(Job job) {
        if (m_job) {
            job.promise->setException(std::make_exception_ptr(
                TransportError(QStringLiteral("Une requête est déjà en cours"))));
            job.promise->finish();
            return;
        }
        m_job = std::move(job);
        m_input.clear();
        m_queued = 0;
        m_bodyDone = !m_job->body || m_job->body->length == 0;
        m_idle.setInterval(qMax(1, m_job->idleTimeoutSeconds) * 1000);
        m_idle.start();

        if (m_job->body) {
            m_file.close();
            m_file.setFileName(m_job->body->path);
            if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(m_job->body->offset)) {
                fail(FileReadError(QStringLiteral("Lecture de %1 impossible (%2)")
                                       .arg(m_job->body->path, m_file.errorString())));
                return;
            }
        }

        const bool reusable = m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
                              sameOrigin(m_origin, m_job->url);
        if (reusable) {
            writeHead();
            return;
        }
        openConnection();
    }

    // The connection goes away with whatever request it carries.
    void shutdown() {
        fail(TransportError(QStringLiteral("Envoi annulé")));
        dropSocket();
    }

private:
    void openConnection() {
        dropSocket();
        m_origin = m_job->url;
        const bool tls = m_origin.scheme() == QLatin1String("https");
        if (!tls && m_origin.scheme() != QLatin1String("http")) {
            fail(TransportError(
                QStringLiteral("Protocole non pris en charge : %1").arg(m_origin.scheme())));
            return;
        }
        QTcpSocket *socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
        m_socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { onWritten(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, socket](QAbstractSocket::SocketError) { onClosed(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onClosed(socket); });
        // The end of a body and the head of the next request are small writes: without this
        // they would wait for the server's delayed acknowledgement (tens of ms per request).
        connect(socket, &QTcpSocket::connected, this,
                [socket] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        const quint16 port = quint16(m_origin.port(tls ? 443 : 80));
        if (tls) {
            auto *secure = static_cast<QSslSocket *>(socket);
            // The peer is checked against the system's authorities and the host's name, as
            // every other request of the program is.
            connect(secure, &QSslSocket::encrypted, this, [this, socket] {
                if (socket == m_socket && m_job)
                    writeHead();
            });
            secure->connectToHostEncrypted(m_origin.host(), port);
        } else {
            connect(socket, &QTcpSocket::connected, this, [this, socket] {
                if (socket == m_socket && m_job)
                    writeHead();
            });
            socket->connectToHost(m_origin.host(), port);
        }
    }

    void dropSocket() {
        if (!m_socket)
            return;
        QTcpSocket *socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    void writeHead() {
        const Job &job = *m_job;
        QByteArray target =
            job.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty())
            target = "/";
        QByteArray head =
            job.method + ' ' + target + " HTTP/1.1\r\nHost: " +
            job.url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
            "\r\n";
        for (const auto &[name, value] : job.headers) {
            if (!isToken(name) || !isFieldValue(value)) {
                fail(TransportError(QStringLiteral("En-tête de requête invalide")));
                return;
            }
            head += name + ": " + value + "\r\n";
        }
        head +=
            "Content-Length: " + QByteArray::number(job.body ? job.body->length : 0) + "\r\n\r\n";
        m_socket->write(head);
        pump();
    }

    // Reads the body ahead into the socket's buffer, a block at a time.
    void pump() {
        if (!m_job || !m_job->body || m_bodyDone || !m_socket)
            return;
        const FileRange &body = *m_job->body;
        while (m_queued < body.length && m_socket->bytesToWrite() < maxQueued) {
            const qint64 wanted = qMin(blockSize, body.length - m_queued);
            // One buffer for every block: the socket copies what it is given, and memory taken
            // afresh for each block would be faulted in page by page every time.
            if (m_block.size() < wanted)
                m_block.resize(blockSize);
            qint64 done = 0;
            while (done < wanted) {
                const qint64 n = m_file.read(m_block.data() + done, wanted - done);
                if (n <= 0)
                    break;
                done += n;
            }
            if (done != wanted) {
                const QString reason = m_file.error() != QFileDevice::NoError
                                           ? m_file.errorString()
                                           : QStringLiteral("le fichier a changé pendant l'envoi");
                // The request cannot be completed: the connection goes with it.
                dropSocket();
                fail(FileReadError(
                    QStringLiteral("Lecture de %1 impossible (%2)").arg(body.path, reason)));
                return;
            }
            m_socket->write(m_block.constData(), wanted);
            m_queued += wanted;
        }
        if (m_queued == body.length) {
            m_bodyDone = true;
            m_file.close();
        }
    }

    void onWritten(QTcpSocket *socket) {
        if (socket != m_socket || !m_job)
            return;
        m_idle.start();
        pump();
        if (m_job && m_job->body)
            report(*m_job, m_queued - socket->bytesToWrite());
    }

    // Posts the progress to the sender's thread, at most one report in flight at a time.
    static void report(const Job &job, qint64 sent) {
        const std::shared_ptr<SentState> &state = job.progress;
        if (!state)
            return;
        state->sent.store(sent);
        if (state->posted.exchange(true))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [state, alive = job.alive] {
                state->posted.store(false);
                if (alive.lock())
                    state->onSent(state->sent.load());
            },
            Qt::QueuedConnection);
    }

    void onReadyRead(QTcpSocket *socket) {
        if (socket != m_socket)
            return;
        if (!m_job) {
            // Nothing is asked: bytes out of turn mean the connection cannot be trusted.
            dropSocket();
            return;
        }
        m_idle.start();
        m_input += socket->readAll();
        parse(false);
    }

    void onClosed(QTcpSocket *socket) {
        if (socket != m_socket)
            return;
        const QString reason = socket->errorString();
        if (m_job) {
            // An answer whose end is the end of the connection ends here.
            m_input += socket->readAll();
            if (parse(true))
                return;
        }
        dropSocket();
        if (m_job)
            fail(TransportError(reason.isEmpty() ? QStringLiteral("Connexion fermée") : reason));
    }

    // Reads the answer from what arrived; true once it is complete (and delivered). `closed`:
    // the server closed the connection, which ends an answer without a length.
    bool parse(bool closed) {
        for (;;) {
            const qsizetype headEnd = m_input.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                if (m_input.size() <= maxHeadSize)
                    return false;
                protocolError();
                return true;
            }
            const QList<QByteArray> lines = m_input.left(headEnd).split('\n');
            const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
            bool ok = false;
            const int status = statusLine.value(1).toInt(&ok);
            if (!statusLine.value(0).startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
                protocolError();
                return true;
            }
            if (status >= 100 && status < 200) {
                // An interim answer (100 Continue): the real one follows.
                m_input.remove(0, headEnd + 4);
                continue;
            }
            Response response;
            response.status = status;
            std::optional<qint64> length;
            bool chunked = false;
            bool closeAfter = false;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0) {
                    protocolError();
                    return true;
                }
                const QByteArray name = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                response.headers.append({name, value});
                const QByteArray lower = name.toLower();
                if (lower == "content-length") {
                    const qint64 n = value.toLongLong(&ok);
                    if (!ok || n < 0 || n > maxBodySize) {
                        protocolError();
                        return true;
                    }
                    length = n;
                } else if (lower == "transfer-encoding") {
                    chunked = value.toLower().contains("chunked");
                } else if (lower == "connection") {
                    closeAfter = value.toLower().contains("close");
                }
            }
            const QByteArray rest = m_input.mid(headEnd + 4);
            const bool noBody = status == 204 || status == 304 || m_job->method == "HEAD";
            qsizetype used = 0;
            if (noBody) {
                used = 0;
            } else if (chunked) {
                const std::optional<qsizetype> end = dechunk(rest, response.body);
                if (!end) {
                    if (rest.size() > maxBodySize + maxHeadSize)
                        protocolError();
                    else if (closed)
                        fail(TransportError(QStringLiteral("Réponse tronquée")));
                    return closed;
                }
                used = *end;
            } else if (length) {
                if (rest.size() < *length) {
                    if (closed)
                        fail(TransportError(QStringLiteral("Réponse tronquée")));
                    return closed;
                }
                response.body = rest.left(*length);
                used = *length;
            } else {
                // The answer ends with the connection.
                if (rest.size() > maxBodySize) {
                    protocolError();
                    return true;
                }
                if (!closed)
                    return false;
                response.body = rest;
                used = rest.size();
                closeAfter = true;
            }
            const bool leftover = rest.size() > used;
            // An answer that came before the whole body went (a refusal) leaves the connection
            // in the middle of a request: it cannot carry another one.
            if (closeAfter || leftover || !m_bodyDone || closed)
                dropSocket();
            m_input.clear();
            succeed(std::move(response));
            return true;
        }
    }

    // Decodes a chunked body; the bytes used up to its end, or nothing while incomplete.
    static std::optional<qsizetype> dechunk(const QByteArray &bytes, QByteArray &body) {
        body.clear();
        qsizetype at = 0;
        for (;;) {
            const qsizetype lineEnd = bytes.indexOf("\r\n", at);
            if (lineEnd < 0)
                return std::nullopt;
            QByteArray sizeField = bytes.mid(at, lineEnd - at);
            if (const qsizetype semicolon = sizeField.indexOf(';'); semicolon >= 0)
                sizeField.truncate(semicolon);
            bool ok = false;
            const qint64 size = sizeField.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0 || body.size() + size > maxBodySize)
                return std::nullopt;
            at = lineEnd + 2;
            if (size == 0) {
                // Trailer fields, then an empty line.
                for (;;) {
                    const qsizetype end = bytes.indexOf("\r\n", at);
                    if (end < 0)
                        return std::nullopt;
                    const bool empty = end == at;
                    at = end + 2;
                    if (empty)
                        return at;
                }
            }
            if (bytes.size() < at + size + 2)
                return std::nullopt;
            body += bytes.mid(at, size);
            at += size + 2;
        }
    }

    void protocolError() {
        dropSocket();
        fail(TransportError(QStringLiteral("Réponse HTTP invalide")));
    }

    // The request in progress, ended: no more timer, no more body file.
    Job takeJob() {
        Job job = std::move(*m_job);
        m_job.reset();
        m_idle.stop();
        m_file.close();
        return job;
    }

    void succeed(Response response) {
        if (!m_job)
            return;
        Job job = takeJob();
        if (job.body)
            report(job, job.body->length);
        job.promise->addResult(std::move(response));
        job.promise->finish();
    }

    template <typename E> void fail(const E &error) {
        if (!m_job)
            return;
        Job job = takeJob();
        // A request cut short leaves its connection unusable.
        dropSocket();
        job.promise->setException(std::make_exception_ptr(error));
        job.promise->finish();
    }

    // Children, so that they move to the connection's thread with the worker.
    QTimer m_idle{this};
    QFile m_file{this};
    QTcpSocket *m_socket = nullptr;
    QUrl m_origin;
    std::optional<Job> m_job;
    QByteArray m_input;
    QByteArray m_block;
    qint64 m_queued = 0; // body bytes handed to the socket
    bool m_bodyDone = true;
};

UploadConnection::UploadConnection()
    : m_thread(new QThread)
    , m_worker(new Worker) {
    m_thread->setObjectName(QStringLiteral("vantrove-upload"));
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

// The thread ends after the worker dropped its connection; it is never waited for here.
UploadConnection::~UploadConnection() {
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->shutdown();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
}

QFuture<Response> UploadConnection::send(QByteArray method, QUrl url,
                                         QList<QPair<QByteArray, QByteArray>> headers,
                                         std::optional<FileRange> body, int idleTimeoutSeconds,
                                         SentProgress onSent) {
    Worker::Job job;
    job.method = std::move(method);
    job.url = std::move(url);
    job.headers = std::move(headers);
    job.body = std::move(body);
    job.idleTimeoutSeconds = idleTimeoutSeconds;
    if (onSent) {
        job.progress = std::make_shared<SentState>();
        job.progress->onSent = std::move(onSent);
    }
    job.alive = m_alive;
    job.promise = std::make_shared<QPromise<Response>>();
    QFuture<Response> future = job.promise->future();
    job.promise->start();
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, job = std::move(job)]() mutable { worker->start(std::move(job)); },
        Qt::QueuedConnection);
    return future;
}

} // namespace Http
