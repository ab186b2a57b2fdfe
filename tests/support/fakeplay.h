#pragma once

#include "fakeserver.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// The Android Publisher API v3 as the program uses it, played on a FakeServer: edits that open,
// list the store titles and give the app's details, take a bundle (in one request or through a
// resumable session, chunk by chunk), put releases on tracks, read tracks back, commit and are
// deleted. Apps can be drafts or need their changes sent for review by hand, as on Play; the
// resumable sessions can be cut at chosen offsets or answer 503/429 for a while. It
// checks what Google checks (bearer token, method, address, content type, body, the edit's
// state) and answers with Google's resources and error objects. Requests are routed on the raw
// request target, segment by segment, so an escaped "/" inside a piece never moves a request.
//
// Addresses served: <server>/androidpublisher/v3/... and <server>/upload/androidpublisher/v3/...
class FakePlay : public QObject {
    Q_OBJECT

public:
    // upload: the request that starts an upload (the one-request upload, or the start of a
    // resumable session); uploadChunk: each chunk of a session (not its status queries).
    enum class Step {
        insertEdit,
        listings,
        upload,
        assignTrack,
        commit,
        details,
        readTrack,
        uploadChunk,
        deleteEdit,
        listBundles,
        listTracks,
        // The start of an internal sharing upload (its chunks count as uploadChunk).
        shareBundle,
        validate
    };

    // How the app's changes reach review: sent automatically (a commit that asks otherwise is
    // refused), or only by hand from the Play Console (a commit must say so).
    enum class ReviewMode { automatic, manualOnly };

    struct Listing {
        QString language;
        QString title;
    };

    struct Edit {
        QString id;
        QString packageName;
        bool committed = false;
        bool deleted = false;
        QList<qint64> versionCodes;           // bundles uploaded into this edit
        QHash<QString, qint64> trackReleases; // track -> version code assigned in this edit
        QHash<QString, QJsonArray> tracks;    // track -> its releases, as this edit sees them
        std::optional<bool> changesNotSentForReview; // how the commit asked, once committed
    };

    struct Upload {
        QString packageName;
        QString editId;
        qint64 versionCode = 0;
        qint64 size = 0;
        QByteArray sha256; // hex
        QByteArray contentType;
        bool resumable = false;
    };

    // A bundle shared with internal app sharing: no edit, any version code, each upload its own
    // link.
    struct Share {
        QString packageName;
        qint64 size = 0;
        QByteArray sha256; // hex
        QString downloadUrl;
        bool resumable = false;
    };

    // Gives the version code of an uploaded bundle, or nothing when the bundle is unreadable
    // (answered as Google answers an invalid bundle).
    using VersionCodeFunction = std::function<std::optional<qint64>(const FakeRequest &)>;

    // Takes over the server's fallback: routes set on the server itself still win.
    explicit FakePlay(FakeServer &server, QObject *parent = nullptr);

    // Points this process's Play addresses (VANTROVE_PLAY_API_BASE, VANTROVE_PLAY_UPLOAD_BASE)
    // at this fake; a child process started afterwards inherits them.
    void becomePlayForThisProcess() const;
    // The same addresses, for a program the test starts itself.
    void addTo(QProcessEnvironment &environment) const;
    void setExpectedToken(const QString &token);
    [[nodiscard]] QString expectedToken() const;

    // An app the account may publish, with its store listings in the order Google lists them.
    void addApp(const QString &packageName, const QList<Listing> &listings = {});
    // Version codes the app already has on Play: uploading one of them again is refused. A
    // bundle uploaded into an edit whose commit Play refused (a draft app, the review choice)
    // stays in the app's bundles too, as on Play.
    void markVersionCodeUsed(const QString &packageName, qint64 versionCode);
    // The same for a bundle whose SHA-256 (hex) Play gives in its list of bundles.
    void markVersionCodeUsed(const QString &packageName, qint64 versionCode,
                             const QByteArray &sha256);

