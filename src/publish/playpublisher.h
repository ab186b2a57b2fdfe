#pragma once

#include "http.h"
#include "playpublishererror.h"
#include "retry.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// What goes on a track with the version code.
struct ReleaseOptions {
    // "What's new": at most maxReleaseNotesLength characters; empty or absent: none.
    std::optional<QString> releaseNotes;
    // The notes' language (BCP 47, e.g. "fr-FR"); empty: the app's default language on Play,
    // read from the edit's details.
    QString notesLanguage;
    // Share of users who get the release, in percent (0 excluded, 100 included). Below 100 the
    // release is a staged rollout (status inProgress with userFraction).
    double rolloutPercent = 100;
    // A draft release (status draft): the only kind an app still in draft on Play accepts.
    bool draft = false;
    // How strongly the app asks its users to update in the app (0 to 5); absent: Play's
    // default (0).
    std::optional<int> inAppUpdatePriority;
    // "What's new" in the app's other listing languages (BCP 47 tag, text), one text per
    // language, beside releaseNotes (the default language's).
    QList<QPair<QString, QString>> notesByLanguage;
    // The release's name, for the developer (at most maxReleaseNameLength characters); absent:
    // Play names it after the bundle's version name.
    std::optional<QString> name;
};

// The languages of an app's store listings as an edit sees them: the default language
// (edits.details) and every listing's (edits.listings), the default one first.
struct ListingLanguages {
    QString defaultLanguage;
    QStringList languages;
    bool operator==(const ListingLanguages &) const = default;
};

// One release of a track as Play holds it.
struct TrackRelease {
    QString status; // completed, inProgress, halted or draft
    QList<qint64> versionCodes;
    std::optional<double> userFraction;
    QList<QPair<QString, QString>> releaseNotes; // language, text
    std::optional<QString> name;
    std::optional<int> inAppUpdatePriority;

    // The release as Play's track resource writes it.
    [[nodiscard]] QJsonObject toJson() const;
    bool operator==(const TrackRelease &) const = default;
};

// A track of an app (a standard one or one the developer made) and its releases.
struct AppTrack {
    QString track;
    QList<TrackRelease> releases;
    bool operator==(const AppTrack &) const = default;
};

// One bundle the app has on Play (edits.bundles.list).
struct PlayBundle {
    qint64 versionCode = 0;
    QString sha256; // lower-case hex, as sha256sum prints it; empty when Play gave none
};

// What Play answers for a bundle shared with internal app sharing (InternalAppSharingArtifact).
struct InternalSharingArtifact {
    QString downloadUrl;            // the link that installs the bundle from the Play Store app
    QString certificateFingerprint; // SHA-256 of the certificate Play signed the APKs with
    QString sha256;                 // of the bundle, lower-case hex as sha256sum prints it
    bool operator==(const InternalSharingArtifact &) const = default;
};

// Client of Google's Android Publisher API v3 for one send: one value per access token.
class PlayPublisher {
public:
    static constexpr int maxReleaseNotesLength = 500;
    static constexpr int maxReleaseNameLength = 50;
    // No bound: the whole rest of the bundle in each request.
    static constexpr qint64 defaultChunkSize = 0;
    // What a row shows while a step waits before trying again.
    [[nodiscard]] static QString retryingText();

    explicit PlayPublisher(QString token);

    QString token;
    QString apiBase;    // Settings::playApiBase() at construction
    QString uploadBase; // Settings::playUploadBase() at construction
    // How passing failures (a dropped connection, 5xx, 429) of the steps that may safely be
    // repeated are retried: the upload's chunks, reading the title, the details and a track,
    // putting a release on a track; creating an edit after a busy answer (one more edit left
    // open changes nothing).
    // Committing is never repeated. A Retry-After longer than what is left of the bound ends
    // the step at once (PlayPublisherError::Kind::rateLimited, saying how long Google asked).
    RetryPolicy retry;
    // The most bytes per upload request, a multiple of 256 KiB; 0: the whole rest at once. The
    // body streams from the disk whatever its size, so this bounds only what one failure costs
    // and how often the upload pays a round trip for Play's answer.
    qint64 chunkSize = defaultChunkSize;
    // Called with true when a step starts waiting before trying again, with false when the
    // next attempt starts.
    std::function<void(bool waiting)> onRetryWait;
    // Cancelled, the request in flight stops at once, a wait before trying again ends, and
    // the step throws Http::Cancelled; nothing goes out after it.
    std::shared_ptr<Http::CancelToken> cancel;
    // The longest a JSON request may take in all, in seconds; 0: the client's default.
    int requestBoundSeconds = 0;
    // What deleting an abandoned edit may take: a cancel ends the operation soon after, even on
    // a link that has gone quiet.
    static constexpr int discardBoundSeconds = 10;

