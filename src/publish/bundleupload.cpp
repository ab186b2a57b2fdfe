// The bundle upload (into an edit, or to internal app sharing), with Google's resumable protocol: a session is opened with the size and
// type of the body, the body goes in requests each naming its byte range (by default one
// request for the whole rest), and after a passing failure the session is asked how much it
// holds and the upload continues from there. The transport is the program's one HTTP client:
// its connection to the upload host is kept from one request to the next.

#include "playpublisher.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int sessionIdleTimeoutSeconds = 120;
// Play takes chunks in multiples of this size (all but the last).
constexpr qint64 chunkGranularity = 256 * 1024;

// Bodies of status queries and session starts are small, and the answer comes at once.
constexpr int controlTotalTimeoutSeconds = 300;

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

QString statusText(const Http::Response &response) {
    return QCoreApplication::translate("BundleUpload", "HTTP %1").arg(response.status.value_or(0));
}

// The upload between two requests: the next request either sends the bundle from what the
// session holds, or first asks the session what it holds (after a failure, which may have left
// any part of the last request with Play).
enum class Step {
    sendFromHeld,
    askWhatIsHeld,
};

// What one request came back with, once read.
struct Verdict {
    enum class Kind {
        finished,  // Play holds the whole bundle and named its version code
        sendMore,  // the session holds part of it and takes more at once
        startOver, // Play forgot the session
        retry,     // a passing failure, or a session taking nothing: wait, then ask
    };
    Kind kind = Kind::retry;
    QByteArray finalAnswer;                 // finished: Play's resource for the upload
    QString failure;                        // retry: told if the retries run out
    QString cause;                          // retry: the transport's cause, if it was one
    std::chrono::milliseconds retryAfter{}; // retry: what the server asked for
    std::optional<Http::Response> answer;   // retry: the passing answer, read if retries run out
};

// What the session holds and what the upload sent, across requests and sessions.
struct Ledger {
    qint64 size = 0;
    qint64 held = 0;      // what the session holds, as last told
    qint64 mostHeld = 0;  // the most it ever held in this session: progress resets the bound
    qint64 sentInAll = 0; // body bytes the transport really wrote, in all requests

    // The session now holds this much; whether it is more than it ever held.
    bool holds(qint64 bytes) {
        held = bytes;
        if (bytes <= mostHeld)
            return false;
        mostHeld = bytes;
        return true;
    }
    void startOver() {
        held = 0;
        mostHeld = 0;
    }
};

// One request of the upload: its answer, or the text of a passing transport failure (a final
// one is thrown).
struct Exchange {
    std::optional<Http::Response> response;
    QString failure;
    QString cause; // a transport failure's cause, for the text after the bound
};

Http::Request sessionRequest(const QUrl &session, const QByteArray &bearer,
                             std::shared_ptr<Http::CancelToken> cancel) {
    Http::Request request = Http::makeRequest(session, sessionIdleTimeoutSeconds);
    request.cancel = std::move(cancel);
    request.setRawHeader("Authorization", bearer);
    return request;
}

// Asks the session how much of the body it holds ("Content-Range: bytes */<size>").
QCoro::Task<Exchange> askWhatIsHeld(QUrl session, QByteArray bearer, qint64 size,
                                    std::shared_ptr<Http::CancelToken> cancel) {
    Http::Request request = sessionRequest(session, bearer, std::move(cancel));
    request.totalTimeoutSeconds = controlTotalTimeoutSeconds;
    request.setRawHeader("Content-Range", "bytes */" + QByteArray::number(size));
    Exchange exchange;
    try {
        const QByteArray noBody;
        exchange.response = co_await Http::data(request, "PUT", noBody);
    } catch (const Http::TransportError &e) {
        if (e.isFinal())
            throw;
        exchange.failure = e.fullText();
        exchange.cause = e.cause();
    }
    co_return exchange;
}

// Sends this range of the bundle's file; onSent hears of the bytes really written.
QCoro::Task<Exchange> sendRange(QUrl session, QByteArray bearer, Http::FileRange body, qint64 size,
                                Http::SentProgress onSent,
                                std::shared_ptr<Http::CancelToken> cancel) {
    Http::Request request = sessionRequest(session, bearer, std::move(cancel));
    // The bundle's whole time is unbounded (a slow link may need hours); the idle and
    // low-speed bounds still end a dead one.
    request.totalTimeoutSeconds = 0;
    request.setRawHeader("Content-Type", "application/octet-stream");
    request.setRawHeader("Content-Range", "bytes " + QByteArray::number(body.offset) + '-' +
                                              QByteArray::number(body.offset + body.length - 1) +
                                              '/' + QByteArray::number(size));
    Exchange exchange;
    try {
        const QByteArray put = "PUT";
        exchange.response = co_await Http::upload(request, put, body, std::move(onSent));
    } catch (const Http::TransportError &e) {
        if (e.isFinal())
            throw;
        exchange.failure = e.fullText();
        exchange.cause = e.cause();
    }
    co_return exchange;
}

} // namespace

