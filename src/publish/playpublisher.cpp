#include "playpublisher.h"

#include "settings.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QTimeZone>
#include <QTimer>

namespace {

constexpr int apiIdleTimeoutSeconds = 120;

bool keptInPath(uchar c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // The path characters of RFC 3986 without "/": a piece such as a package name read from a
    // dropped file must stay one segment, whatever it holds.
    static constexpr char others[] = "-._~!$&'()*+,;=:@";
    for (const char o : others) {
        if (o != '\0' && c == uchar(o))
            return true;
    }
    return false;
}

// Percent-encodes one variable piece of an address as a single path segment. Pieces that would
// name the current or parent segment are refused: they would move the request elsewhere.
QByteArray pathSegment(const QString &piece, const QString &invalidDetail) {
    if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
        throw PlayPublisherError::unexpectedResponse(invalidDetail);
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    const QByteArray utf8 = piece.toUtf8();
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        const auto c = uchar(ch);
        if (keptInPath(c)) {
            out.append(ch);
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    return out;
}

QByteArray packageSegment(const QString &packageName) {
    return pathSegment(packageName,
                       QCoreApplication::translate("PlayPublisher", "nom de paquet invalide"));
}

QByteArray editSegment(const QString &editId) {
    return pathSegment(editId,
                       QCoreApplication::translate("PlayPublisher", "identifiant d'edit invalide"));
}

QByteArray baseOf(const QString &base) {
    return QUrl(base).toEncoded();
}

// The text is already fully encoded: parsing it strictly keeps every escape (notably %2F) as
// written, so the server receives exactly these bytes as the request target.
QUrl addressOf(const QByteArray &encoded) {
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

// A whole number held by a JSON value, as a number or as a decimal text (Play writes 64-bit
// integers as texts).
std::optional<qint64> integerOf(const QJsonValue &value) {
    if (value.isDouble()) {
        // toInteger() falls back to its default for anything but a whole number that fits in
        // 64 bits; two different defaults tell that case apart from a genuine value.
        const qint64 number = value.toInteger(0);
        if (number == value.toInteger(1))
            return number;
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().toLongLong(&ok);
        if (ok && QString::number(number) == value.toString())
            return number;
    }
    return std::nullopt;
}

QString trackSegmentDetail() {
    return QCoreApplication::translate("PlayPublisher", "canal invalide");
}

// A track's releases as Play writes them; nothing when the list does not read. Google leaves
// an empty list out.
std::optional<QList<TrackRelease>> releasesOf(const QJsonValue &list) {
    if (!list.isUndefined() && !list.isArray())
        return std::nullopt;
    QList<TrackRelease> releases;
    for (const QJsonValue &value : list.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        TrackRelease release;
        release.status = object.value(QLatin1String("status")).toString();
        for (const QJsonValue &code : object.value(QLatin1String("versionCodes")).toArray()) {
            const std::optional<qint64> versionCode = integerOf(code);
            if (!versionCode)
                return std::nullopt;
            release.versionCodes.append(*versionCode);
        }
        // A share of users is strictly between none and all: anything else is not Play's.
        const QJsonValue fraction = object.value(QLatin1String("userFraction"));
        if (!fraction.isUndefined()) {
            if (!fraction.isDouble() || !(fraction.toDouble() > 0 && fraction.toDouble() < 1))
                return std::nullopt;
            release.userFraction = fraction.toDouble();
        }
        for (const QJsonValue &note : object.value(QLatin1String("releaseNotes")).toArray()) {
            release.releaseNotes.append(
                {note.toObject().value(QLatin1String("language")).toString(),
                 note.toObject().value(QLatin1String("text")).toString()});
        }
        const QJsonValue name = object.value(QLatin1String("name"));
        if (name.isString() && !name.toString().isEmpty())
            release.name = name.toString();
        const std::optional<qint64> priority =
            integerOf(object.value(QLatin1String("inAppUpdatePriority")));
        if (priority && *priority >= 0 && *priority <= 5)
            release.inAppUpdatePriority = int(*priority);
        releases.append(release);
    }
    return releases;
}

} // namespace

QString PlayPublisher::retryingText() {
    return QCoreApplication::translate("PlayPublisher", "Nouvelle tentative…");
}

PlayPublisher::PlayPublisher(QString token)
    : token(std::move(token))
    , apiBase(Settings::playApiBase())
    , uploadBase(Settings::playUploadBase()) {}

bool PlayPublisher::isPassing(const Http::Response &response) {
    if (!response.status)
        return false;
    const int status = *response.status;
    return status == 429 || status == 408 || (status >= 500 && status <= 599);
}

std::chrono::milliseconds PlayPublisher::retryAfter(const Http::Response &response) {
    return Http::retryAfter(response);
}

void PlayPublisher::check(const Http::Response &response, const QByteArray &body,
                          const QString &packageName, std::optional<qint64> versionCode) {
    if (!response.status)
        return;
    const int status = *response.status;
    if (status >= 200 && status <= 299)
        return;
    if (const std::optional<QString> host = Http::redirectHost(response))
        throw PlayPublisherError::redirected(*host);

    throw PlayPublisherError::fromAnswer(status, body, packageName, versionCode);
}

void PlayPublisher::giveUp(const Http::Response &response, const QString &packageName) {
    const int status = response.status.value_or(0);
    const std::chrono::milliseconds asked = retryAfter(response);
    if (asked.count() > 0) {
        throw PlayPublisherError::rateLimited(asked,
                                              GoogleError::read(status, response.body).message);
    }
    throw PlayPublisherError::fromAnswer(status, response.body, packageName);
}

QCoro::Task<void> PlayPublisher::waitBeforeRetry(std::chrono::milliseconds wait) const {
    if (cancel && cancel->isCancelled())
        throw Http::Cancelled();
    if (onRetryWait)
        onRetryWait(true);
    // A cancel ends the wait at once rather than after it.
    QTimer timer;
    timer.setSingleShot(true);
    if (cancel) {
        QObject::connect(cancel.get(), &Http::CancelToken::cancelled, &timer,
                         [&timer] { timer.start(0); });
    }
    timer.start(wait);
    co_await timer;
    if (cancel && cancel->isCancelled())
        throw Http::Cancelled();
    if (onRetryWait)
        onRetryWait(false);
}

PlayPublisher PlayPublisher::forOptionalReads() const {
    PlayPublisher brief = *this;
    brief.retry.giveUpAfter = std::min(brief.retry.giveUpAfter, optionalReadRetryBound);
    return brief;
}

QCoro::Task<QByteArray> PlayPublisher::send(QUrl url, QByteArray method,
                                            std::optional<QByteArray> jsonBody, bool repeatable,
                                            QString packageName,
                                            std::optional<RetryPolicy> policy,
                                            bool answersOnly) const {
    Http::Request request = Http::makeRequest(url, apiIdleTimeoutSeconds);
    request.repeatable = repeatable && !answersOnly;
    request.cancel = cancel;
    if (requestBoundSeconds > 0) {
        request.totalTimeoutSeconds = requestBoundSeconds;
        request.idleTimeoutSeconds = std::min(request.idleTimeoutSeconds, requestBoundSeconds);
    }
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QByteArray body;
    if (jsonBody) {
        request.setRawHeader("Content-Type", "application/json");
        body = *jsonBody;
    }
    const RetryPolicy used = policy.value_or(retry);
    Backoff backoff(used);
    for (;;) {
        Http::Response response;
        std::optional<QString> lost;
        QString cause;
        try {
            response = co_await Http::data(request, method, body);
        } catch (const Http::TransportError &e) {
            if (!repeatable || answersOnly || e.isFinal())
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
        if (repeatable && isPassing(response)) {
            if (const auto wait = backoff.nextWait(retryAfter(response))) {
                co_await waitBeforeRetry(*wait);
                continue;
            }
            giveUp(response, packageName);
        }
        check(response, response.body, packageName);
        co_return response.body;
    }
}

QByteArray PlayPublisher::editAddress(const QString &packageName, const QString &editId) const {
    return baseOf(apiBase) + "/applications/" + packageSegment(packageName) + "/edits/" +
           editSegment(editId);
}

QUrl PlayPublisher::bundlesUrl(const QString &packageName, const QString &editId,
                               const QByteArray &query) const {
    return addressOf(baseOf(uploadBase) + "/applications/" + packageSegment(packageName) +
                     "/edits/" + editSegment(editId) + "/bundles?" + query);
}

QUrl PlayPublisher::sharingUrl(const QString &packageName, const QByteArray &query) const {
    return addressOf(baseOf(uploadBase) + "/applications/internalappsharing/" +
                     packageSegment(packageName) + "/artifacts/bundle?" + query);
}

QCoro::Task<QString> PlayPublisher::insertEdit(QString packageName) const {
    const QByteArray address =
        baseOf(apiBase) + "/applications/" + packageSegment(packageName) + "/edits";
    // Asked again after a busy answer: a second edit would be harmless (an edit changes nothing
    // on Play until it is committed, and one left open expires on its own). A lost connection
    // ends the step, as before.
    const QByteArray answer = co_await send(addressOf(address), "POST", std::nullopt, true,
                                            packageName, std::nullopt, true);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (document.isObject()) {
        const QJsonValue id = document.object().value(QLatin1String("id"));
        if (id.isString())
            co_return id.toString();
    }
    throw PlayPublisherError::unexpectedResponse(
        QCoreApplication::translate("PlayPublisher", "edit sans id"));
}

QCoro::Task<std::optional<QString>> PlayPublisher::fetchAppName(QString packageName,
                                                                QString editId) const {
    const QByteArray address = editAddress(packageName, editId) + "/listings";
    const RetryPolicy brief = forOptionalReads().retry;
    const QByteArray answer =
        co_await send(addressOf(address), "GET", std::nullopt, true, packageName, brief);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject())
        co_return std::nullopt;
    const QJsonValue listings = document.object().value(QLatin1String("listings"));
    if (!listings.isArray())
        co_return std::nullopt;
    const QJsonArray array = listings.toArray();
    for (const QJsonValue &listing : array) {
        if (!listing.isObject())
            co_return std::nullopt;
    }
    for (const QJsonValue &listing : array) {
        const QJsonValue title = listing.toObject().value(QLatin1String("title"));
        if (title.isString() && !title.toString().isEmpty())
            co_return title.toString();
    }
    co_return std::nullopt;
}

QCoro::Task<QString> PlayPublisher::fetchDefaultLanguage(QString packageName,
                                                         QString editId) const {
    const QByteArray address = editAddress(packageName, editId) + "/details";
    const QByteArray answer =
        co_await send(addressOf(address), "GET", std::nullopt, true, packageName);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (document.isObject()) {
        const QJsonValue language = document.object().value(QLatin1String("defaultLanguage"));
        if (language.isString() && !language.toString().isEmpty())
            co_return language.toString();
    }
    throw PlayPublisherError::unexpectedResponse(
        QCoreApplication::translate("PlayPublisher", "langue par défaut manquante"));
}

QCoro::Task<void> PlayPublisher::assignTrack(QString packageName, QString editId,
                                             qint64 versionCode, QString track,
                                             ReleaseOptions options) const {
    const QByteArray address =
        editAddress(packageName, editId) + "/tracks/" + pathSegment(track, trackSegmentDetail());

    // The caller has checked the release against Play's rules (ReleaseRules).
    const QString notes = options.releaseNotes.value_or(QString());
    QJsonObject release;
    if (options.draft) {
        release.insert(QLatin1String("status"), QStringLiteral("draft"));
    } else if (options.rolloutPercent < 100) {
        release.insert(QLatin1String("status"), QStringLiteral("inProgress"));
        release.insert(QLatin1String("userFraction"), options.rolloutPercent / 100.0);
    } else {
        release.insert(QLatin1String("status"), QStringLiteral("completed"));
    }
    release.insert(QLatin1String("versionCodes"), QJsonArray{QString::number(versionCode)});
    if (options.inAppUpdatePriority)
        release.insert(QLatin1String("inAppUpdatePriority"), *options.inAppUpdatePriority);
    QJsonArray releaseNotes;
    if (!notes.isEmpty()) {
        QString language = options.notesLanguage;
        if (language.isEmpty())
            language = co_await fetchDefaultLanguage(packageName, editId);
        releaseNotes.append(QJsonObject{{QStringLiteral("language"), language},
                                        {QStringLiteral("text"), notes}});
    }
    for (const auto &[language, text] : std::as_const(options.notesByLanguage)) {
        releaseNotes.append(QJsonObject{{QStringLiteral("language"), language},
                                        {QStringLiteral("text"), text}});
    }
    if (!releaseNotes.isEmpty())
        release.insert(QLatin1String("releaseNotes"), releaseNotes);
    if (options.name)
        release.insert(QLatin1String("name"), *options.name);
    QJsonObject body;
    body.insert(QLatin1String("track"), track);
    body.insert(QLatin1String("releases"), QJsonArray{release});
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The same body put twice leaves the track as once: safe to repeat.
    co_await send(addressOf(address), "PUT", json, true, packageName);
}

QCoro::Task<void> PlayPublisher::commit(QString packageName, QString editId,
                                        bool changesNotSentForReview) const {
    QByteArray address = editAddress(packageName, editId) + ":commit";
    if (changesNotSentForReview)
        address += "?changesNotSentForReview=true";
    try {
        co_await send(addressOf(address), "POST", std::nullopt, false, packageName);
    } catch (const Http::TransportError &e) {
        // Whether Play applied it is unknown; repeating it could publish twice or fail on an
        // edit already gone. The track tells.
        throw PlayPublisherError::commitUnconfirmed(e.description());
    }
}

QCoro::Task<QList<TrackRelease>> PlayPublisher::fetchTrack(QString packageName, QString editId,
                                                           QString track) const {
    const QByteArray address =
        editAddress(packageName, editId) + "/tracks/" + pathSegment(track, trackSegmentDetail());
    const QByteArray answer =
        co_await send(addressOf(address), "GET", std::nullopt, true, packageName);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject())
        throw PlayPublisherError::unexpectedResponse(
            QCoreApplication::translate("PlayPublisher", "canal illisible"));
    // Google leaves an empty list out.
    const std::optional<QList<TrackRelease>> releases =
        releasesOf(document.object().value(QLatin1String("releases")));
    if (!releases)
        throw PlayPublisherError::unexpectedResponse(
            QCoreApplication::translate("PlayPublisher", "canal illisible"));
    co_return *releases;
}

QCoro::Task<bool> PlayPublisher::trackHasVersionCode(QString packageName, QString track,
                                                     qint64 versionCode) const {
    auto reading = readTrackNow(packageName, track);
    const QList<TrackRelease> releases = co_await reading;
    for (const TrackRelease &release : releases) {
        if (release.versionCodes.contains(versionCode))
            co_return true;
    }
    co_return false;
}

QCoro::Task<void> PlayPublisher::deleteEdit(QString packageName, QString editId) const {
    co_await send(addressOf(editAddress(packageName, editId)), "DELETE", std::nullopt, false,
                  packageName);
}

QCoro::Task<void> PlayPublisher::discardEdit(QString packageName, QString editId) const {
    PlayPublisher uncancelled = *this;
    uncancelled.cancel.reset();
    uncancelled.onRetryWait = {};
    uncancelled.requestBoundSeconds = discardBoundSeconds;
    try {
        auto deleting = uncancelled.deleteEdit(packageName, editId);
        co_await deleting;
    } catch (const std::exception &) {
        // An edit left open expires on its own and changes nothing on Play.
    }
}

QJsonObject TrackRelease::toJson() const {
    QJsonObject object;
    if (name)
        object.insert(QLatin1String("name"), *name);
    QJsonArray codes;
    for (const qint64 code : versionCodes)
        codes.append(QString::number(code));
    object.insert(QLatin1String("versionCodes"), codes);
    object.insert(QLatin1String("status"), status);
    if (userFraction)
        object.insert(QLatin1String("userFraction"), *userFraction);
    if (!releaseNotes.isEmpty()) {
        QJsonArray notes;
        for (const auto &[language, text] : releaseNotes) {
            notes.append(QJsonObject{{QStringLiteral("language"), language},
                                     {QStringLiteral("text"), text}});
        }
        object.insert(QLatin1String("releaseNotes"), notes);
    }
    if (inAppUpdatePriority)
        object.insert(QLatin1String("inAppUpdatePriority"), *inAppUpdatePriority);
    return object;
}

QCoro::Task<QList<AppTrack>> PlayPublisher::fetchTracks(QString packageName, QString editId) const {
    const QByteArray address = editAddress(packageName, editId) + "/tracks";
    const QByteArray answer =
        co_await send(addressOf(address), "GET", std::nullopt, true, packageName);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject())
        throw PlayPublisherError::unexpectedResponse(
            QCoreApplication::translate("PlayPublisher", "canaux illisibles"));
    const QJsonValue list = document.object().value(QLatin1String("tracks"));
    if (!list.isUndefined() && !list.isArray())
        throw PlayPublisherError::unexpectedResponse(
            QCoreApplication::translate("PlayPublisher", "canaux illisibles"));
    QList<AppTrack> tracks;
    for (const QJsonValue &value : list.toArray()) {
        const QJsonValue name = value.toObject().value(QLatin1String("track"));
        if (!name.isString() || name.toString().isEmpty())
            throw PlayPublisherError::unexpectedResponse(
                QCoreApplication::translate("PlayPublisher", "canaux illisibles"));
        const std::optional<QList<TrackRelease>> releases =
            releasesOf(value.toObject().value(QLatin1String("releases")));
        if (!releases)
            throw PlayPublisherError::unexpectedResponse(
                QCoreApplication::translate("PlayPublisher", "canaux illisibles"));
        tracks.append(AppTrack{name.toString(), *releases});
    }
    co_return tracks;
}

