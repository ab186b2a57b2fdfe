#include "http.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QTemporaryFile>
#include <QThread>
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

    if (failedInTransport(reply.get()))
        throw TransportError(transportDescription(reply.get()));
    co_return responseOf(reply.get(), reply->readAll());
}

QCoro::Task<Response> upload(QNetworkRequest request, QByteArray method, QString filePath,
                             UploadProgress onProgress) {
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly))
        throw TransportError(file->errorString());

    // A device of known size is sent as it is read; without the length Qt would buffer the
    // whole body first to learn it.
    if (!request.header(QNetworkRequest::ContentLengthHeader).isValid())
        request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());

    ReplyPtr reply(manager().sendCustomRequest(request, method, file.get()));
    file.release()->setParent(reply.get());
    if (onProgress) {
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                         [onProgress](qint64 sent, qint64 total) {
                             // Qt reports (0, 0) once the request is done; that is no progress.
                             if (total > 0)
                                 onProgress(sent, total);
                         });
    }

    co_await reply.get();

    if (failedInTransport(reply.get()))
        throw TransportError(transportDescription(reply.get()));
    co_return responseOf(reply.get(), reply->readAll());
}

QCoro::Task<Response> exchange(QNetworkRequest request, QByteArray method, QByteArray body,
                               UploadProgress onProgress) {
    // Qt 6.4 follows redirects by default and fails a 308 that carries no Location ("Unknown
    // protocol specified"); resumable uploads answer exactly that, with the Range they hold.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    ReplyPtr reply(manager().sendCustomRequest(request, method, body));
    if (onProgress) {
        QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                         [onProgress](qint64 sent, qint64 total) {
                             if (total > 0)
                                 onProgress(sent, total);
                         });
    }

    co_await reply.get();

    if (failedInTransport(reply.get()))
        throw TransportError(transportDescription(reply.get()));
    co_return responseOf(reply.get(), reply->readAll());
}

namespace {

// The thread that sends bodies synchronously, and its own manager (a manager is used only on
// the thread it lives on). Both live as long as the program.
class OffThreadSender : public QObject {
public:
    static OffThreadSender &shared() {
        static OffThreadSender *sender = [] {
            auto *thread = new QThread;
            thread->setObjectName(QStringLiteral("vantrove-upload"));
            thread->start();
            auto *created = new OffThreadSender;
            created->moveToThread(thread);
            return created;
        }();
        return *sender;
    }

    QNetworkAccessManager *manager() {
        if (!m_manager)
            m_manager = new QNetworkAccessManager(this);
        return m_manager;
    }

private:
    QNetworkAccessManager *m_manager = nullptr;
};

} // namespace

QFuture<Response> exchangeOffThread(QNetworkRequest request, QByteArray method, QByteArray body) {
    auto promise = std::make_shared<QPromise<Response>>();
    QFuture<Response> future = promise->future();
    promise->start();
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::SynchronousRequestAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    OffThreadSender &sender = OffThreadSender::shared();
    QMetaObject::invokeMethod(&sender, [&sender, promise, request, method, body] {
        // Synchronous: the reply is finished when the call returns. Qt ends such a request
        // after 30 s whatever happens, and keeps no connection open between two of them.
        std::unique_ptr<QNetworkReply> reply(
            sender.manager()->sendCustomRequest(request, method, body));
        if (failedInTransport(reply.get())) {
            promise->setException(
                std::make_exception_ptr(TransportError(transportDescription(reply.get()))));
        } else {
            promise->addResult(responseOf(reply.get(), reply->readAll()));
        }
        promise->finish();
    });
    return future;
}

std::optional<QByteArray> headerOf(const Response &response, const QByteArray &name) {
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QCoro::Task<Download> download(QUrl url) {
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/vantrove-download-XXXXXX"));
    file->setAutoRemove(false);
    if (!file->open())
        throw Error(file->errorString());

    ReplyPtr reply(manager().get(makeRequest(url)));
    auto writeError = std::make_shared<QString>();
    QFile *target = file.get();
    // The body goes to disk as it arrives, so the reply never holds more than one read's worth.
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(),
                     [reply = reply.get(), target, writeError] {
                         if (!writeError->isEmpty())
                             return;
                         const QByteArray chunk = reply->readAll();
                         if (target->write(chunk) != chunk.size()) {
                             *writeError = target->errorString();
                             reply->abort();
                         }
                     });

    co_await reply.get();
    // A local file's reply can finish before its queued readyRead is delivered: from here on the
    // rest is read below, and the handler must never run against the file once it is gone.
    QObject::disconnect(reply.get(), &QNetworkReply::readyRead, nullptr, nullptr);

    const auto discard = [&file] {
        file->close();
        file->remove();
    };
    if (!writeError->isEmpty()) {
        const QString text = *writeError;
        discard();
        throw Error(text);
    }
    if (failedInTransport(reply.get())) {
        const QString text = transportDescription(reply.get());
        discard();
        throw TransportError(text);
    }
    const QByteArray rest = reply->readAll();
    if (file->write(rest) != rest.size() || !file->flush()) {
        const QString text = file->errorString();
        discard();
        throw Error(text);
    }
    Download result;
    result.filePath = file->fileName();
    result.status = statusOf(reply.get());
    file->close();
    co_return result;
}

} // namespace Http