    [[nodiscard]] QCoro::Task<QString> insertEdit(QString packageName) const;
    // The store title. It is only shown, so a busy Play is asked again for a short while only
    // (at most optionalReadRetryBound, within `retry`).
    [[nodiscard]] QCoro::Task<std::optional<QString>> fetchAppName(QString packageName,
                                                                   QString editId) const;
    // The reads a send can do without (the title, the track behind a warning) are asked again
    // for this long at most: a busy Play never holds a send up for them.
    static constexpr std::chrono::milliseconds optionalReadRetryBound{3000};
    [[nodiscard]] PlayPublisher forOptionalReads() const;
    // The app's default language on Play (the edit's details), e.g. "en-US".
    [[nodiscard]] QCoro::Task<QString> fetchDefaultLanguage(QString packageName,
                                                            QString editId) const;
    // Uploads the bundle with Google's resumable protocol, resuming from what Play holds after a
    // passing failure (and in a new session, once, when Play forgot the session); the version
    // code comes from Play's final answer. onProgress reports what Play acknowledged plus what
    // the transport has really written since, never more; while a retry waits, what Play holds. knownVersionCode (the bundle's own, when read beforehand) is named in a
    // "version code already used" refusal.
    [[nodiscard]] QCoro::Task<qint64>
    uploadBundle(QUrl aab, QString packageName, QString editId,
                 Http::UploadProgress onProgress = {},
                 std::optional<qint64> knownVersionCode = std::nullopt) const;
    // Every bundle the app has on Play, as the edit sees them. A read: repeated like the others.
    [[nodiscard]] QCoro::Task<QList<PlayBundle>> listBundles(QString packageName,
                                                             QString editId) const;
    [[nodiscard]] QCoro::Task<void> assignTrack(QString packageName, QString editId,
                                                qint64 versionCode, QString track,
                                                ReleaseOptions options = {}) const;
    // Sent once, never repeated: when its answer is lost the error is commitUnconfirmed, and
    // trackHasVersionCode() tells what became of it.
    [[nodiscard]] QCoro::Task<void> commit(QString packageName, QString editId,
                                           bool changesNotSentForReview = false) const;
    // The releases of a track as the edit sees them.
    [[nodiscard]] QCoro::Task<QList<TrackRelease>> fetchTrack(QString packageName, QString editId,
                                                              QString track) const;
    // Whether the track on Play holds the version code now: reads it in an edit of its own,
    // which it deletes again.
    [[nodiscard]] QCoro::Task<bool> trackHasVersionCode(QString packageName, QString track,
                                                        qint64 versionCode) const;
    [[nodiscard]] QCoro::Task<void> deleteEdit(QString packageName, QString editId) const;
    // Deletes an edit that will not be committed, also after a cancel (the delete itself is
    // not cancelled); a failure is dropped: an edit left open expires on its own and changes
    // nothing on Play.
    [[nodiscard]] QCoro::Task<void> discardEdit(QString packageName, QString editId) const;