QCoro::Task<QList<AppTrack>> PlayPublisher::listTracks(QString packageName) const {
    const QString editId = co_await insertEdit(packageName);
    std::optional<QList<AppTrack>> tracks;
    std::exception_ptr failure;
    try {
        tracks = co_await fetchTracks(packageName, editId);
    } catch (...) {
        failure = std::current_exception();
    }
    auto discarding = discardEdit(packageName, editId);
    co_await discarding;
    if (failure)
        std::rethrow_exception(failure);
    co_return *tracks;
}

QCoro::Task<QList<TrackRelease>> PlayPublisher::readTrackNow(QString packageName,
                                                             QString track) const {
    const QString editId = co_await insertEdit(packageName);
    std::optional<QList<TrackRelease>> releases;
    std::exception_ptr failure;
    try {
        releases = co_await fetchTrack(packageName, editId, track);
    } catch (...) {
        failure = std::current_exception();
    }
    auto discarding = discardEdit(packageName, editId);
    co_await discarding;
    if (failure)
        std::rethrow_exception(failure);
    co_return *releases;
}

QCoro::Task<void> PlayPublisher::updateTrack(QString packageName, QString editId, QString track,
                                             QList<TrackRelease> releases) const {
    const QByteArray address =
        editAddress(packageName, editId) + "/tracks/" + pathSegment(track, trackSegmentDetail());
    QJsonArray list;
    for (const TrackRelease &release : std::as_const(releases))
        list.append(release.toJson());
    QJsonObject body;
    body.insert(QLatin1String("track"), track);
    body.insert(QLatin1String("releases"), list);
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_await send(addressOf(address), "PUT", json, true, packageName);
}

