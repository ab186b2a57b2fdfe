// The bundle upload, with Google's resumable protocol: a session is opened with the size and
// type of the body, the body goes in requests each naming its byte range (by default one
// request for the whole rest), and after a passing failure the session is asked how much it
// holds and the upload continues from there.

#include "playpublisher.h"
#include "uploadconnection.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int sessionIdleTimeoutSeconds = 120;
// Play takes chunks in multiples of this size (all but the last).
constexpr qint64 chunkGranularity = 256 * 1024;

// How many bytes the session holds from a 308's Range header ("bytes=0-<last>"): none when the
// header is absent, nothing when it cannot be read.
std::optional<qint64> heldBytes(const Http::Response &response) {
    const std::optional<QByteArray> range = Http::headerOf(response, "Range");
    if (!range)
        return 0;
    static const QRegularExpression form(QStringLiteral("^bytes=0-(\\d{1,18})$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(range->trimmed()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong() + 1;
}

std::optional<qint64> versionCodeOf(const QByteArray &body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue versionCode = document.object().value(QLatin1String("versionCode"));
    if (!versionCode.isDouble())
        return std::nullopt;
    // toInteger() falls back to its default for anything but a whole number that fits in 64
    // bits; two different defaults tell that case apart from a genuine value.
    const qint64 value = versionCode.toInteger(0);
    if (value != versionCode.toInteger(1))
        return std::nullopt;
    return value;
}

// The session address comes from the server's answer; the token and the bundle go nowhere but
// to the service they were meant for.
bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

qint64 secondsOf(std::chrono::milliseconds duration) {
    return (duration.count() + 999) / 1000;
}

QString statusText(const Http::Response &response) {
    return QStringLiteral("HTTP %1").arg(response.status.value_or(0));
}

} // namespace

QCoro::Task<QUrl> PlayPublisher::startUploadSession(QString packageName, QString editId,
                                                    qint64 size) const {
    const QUrl address = bundlesUrl(packageName, editId, "uploadType=resumable");
    QNetworkRequest request = Http::makeRequest(address, sessionIdleTimeoutSeconds);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-Upload-Content-Type", "application/octet-stream");
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(size));

    // Opening a session creates nothing on Play until bytes arrive: safe to repeat.
    Backoff backoff(retry);
    for (;;) {
        Http::Response response;
        std::optional<QString> lost;
        try {
            response = co_await Http::exchange(request, "POST", {});
        } catch (const Http::TransportError &e) {
            lost = e.description();
        }
        if (lost) {
            const auto wait = backoff.nextWait();
            if (!wait)
                throw PlayPublisherError::connectionLost(*lost, secondsOf(retry.giveUpAfter));
            co_await waitBeforeRetry(*wait);
            continue;
        }
        if (isPassing(response)) {
            if (const auto wait = backoff.nextWait()) {
                co_await waitBeforeRetry(*wait);
                continue;
            }
        }
        check(response, response.body, packageName);
        const std::optional<QByteArray> location = Http::headerOf(response, "Location");
        const QUrl session =
            location ? QUrl::fromEncoded(location->trimmed(), QUrl::StrictMode) : QUrl();
        if (!session.isValid() || session.isRelative() || !sameOrigin(session, address))
            throw PlayPublisherError::unexpectedResponse(
                QStringLiteral("adresse de session d'upload invalide"));
        co_return session;
    }
}