QCoro::Task<QUrl> PlayPublisher::startUploadSession(QUrl address, QString packageName,
                                                    qint64 size) const {
    Http::Request request = Http::makeRequest(address, sessionIdleTimeoutSeconds);
    request.totalTimeoutSeconds = controlTotalTimeoutSeconds;
    request.cancel = cancel;
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-Upload-Content-Type", "application/octet-stream");
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(size));

    // Opening a session creates nothing on Play until bytes arrive: safe to repeat.
    Backoff backoff(retry);
    for (;;) {
        Http::Response response;
        std::optional<QString> lost;
        QString cause;
        try {
            const QByteArray noBody;
            response = co_await Http::data(request, "POST", noBody);
        } catch (const Http::TransportError &e) {
            if (e.isFinal())
                throw;
            lost = e.fullText();
            cause = e.cause();
        }
        if (lost) {
            const auto wait = backoff.nextWait();
            if (!wait)
                throw PlayPublisherError::connectionLost(*lost, backoff.elapsedSeconds(), cause);
            co_await waitBeforeRetry(*wait);
            continue;
        }
        if (isPassing(response)) {
            if (const auto wait = backoff.nextWait(retryAfter(response))) {
                co_await waitBeforeRetry(*wait);
                continue;
            }
            giveUp(response, packageName);
        }
        check(response, response.body, packageName);
        const std::optional<QByteArray> location = Http::headerOf(response, "Location");
        const QUrl session =
            location ? QUrl::fromEncoded(location->trimmed(), QUrl::StrictMode) : QUrl();
        if (!session.isValid() || session.isRelative() || !sameOrigin(session, address))
            throw PlayPublisherError::unexpectedResponse(QCoreApplication::translate(
                "BundleUpload", "adresse de session d'upload invalide"));
        co_return session;
    }
}

QCoro::Task<qint64> PlayPublisher::uploadBundle(QUrl aab, QString packageName, QString editId,
                                                Http::UploadProgress onProgress,
                                                std::optional<qint64> knownVersionCode) const {
    const QUrl start = bundlesUrl(packageName, editId, "uploadType=resumable");
    auto uploading = uploadResumable(start, aab, packageName, std::move(onProgress),
                                     knownVersionCode);
    const QByteArray answer = co_await uploading;
    const std::optional<qint64> versionCode = versionCodeOf(answer);
    if (!versionCode)
        throw PlayPublisherError::unexpectedResponse(
            QCoreApplication::translate("BundleUpload", "versionCode manquant après upload"));
    co_return *versionCode;
}