// The listing languages: the details' default language first, then every listing's in Play's
// order. An answer that does not read is Play's fault, not an app without listings.
QCoro::Task<ListingLanguages> PlayPublisher::fetchListingLanguages(QString packageName,
                                                                   QString editId) const {
    auto asking = fetchDefaultLanguage(packageName, editId);
    ListingLanguages found;
    found.defaultLanguage = co_await asking;
    found.languages.append(found.defaultLanguage);
    const QByteArray address = editAddress(packageName, editId) + "/listings";
    const QByteArray answer =
        co_await send(addressOf(address), "GET", std::nullopt, true, packageName);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    const QString unreadable =
        QCoreApplication::translate("PlayPublisher", "fiches de l'application illisibles");
    if (!document.isObject())
        throw PlayPublisherError::unexpectedResponse(unreadable);
    // Google leaves an empty list out.
    const QJsonValue listings = document.object().value(QLatin1String("listings"));
    if (!listings.isUndefined() && !listings.isArray())
        throw PlayPublisherError::unexpectedResponse(unreadable);
    for (const QJsonValue &listing : listings.toArray()) {
        const QJsonValue language = listing.toObject().value(QLatin1String("language"));
        if (!language.isString() || language.toString().isEmpty())
            throw PlayPublisherError::unexpectedResponse(unreadable);
        if (!found.languages.contains(language.toString()))
            found.languages.append(language.toString());
    }
    co_return found;
}

QCoro::Task<ListingLanguages> PlayPublisher::readListingLanguages(QString packageName) const {
    const QString editId = co_await insertEdit(packageName);
    std::optional<ListingLanguages> languages;
    std::exception_ptr failure;
    try {
        languages = co_await fetchListingLanguages(packageName, editId);
    } catch (...) {
        failure = std::current_exception();
    }
    auto discarding = discardEdit(packageName, editId);
    co_await discarding;
    if (failure)
        std::rethrow_exception(failure);
    co_return *languages;
}

QCoro::Task<void> PlayPublisher::validateEdit(QString packageName, QString editId) const {
    const QByteArray address = editAddress(packageName, editId) + ":validate";
    co_await send(addressOf(address), "POST", std::nullopt, true, packageName);
}