    // Every track of the app (edits.tracks.list) as the edit sees them.
    [[nodiscard]] QCoro::Task<QList<AppTrack>> fetchTracks(QString packageName,
                                                           QString editId) const;
    // Every track of the app on Play now, read in an edit of its own that is deleted again.
    [[nodiscard]] QCoro::Task<QList<AppTrack>> listTracks(QString packageName) const;
    // One track on Play now, read in an edit of its own that is deleted again.
    [[nodiscard]] QCoro::Task<QList<TrackRelease>> readTrackNow(QString packageName,
                                                                QString track) const;
    // Puts these releases on the track, in place of what it held in the edit. The same body
    // put twice leaves the track as once: repeated after a passing failure.
    [[nodiscard]] QCoro::Task<void> updateTrack(QString packageName, QString editId, QString track,
                                                QList<TrackRelease> releases) const;

    // Internal app sharing (internalappsharingartifacts.uploadbundle): the bundle goes to Play
    // outside any edit and any track, with the same resumable upload as uploadBundle (progress,
    // cancel, resumed after a passing failure), and Play answers the link that installs it.
    // Play takes any version code and a debuggable bundle there; nothing is published.
    [[nodiscard]] QCoro::Task<InternalSharingArtifact>
    shareBundle(QUrl aab, QString packageName, Http::UploadProgress onProgress = {}) const;
    // The app's listing languages, the default first (edits.details, then edits.listings in
    // Play's order). Reads: repeated after a passing failure.
    [[nodiscard]] QCoro::Task<ListingLanguages> fetchListingLanguages(QString packageName,
                                                                      QString editId) const;
    // The same, read in an edit of its own that is deleted again.
    [[nodiscard]] QCoro::Task<ListingLanguages> readListingLanguages(QString packageName) const;
    // Play's own checks of the edit as it would be committed (edits.validate), without
    // committing it: a refusal is thrown as the commit's would be. Changes nothing on Play, so
    // it is asked again after a passing failure.
    [[nodiscard]] QCoro::Task<void> validateEdit(QString packageName, QString editId) const;

private:
    // One authorised JSON request; the answer's body once check() accepted its status. With
    // repeatable set, passing failures are retried under `retry`.
    // With answersOnly, only Play's passing answers (5xx, 429) are retried, not a lost or
    // stalled connection, whose end is the step's.
    [[nodiscard]] QCoro::Task<QByteArray> send(QUrl url, QByteArray method,
                                               std::optional<QByteArray> jsonBody, bool repeatable,
                                               QString packageName,
                                               std::optional<RetryPolicy> policy = {},
                                               bool answersOnly = false) const;
    [[nodiscard]] QCoro::Task<void> waitBeforeRetry(std::chrono::milliseconds wait) const;
    [[nodiscard]] QCoro::Task<QUrl> startUploadSession(QUrl address, QString packageName,
                                                       qint64 size) const;
    // The one resumable upload of a bundle to the session `start` opens (see uploadBundle);
    // Play's final answer, the resource it made, once its status is 200 or 201.
    [[nodiscard]] QCoro::Task<QByteArray>
    uploadResumable(QUrl start, QUrl aab, QString packageName, Http::UploadProgress onProgress,
                    std::optional<qint64> knownVersionCode) const;
    [[nodiscard]] QUrl sharingUrl(const QString &packageName, const QByteArray &query) const;
    [[nodiscard]] QUrl bundlesUrl(const QString &packageName, const QString &editId,
                                  const QByteArray &query) const;
    [[nodiscard]] QByteArray editAddress(const QString &packageName, const QString &editId) const;

public:
    // Throws PlayPublisherError for a status outside 200–299, recognising Play's refusals.
    static void check(const Http::Response &response, const QByteArray &body,
                      const QString &packageName = {},
                      std::optional<qint64> versionCode = std::nullopt);
    // Ends a step whose passing failures outlasted the retry bound with what the last answer
    // says: the wait Google asked for when it gave one (Retry-After), else its refusal read as
    // any other (a server error, a quota).
    [[noreturn]] static void giveUp(const Http::Response &response, const QString &packageName);
    // A dropped connection, a 5xx or a 429: worth trying again.
    [[nodiscard]] static bool isPassing(const Http::Response &response);
    // How long the answer asks to wait before the next request (Retry-After, in seconds or as
    // an HTTP date); zero when it does not say.
    [[nodiscard]] static std::chrono::milliseconds retryAfter(const Http::Response &response);
};