QCoro::Task<QByteArray> PlayPublisher::uploadResumable(QUrl start, QUrl aab, QString packageName,
                                                       Http::UploadProgress onProgress,
                                                       std::optional<qint64> knownVersionCode) const {
    const QString path = aab.toLocalFile();
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        throw Http::TransportError(
            QCoreApplication::translate("BundleUpload", "Fichier illisible : %1").arg(path),
            Http::TransportError::Kind::file);
    const qint64 size = info.size();
    if (size <= 0)
        throw Http::TransportError(
            QCoreApplication::translate("BundleUpload", "Fichier vide : %1").arg(path),
            Http::TransportError::Kind::file);
    // Each request takes the rest of the bundle unless requests are bounded: the body streams
    // from the disk in bounded blocks, so a larger request costs no memory, and every request
    // costs a round trip of the link while it waits for its answer.
    const qint64 requestLimit =
        chunkSize > 0 ? std::max(chunkGranularity, chunkSize / chunkGranularity * chunkGranularity)
                      : size;
    // Bytes that Play did not keep are sent again, but the bundle goes out at most twice in
    // all (plus the one chunk that was on the wire): past that, Play keeps refusing the bytes
    // and sending them once more would not help.
    const qint64 sendBudget = 2 * size + std::min(requestLimit, chunkGranularity);
    const QByteArray bearer = "Bearer " + token.toUtf8();
    const auto report = [&onProgress, size](qint64 bytes) {
        if (onProgress)
            onProgress(std::min(bytes, size), size);
    };

    QUrl session = co_await startUploadSession(start, packageName, size);
    bool renewed = false; // a new session replaced one that Play forgot
    Ledger ledger{size};
    Backoff backoff(retry);
    Step step = Step::sendFromHeld;

    // What an answer means for the upload; throws for an answer that ends it.
    const auto judge = [&](const Exchange &exchange, Step asked) {
        Verdict verdict;
        if (!exchange.response) {
            verdict.failure = exchange.failure;
            verdict.cause = exchange.cause;
            return verdict;
        }
        const Http::Response &response = *exchange.response;
        const int status = response.status.value_or(0);
        if (status == 200 || status == 201) {
            verdict.kind = Verdict::Kind::finished;
            verdict.finalAnswer = response.body;
            return verdict;
        }
        if (status == 308) {
            const std::optional<qint64> now = heldBytes(response);
            if (!now || *now > size)
                throw PlayPublisherError::unexpectedResponse(
                    QCoreApplication::translate("BundleUpload", "plage d'upload illisible"));
            const bool grew = ledger.holds(*now);
            if (grew)
                backoff.reset();
            report(ledger.held);
            // A session that holds everything yet answers 308 has nothing more to take.
            if (ledger.held == size)
                throw PlayPublisherError::unexpectedResponse(QCoreApplication::translate(
                    "BundleUpload", "upload complet sans réponse finale"));
            // Bytes sent and nothing more held than ever before: waited out like a busy
            // server, so that a session that never takes anything ends within the bound
            // instead of looping.
            if (asked == Step::sendFromHeld && !grew) {
                verdict.failure = statusText(response);
                return verdict;
            }
            verdict.kind = Verdict::Kind::sendMore;
            return verdict;
        }
        if (status == 404 || status == 410) {
            verdict.kind = Verdict::Kind::startOver;
            return verdict;
        }
        if (status >= 200 && status <= 299)
            throw PlayPublisherError::unexpectedResponse(
                QCoreApplication::translate("BundleUpload", "HTTP %1").arg(status));
        if (!isPassing(response))
            check(response, response.body, packageName, knownVersionCode);
        verdict.failure = statusText(response);
        verdict.retryAfter = retryAfter(response);
        verdict.answer = response;
        return verdict;
    };

    for (;;) {
        Exchange exchange;
        if (step == Step::sendFromHeld) {
            const qint64 from = ledger.held;
            const qint64 length = std::min(requestLimit, size - from);
            if (ledger.sentInAll + length > sendBudget)
                throw PlayPublisherError::api(QCoreApplication::translate(
                    "BundleUpload", "Google Play refuse les octets de l'AAB : il a déjà été "
                                    "envoyé deux fois sans être gardé. Renvoie plus tard."));
            // Counted as the transport reports it, also for a request that fails.
            const qint64 before = ledger.sentInAll;
            Http::SentProgress sent = [&ledger, report, before, from](qint64 bytes) {
                ledger.sentInAll = before + bytes;
                report(from + bytes);
            };
            const Http::FileRange body{path, from, length};
            QCoro::Task<Exchange> request = sendRange(session, bearer, body, size, std::move(sent), cancel);
            exchange = co_await std::move(request);
        } else {
            QCoro::Task<Exchange> request = askWhatIsHeld(session, bearer, size, cancel);
            exchange = co_await std::move(request);
        }

        const Verdict verdict = judge(exchange, step);
        switch (verdict.kind) {
        case Verdict::Kind::finished:
            report(size);
            co_return verdict.finalAnswer;
        case Verdict::Kind::sendMore:
            step = Step::sendFromHeld;
            continue;
        case Verdict::Kind::startOver: {
            // Play forgot the session: a new one starts over from the first byte, once.
            if (renewed)
                throw PlayPublisherError::uploadSessionExpired();
            renewed = true;
            QCoro::Task<QUrl> starting = startUploadSession(start, packageName, size);
            session = co_await std::move(starting);
            ledger.startOver();
            report(0);
            step = Step::sendFromHeld;
            continue;
        }
        case Verdict::Kind::retry:
            break;
        }

        // While it waits, the row shows what Play holds, as last told.
        report(ledger.held);
        const auto wait = backoff.nextWait(verdict.retryAfter);
        if (!wait && verdict.answer)
            giveUp(*verdict.answer, packageName);
        if (!wait)
            throw PlayPublisherError::connectionLost(verdict.failure, backoff.elapsedSeconds(),
                                                     verdict.cause);
        QCoro::Task<void> waiting = waitBeforeRetry(*wait);
        co_await std::move(waiting);
        step = Step::askWhatIsHeld;
    }
}
