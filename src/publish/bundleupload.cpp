// The bundle upload, with Google's resumable protocol: a session is opened with the size and
// type of the body, the body goes in chunks each naming its byte range, and after a passing
// failure the session is asked how much it holds and the upload continues from there.

#include "chunkreader.h"
#include "playpublisher.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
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
    const qint64 chunk =
        std::max(chunkGranularity, chunkSize / chunkGranularity * chunkGranularity);

    const QUrl session = co_await startUploadSession(packageName, editId, size);
    const QByteArray bearer = "Bearer " + token.toUtf8();
    const QByteArray total = QByteArray::number(size);

    Backoff backoff(retry);
    qint64 held = 0;     // what the session holds, as last told
    qint64 mostHeld = 0; // the most it ever held: progress resets the retry bound
    bool askFirst = false;
    QString lastFailure;
    // The next chunk is read while the current one is on the wire.
    std::optional<QFuture<Chunk>> ahead;
    qint64 aheadOffset = -1;
    qint64 aheadLength = -1;
    // The network layer ends a request sent off-thread after 30 s whatever happens, so chunks
    // are sized to take a few seconds on the link as it goes: they start at 1 MiB, double while
    // they go fast and halve when one was slow or lost.
    qint64 current = std::min(chunk, qint64(4) * chunkGranularity);
    QElapsedTimer sending;

    for (;;) {
        Http::Response response;
        bool failed = false;
        try {
            if (askFirst) {
                QNetworkRequest query = Http::makeRequest(session, sessionIdleTimeoutSeconds);
                query.setRawHeader("Authorization", bearer);
                query.setRawHeader("Content-Range", "bytes */" + total);
                response = co_await Http::exchange(query, "PUT", {});
            } else {
                const qint64 length = std::min(current, size - held);
                if (!ahead || aheadOffset != held || aheadLength != length) {
                    ahead = readChunk(path, held, length);
                    aheadOffset = held;
                    aheadLength = length;
                }
                Chunk piece = co_await *ahead;
                ahead.reset();
                if (!piece.error.isEmpty())
                    throw Error(
                        QStringLiteral("Lecture de %1 impossible (%2)").arg(path, piece.error));
                const qint64 following = held + length;
                if (following < size) {
                    aheadOffset = following;
                    aheadLength = std::min(current, size - following);
                    ahead = readChunk(path, aheadOffset, aheadLength);
                }

                QNetworkRequest put = Http::makeRequest(session, sessionIdleTimeoutSeconds);
                put.setRawHeader("Authorization", bearer);
                put.setRawHeader("Content-Type", "application/octet-stream");
                put.setRawHeader("Content-Range", "bytes " + QByteArray::number(held) + '-' +
                                                      QByteArray::number(following - 1) + '/' +
                                                      total);
                // Sent from a thread of its own so that the body goes out in one piece (Qt
                // hands a body over between threads 16 KiB at a time otherwise): the progress
                // moves by whole chunks.
                sending.start();
                response = co_await Http::exchangeOffThread(put, "PUT", std::move(piece.bytes));
                const qint64 took = sending.elapsed();
                if (took < 4000)
                    current = std::min(chunk, current * 2);
                else if (took > 12000)
                    current = std::max(chunkGranularity, current / 2);
            }
        } catch (const Http::TransportError &e) {
            failed = true;
            lastFailure = e.description();
            if (!askFirst)
                current = std::max(chunkGranularity, current / 2);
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
                continue;
            }
            if (status == 404 || status == 410)
                throw PlayPublisherError::uploadSessionExpired();
            if (status >= 200 && status <= 299)
                throw PlayPublisherError::unexpectedResponse(QStringLiteral("HTTP %1").arg(status));
            if (!isPassing(response))
                check(response, response.body, packageName, knownVersionCode);
            lastFailure = statusText(response);
        }

        const auto wait = backoff.nextWait();
        if (!wait)
            throw PlayPublisherError::connectionLost(lastFailure, secondsOf(retry.giveUpAfter));
        co_await waitBeforeRetry(*wait);
        askFirst = true;
    }
}