QCoro::Task<qint64> PlayPublisher::uploadBundle(QUrl aab, QString packageName, QString editId,
                                                Http::UploadProgress onProgress,
                                                std::optional<qint64> knownVersionCode) const {
    const QString path = aab.toLocalFile();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw Http::TransportError(QStringLiteral("Fichier illisible : %1").arg(path));
    const qint64 size = info.size();
    if (size <= 0)
        throw Http::TransportError(QStringLiteral("Fichier vide : %1").arg(path));
    // Each request takes the rest of the bundle unless requests are bounded: the body streams
    // from the disk in bounded blocks, so a larger request costs no memory, and every request
    // costs a round trip of the link while it waits for its answer.
    const qint64 requestLimit =
        chunkSize > 0 ? std::max(chunkGranularity, chunkSize / chunkGranularity * chunkGranularity)
                      : size;

    const QUrl session = co_await startUploadSession(packageName, editId, size);
    const QByteArray bearer = "Bearer " + token.toUtf8();
    const QByteArray total = QByteArray::number(size);
    // One connection for the session, kept from one request to the next and closed with this
    // frame, whatever ends it.
    Http::UploadConnection connection;

    Backoff backoff(retry);
    qint64 held = 0;     // what the session holds, as last told
    qint64 mostHeld = 0; // the most it ever held: progress resets the retry bound
    bool askFirst = false;
    QString lastFailure;

    for (;;) {
        Http::Response response;
        bool failed = false;
        const bool sentBytes = !askFirst;
        try {
            // Named beforehand: the compiler mishandles braced temporaries inside co_await.
            QList<QPair<QByteArray, QByteArray>> headers{
                {QByteArrayLiteral("Authorization"), bearer}};
            std::optional<Http::FileRange> body;
            Http::UploadConnection::SentProgress sent;
            if (askFirst) {
                headers.append({QByteArrayLiteral("Content-Range"), "bytes */" + total});
            } else {
                const qint64 length = std::min(requestLimit, size - held);
                const qint64 last = held + length - 1;
                headers.append({QByteArrayLiteral("Content-Type"),
                                QByteArrayLiteral("application/octet-stream")});
                headers.append({QByteArrayLiteral("Content-Range"),
                                "bytes " + QByteArray::number(held) + '-' +
                                    QByteArray::number(last) + '/' + total});
                body = Http::FileRange{path, held, length};
                if (onProgress)
                    sent = [onProgress, from = held, size](qint64 bytes) {
                        onProgress(from + bytes, size);
                    };
            }
            response = co_await connection.send(QByteArrayLiteral("PUT"), session,
                                                std::move(headers), std::move(body),
                                                sessionIdleTimeoutSeconds, std::move(sent));
        } catch (const Http::TransportError &e) {
            failed = true;
            lastFailure = e.description();
        }

        if (!failed) {
            const int status = response.status.value_or(0);
            if (status == 200 || status == 201) {
                const std::optional<qint64> versionCode = versionCodeOf(response.body);
                if (!versionCode)
                    throw PlayPublisherError::unexpectedResponse(
                        QStringLiteral("versionCode manquant après upload"));
                if (onProgress)
                    onProgress(size, size);
                co_return *versionCode;
            }
            if (status == 308) {
                const std::optional<qint64> now = heldBytes(response);
                if (!now || *now > size)
                    throw PlayPublisherError::unexpectedResponse(
                        QStringLiteral("plage d'upload illisible"));
                // Bytes sent and none taken: waited out like a busy server, so that a session
                // that never takes anything ends within the bound instead of looping.
                const bool stuck = sentBytes && *now <= held;
                held = *now;
                askFirst = false;
                if (held > mostHeld) {
                    mostHeld = held;
                    backoff.reset();
                }
                if (onProgress)
                    onProgress(held, size);
                // A session that holds everything yet answers 308 has nothing more to take.
                if (held == size)
                    throw PlayPublisherError::unexpectedResponse(
                        QStringLiteral("upload complet sans réponse finale"));
                if (!stuck)
                    continue;
                lastFailure = statusText(response);
            } else {
                if (status == 404 || status == 410)
                    throw PlayPublisherError::uploadSessionExpired();
                if (status >= 200 && status <= 299)
                    throw PlayPublisherError::unexpectedResponse(
                        QStringLiteral("HTTP %1").arg(status));
                if (!isPassing(response))
                    check(response, response.body, packageName, knownVersionCode);
                lastFailure = statusText(response);
            }
        }

        const auto wait = backoff.nextWait();
        if (!wait)
            throw PlayPublisherError::connectionLost(lastFailure, secondsOf(retry.giveUpAfter));
        co_await waitBeforeRetry(*wait);
        askFirst = true;
    }
}