    // The app's default language on Play (default: the language of its first listing, else
    // "en-US").
    void setDefaultLanguage(const QString &packageName, const QString &language);
    // An app still in draft on Play takes only releases of status draft (refused at commit).
    void setDraftApp(const QString &packageName, bool draft = true);
    void setReviewMode(const QString &packageName, ReviewMode mode);
    // The releases a track of the app holds on Play (as if committed earlier); their version
    // codes are then the app's. A track name other than the four standard ones makes a custom
    // track of the app.
    void setPublishedTrack(const QString &packageName, const QString &track,
                           const QJsonArray &releases);
    [[nodiscard]] QJsonArray publishedTrack(const QString &packageName, const QString &track) const;
    // A track of the app's own that holds nothing yet: a closed-testing track the developer
    // made ("qa") or a form factor's track ("wear:production", "tv:beta"). A track the app does
    // not hold is refused (404) when a release is put on it or it is read.
    void addTrack(const QString &packageName, const QString &track);

    // Faults of resumable sessions. A cut: the chunk that reaches this offset of the bundle
    // keeps the bytes before it and the connection closes without an answer (once per call);
    // the next `thenDrops` requests of the session (the HTTP layer's own resends, then the
    // client's status queries) lose their connection too, as while a link is down.
    void cutUploadAt(qint64 offset, int thenDrops = 0);
    // The next `count` chunks are answered with this status (503: Google's "backend error",
    // 429: its rate limit) and keep nothing.
    void failUploadChunks(int count, int status);
    // Every chunk and every status query of every session loses its connection.
    void setUploadNeverHeals(bool never);

    void setVersionCode(qint64 versionCode);
    void setVersionCodeFunction(VersionCodeFunction function);

    // Faults: answer this instead of the step's normal answer (after the token and address
    // checks), e.g. an HTML error page or a stall; or delay the normal answer.
    void setOverride(Step step, const FakeResponse &response);
    void clearOverride(Step step);
    // Answers the next `count` requests of the step with this instead (then normally again).
    void failNext(Step step, int count, const FakeResponse &response);
    void setDelay(Step step, int milliseconds);

    [[nodiscard]] QList<Edit> edits() const;
    // Edits neither committed nor deleted: what a send or a move left open on Play.
    [[nodiscard]] int openEdits() const;
    // How many requests of the step arrived (refused or answered, faults included).
    [[nodiscard]] int requestCount(Step step) const;
    [[nodiscard]] std::optional<Edit> edit(const QString &id) const;
    [[nodiscard]] QList<Upload> uploads() const;
    [[nodiscard]] QList<Share> shares() const;
    // The SHA-256 fingerprint of the certificate Play signs an app's shared bundles with, as
    // Play gives it (upper-case hex pairs joined by colons).
    [[nodiscard]] static QString sharingCertificate(const QString &packageName);

    // An HTML error page of the given status whose body is exactly `length` bytes long.
    [[nodiscard]] static FakeResponse htmlPage(int status, int length = 1000);
    // The refusals Play gives, each answered with the body Google writes for it (its status,
    // gRPC status, reason, and for a disabled API the ErrorInfo naming the Cloud project
    // refusalProject).
    enum class Refusal {
        permissionDenied,   // 403 PERMISSION_DENIED, "The caller does not have permission"
        insufficientPermission, // 403, reason userInsufficientPermission
        apiDisabled,        // 403 PERMISSION_DENIED, accessNotConfigured + SERVICE_DISABLED
        packageNotFound,    // 404 NOT_FOUND, applicationNotFound
        editDeleted,        // 400 FAILED_PRECONDITION, editDeleted
        editConflict,       // 409 ABORTED, concurrentUpdate
        rateLimited,        // 429 RESOURCE_EXHAUSTED, rateLimitExceeded
        quotaExceeded,      // 429 RESOURCE_EXHAUSTED, ErrorInfo RATE_LIMIT_EXCEEDED
        backendError,       // 503 UNAVAILABLE, backendError
        internalError,      // 500 INTERNAL, backendError
        unauthenticated,    // 401 UNAUTHENTICATED
        invalidArgument,    // 400 INVALID_ARGUMENT, badRequest: a refusal no table knows
        htmlPage,           // 502 with an HTML page, as a front end of Google's answers
        languageWithoutListing, // 403, apkRecentChangesAddedForMissingLanguage (at the commit)
    };
    static constexpr const char *refusalProject = "projects/604983341123";
    // Google's sentence of a refusal (empty for the HTML page).
    [[nodiscard]] static QString refusalMessage(Refusal refusal);
    [[nodiscard]] static FakeResponse refusal(Refusal refusal);

    // Google's error object: {"error":{"code":…,"message":…,"status":…}}.
    [[nodiscard]] static FakeResponse googleError(int code, const QString &message,
                                                  const QString &status,
                                                  const QString &reason = {});

private:
    struct Address;
    struct Session;
    struct AppState {
        QString defaultLanguage;
        bool draft = false;
        ReviewMode review = ReviewMode::automatic;
        QHash<QString, QJsonArray> tracks; // committed
    };

    [[nodiscard]] FakeResponse handle(const FakeRequest &request);
    [[nodiscard]] FakeResponse dispatch(const FakeRequest &request, const Address &address);
    [[nodiscard]] FakeResponse insertEdit(const FakeRequest &request, const QString &packageName);
    [[nodiscard]] FakeResponse listings(const Edit &edit) const;
    [[nodiscard]] FakeResponse upload(const FakeRequest &request, Edit &edit);
    [[nodiscard]] FakeResponse assignTrack(const FakeRequest &request, Edit &edit,
                                           const QString &track);
    [[nodiscard]] FakeResponse commit(const Address &address, Edit &edit);
    // edits.validate: what the commit would refuse in the edit's releases, without committing.
    [[nodiscard]] FakeResponse validate(Edit &edit);
    // The draft app's refusal of releases that are not drafts, or nothing.
    [[nodiscard]] std::optional<FakeResponse> draftRefusal(const Edit &edit) const;
    void keepBundlesOf(const Edit &edit);
    // Play's refusal of release notes in a language the app has no listing in, if any.
    [[nodiscard]] std::optional<FakeResponse> unlistedNotes(const Edit &edit) const;
    [[nodiscard]] FakeResponse details(const Edit &edit) const;
    [[nodiscard]] FakeResponse readTrack(const Edit &edit, const QString &track) const;
    [[nodiscard]] FakeResponse listBundles(const Edit &edit) const;
    [[nodiscard]] FakeResponse listTracks(const Edit &edit) const;
    // Whether the app has this track: a standard one or one of its own.
    [[nodiscard]] bool hasTrack(const QString &packageName, const QString &track) const;
    // What Play refuses in a track's new releases, given what the app holds on Play.
    [[nodiscard]] std::optional<QString> trackProblem(const QString &packageName,
                                                      const QString &track,
                                                      const QJsonArray &releases) const;
    [[nodiscard]] FakeResponse startSession(const FakeRequest &request, Edit &edit);
    // Internal app sharing: the upload's start (one request, or a session) for the package.
    [[nodiscard]] FakeResponse shareBundle(const FakeRequest &request, const Address &address);
    // A session request (a chunk or a status query) with the faults set for chunks.
    [[nodiscard]] FakeResponse sessionPut(const FakeRequest &request, const QString &id);
    [[nodiscard]] FakeResponse acceptShared(const FakeRequest &request, const QString &packageName,
                                            bool resumable);
    [[nodiscard]] FakeResponse sessionRequest(const FakeRequest &request, const QString &id);
    // Records a whole bundle and answers as Google answers its upload.
    [[nodiscard]] FakeResponse acceptBundle(const FakeRequest &request, Edit &edit, bool resumable);
    // The edit named in the address, or the error answer when it cannot be used.
    [[nodiscard]] std::variant<Edit *, FakeResponse> usableEdit(const QString &packageName,
                                                                const QString &editId);

    QString m_expectedToken = QStringLiteral("play-access-token");
    FakeServer &m_server;
    QHash<QString, QList<Listing>> m_apps;
    QHash<QString, AppState> m_state;
    QHash<QString, std::shared_ptr<Session>> m_sessions;
    QList<QPair<qint64, int>> m_cuts; // offset, drops after it
    int m_dropsLeft = 0;
    QList<int> m_chunkFaults;
    bool m_neverHeals = false;
    quint64 m_nextSession = 0;
    QHash<QString, QList<qint64>> m_usedVersionCodes;
    QHash<QString, QHash<qint64, QByteArray>> m_bundleSha256; // package -> code -> hex
    VersionCodeFunction m_versionCode;
    QHash<int, FakeResponse> m_overrides;
    QHash<int, int> m_delays;
    QHash<int, int> m_requestCounts;
    QHash<int, QList<FakeResponse>> m_nextFaults;
    QList<Edit> m_edits;
    QList<Upload> m_uploads;
    QList<Share> m_shares;
    quint64 m_nextEdit = 0;
};
