#include "fakeplay.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

const QByteArray apiPrefix = "/androidpublisher/v3/applications/";
const QByteArray uploadPrefix = "/upload/androidpublisher/v3/applications/";
const QStringList knownTracks{QStringLiteral("internal"), QStringLiteral("alpha"),
                              QStringLiteral("beta"), QStringLiteral("production")};

QString decoded(const QByteArray &segment) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
}

// Google's answer to an address it does not serve: an HTML page, not its JSON error object.
FakeResponse notFoundPage() {
    return FakeResponse::text(404, "text/html; charset=UTF-8",
                              "<!DOCTYPE html><html lang=en><meta charset=utf-8>"
                              "<title>Error 404 (Not Found)!!1</title>"
                              "<p><b>404.</b> <ins>That\xe2\x80\x99s an error.</ins>"
                              "<p>The requested URL was not found on this server.</html>");
}

FakeResponse invalidArgument(const QString &message) {
    return FakePlay::googleError(400, message, QStringLiteral("INVALID_ARGUMENT"));
}

QJsonObject editResource(const QString &id) {
    const qint64 expiry = QDateTime::currentSecsSinceEpoch() + 7 * 24 * 3600;
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("expiryTimeSeconds"), QString::number(expiry)}};
}

bool isDecimal(const QString &text) {
    if (text.isEmpty())
        return false;
    bool ok = false;
    text.toLongLong(&ok);
    return ok && text == QString::number(text.toLongLong());
}

} // namespace

struct FakePlay::Address {
    bool upload = false;
    QList<QByteArray> raw; // the raw segments after ".../applications/"
    QUrlQuery query;
};

// A resumable upload session: what it holds so far, as Google keeps it between requests.
struct FakePlay::Session {
    QString packageName;
    QString editId;
    bool sharing = false; // internal app sharing: no edit
    qint64 size = 0;
    QByteArray contentType;
    qint64 held = 0;
    QByteArray kept; // the bytes held, up to the server's body limit
    std::shared_ptr<QCryptographicHash> sha256 =
        std::make_shared<QCryptographicHash>(QCryptographicHash::Sha256);
    std::optional<FakeResponse> finalAnswer;
};

FakePlay::FakePlay(FakeServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server) {
    setVersionCode(42);
    server.setFallback([this](const FakeRequest &request) { return handle(request); });
}

void FakePlay::addTo(QProcessEnvironment &environment) const {
    environment.insert(QStringLiteral("VANTROVE_PLAY_API_BASE"),
                       m_server.url(QStringLiteral("/androidpublisher/v3")).toString());
    environment.insert(QStringLiteral("VANTROVE_PLAY_UPLOAD_BASE"),
                       m_server.url(QStringLiteral("/upload/androidpublisher/v3")).toString());
}

void FakePlay::becomePlayForThisProcess() const {
    qputenv("VANTROVE_PLAY_API_BASE",
            m_server.url(QStringLiteral("/androidpublisher/v3")).toEncoded());
    qputenv("VANTROVE_PLAY_UPLOAD_BASE",
            m_server.url(QStringLiteral("/upload/androidpublisher/v3")).toEncoded());
}

void FakePlay::setExpectedToken(const QString &token) {
    m_expectedToken = token;
}

QString FakePlay::expectedToken() const {
    return m_expectedToken;
}

void FakePlay::addApp(const QString &packageName, const QList<Listing> &listings) {
    m_apps.insert(packageName, listings);
    AppState &state = m_state[packageName];
    if (state.defaultLanguage.isEmpty())
        state.defaultLanguage =
            listings.isEmpty() ? QStringLiteral("en-US") : listings.first().language;
}

void FakePlay::setDefaultLanguage(const QString &packageName, const QString &language) {
    m_state[packageName].defaultLanguage = language;
}

void FakePlay::setDraftApp(const QString &packageName, bool draft) {
    m_state[packageName].draft = draft;
}

void FakePlay::setReviewMode(const QString &packageName, ReviewMode mode) {
    m_state[packageName].review = mode;
}

void FakePlay::setPublishedTrack(const QString &packageName, const QString &track,
                                 const QJsonArray &releases) {
    m_state[packageName].tracks.insert(track, releases);
    for (const QJsonValue &release : releases) {
        for (const QJsonValue &code :
             release.toObject().value(QStringLiteral("versionCodes")).toArray()) {
            const qint64 versionCode = code.toString().toLongLong();
            if (!m_usedVersionCodes.value(packageName).contains(versionCode))
                m_usedVersionCodes[packageName].append(versionCode);
        }
    }
}

void FakePlay::addTrack(const QString &packageName, const QString &track) {
    if (!m_state[packageName].tracks.contains(track))
        m_state[packageName].tracks.insert(track, QJsonArray());
}

QJsonArray FakePlay::publishedTrack(const QString &packageName, const QString &track) const {
    return m_state.value(packageName).tracks.value(track);
}

void FakePlay::cutUploadAt(qint64 offset, int thenDrops) {
    m_cuts.append({offset, thenDrops});
    std::sort(m_cuts.begin(), m_cuts.end());
}

void FakePlay::failUploadChunks(int count, int status) {
    for (int i = 0; i < count; ++i)
        m_chunkFaults.append(status);
}

void FakePlay::setUploadNeverHeals(bool never) {
    m_neverHeals = never;
}

void FakePlay::markVersionCodeUsed(const QString &packageName, qint64 versionCode) {
    m_usedVersionCodes[packageName].append(versionCode);
}

void FakePlay::markVersionCodeUsed(const QString &packageName, qint64 versionCode,
                                   const QByteArray &sha256) {
    markVersionCodeUsed(packageName, versionCode);
    m_bundleSha256[packageName].insert(versionCode, sha256.toLower());
}

void FakePlay::setVersionCode(qint64 versionCode) {
    m_versionCode = [versionCode](const FakeRequest &) { return versionCode; };
}

void FakePlay::setVersionCodeFunction(VersionCodeFunction function) {
    m_versionCode = std::move(function);
}

void FakePlay::setOverride(Step step, const FakeResponse &response) {
    m_overrides.insert(int(step), response);
}

void FakePlay::clearOverride(Step step) {
    m_overrides.remove(int(step));
}

void FakePlay::failNext(Step step, int count, const FakeResponse &response) {
    for (int i = 0; i < count; ++i)
        m_nextFaults[int(step)].append(response);
}

void FakePlay::setDelay(Step step, int milliseconds) {
    m_delays.insert(int(step), milliseconds);
}

QList<FakePlay::Edit> FakePlay::edits() const {
    return m_edits;
}

std::optional<FakePlay::Edit> FakePlay::edit(const QString &id) const {
    for (const Edit &edit : m_edits) {
        if (edit.id == id)
            return edit;
    }
    return std::nullopt;
}

int FakePlay::openEdits() const {
    int open = 0;
    for (const Edit &edit : m_edits) {
        if (!edit.committed && !edit.deleted)
            ++open;
    }
    return open;
}

int FakePlay::requestCount(Step step) const {
    return m_requestCounts.value(int(step));
}

QList<FakePlay::Upload> FakePlay::uploads() const {
    return m_uploads;
}

FakeResponse FakePlay::htmlPage(int status, int length) {
    QByteArray page = "<!DOCTYPE html><html><head><title>Error " + QByteArray::number(status) +
                      "</title></head><body><p>Server Error</p>";
    const QByteArray tail = "</body></html>";
    while (page.size() + tail.size() < length)
        page += "<p>We're sorry, but something went wrong.</p>";
    page.truncate(qMax<qsizetype>(0, length - tail.size()));
    page += tail;
    page.truncate(length);
    return FakeResponse::text(status, "text/html; charset=UTF-8", page);
}

FakeResponse FakePlay::googleError(int code, const QString &message, const QString &status,
                                   const QString &reason) {
    QJsonObject error{{QStringLiteral("code"), code},
                      {QStringLiteral("message"), message},
                      {QStringLiteral("status"), status}};
    if (!reason.isEmpty()) {
        error.insert(QStringLiteral("errors"),
                     QJsonArray{QJsonObject{{QStringLiteral("domain"), QStringLiteral("global")},
                                            {QStringLiteral("message"), message},
                                            {QStringLiteral("reason"), reason}}});
    }
    return FakeResponse::json(code, QJsonObject{{QStringLiteral("error"), error}});
}

QString FakePlay::refusalMessage(Refusal refusal) {
    switch (refusal) {
    case Refusal::permissionDenied:
        return QStringLiteral("The caller does not have permission");
    case Refusal::insufficientPermission:
        return QStringLiteral("The current user has insufficient permissions to perform the "
                              "requested operation.");
    case Refusal::apiDisabled:
        return QStringLiteral("Google Play Android Developer API has not been used in project "
                              "604983341123 before or it is disabled. Enable it by visiting "
                              "https://console.developers.google.com/apis/api/"
                              "androidpublisher.googleapis.com/overview?project=604983341123 "
                              "then retry.");
    case Refusal::packageNotFound:
        return QStringLiteral("Package not found: com.example.missing.");
    case Refusal::editDeleted:
        return QStringLiteral("This Edit has been deleted.");
    case Refusal::editConflict:
        return QStringLiteral("The edit was changed concurrently by another request.");
    case Refusal::rateLimited:
        return QStringLiteral("Rate limit exceeded.");
    case Refusal::quotaExceeded:
        return QStringLiteral("Quota exceeded for quota metric 'Queries' and limit 'Queries per "
                              "day' of service 'androidpublisher.googleapis.com'.");
    case Refusal::backendError:
        return QStringLiteral("Backend Error");
    case Refusal::internalError:
        return QStringLiteral("Internal error encountered.");
    case Refusal::unauthenticated:
        return QStringLiteral("Request had invalid authentication credentials.");
    case Refusal::invalidArgument:
        return QStringLiteral("Invalid value at 'track.releases[0].user_fraction' (TYPE_DOUBLE).");
    case Refusal::htmlPage:
        return {};
    case Refusal::languageWithoutListing:
        return QStringLiteral("Tried to set recent changes text for APK version 42 for language "
                              "de-DE. Language is not associated with the app.");
    }
    return {};
}

FakeResponse FakePlay::refusal(Refusal refusal) {
    struct Form {
        int code;
        const char *status;
        const char *reason;
        const char *info; // an ErrorInfo's reason, or nothing
    };
    const auto form = [refusal]() -> Form {
        switch (refusal) {
        case Refusal::permissionDenied:
            return {403, "PERMISSION_DENIED", "forbidden", nullptr};
        case Refusal::insufficientPermission:
            return {403, "PERMISSION_DENIED", "userInsufficientPermission", nullptr};
        case Refusal::apiDisabled:
            return {403, "PERMISSION_DENIED", "accessNotConfigured", "SERVICE_DISABLED"};
        case Refusal::packageNotFound:
            return {404, "NOT_FOUND", "applicationNotFound", nullptr};
        case Refusal::editDeleted:
            return {400, "FAILED_PRECONDITION", "editDeleted", nullptr};
        case Refusal::editConflict:
            return {409, "ABORTED", "concurrentUpdate", nullptr};
        case Refusal::rateLimited:
            return {429, "RESOURCE_EXHAUSTED", "rateLimitExceeded", nullptr};
        case Refusal::quotaExceeded:
            return {429, "RESOURCE_EXHAUSTED", "rateLimitExceeded", "RATE_LIMIT_EXCEEDED"};
        case Refusal::backendError:
            return {503, "UNAVAILABLE", "backendError", nullptr};
        case Refusal::internalError:
            return {500, "INTERNAL", "backendError", nullptr};
        case Refusal::unauthenticated:
            return {401, "UNAUTHENTICATED", "authError", nullptr};
        case Refusal::invalidArgument:
            return {400, "INVALID_ARGUMENT", "badRequest", nullptr};
        case Refusal::htmlPage:
            return {502, nullptr, nullptr, nullptr};
        case Refusal::languageWithoutListing:
            return {403, "PERMISSION_DENIED", "apkRecentChangesAddedForMissingLanguage", nullptr};
        }
        return {500, nullptr, nullptr, nullptr};
    }();
    if (!form.status)
        return htmlPage(form.code, 1600);
    const QString message = refusalMessage(refusal);
    QJsonObject error{{QStringLiteral("code"), form.code},
                      {QStringLiteral("message"), message},
                      {QStringLiteral("status"), QString::fromLatin1(form.status)}};
    error.insert(QStringLiteral("errors"),
                 QJsonArray{QJsonObject{{QStringLiteral("domain"), QStringLiteral("global")},
                                        {QStringLiteral("message"), message},
                                        {QStringLiteral("reason"),
                                         QString::fromLatin1(form.reason)}}});
    if (form.info) {
        const QJsonObject metadata{
            {QStringLiteral("consumer"), QString::fromLatin1(refusalProject)},
            {QStringLiteral("service"), QStringLiteral("androidpublisher.googleapis.com")}};
        error.insert(QStringLiteral("details"),
                     QJsonArray{QJsonObject{
                         {QStringLiteral("@type"),
                          QStringLiteral("type.googleapis.com/google.rpc.ErrorInfo")},
                         {QStringLiteral("reason"), QString::fromLatin1(form.info)},
                         {QStringLiteral("domain"), QStringLiteral("googleapis.com")},
                         {QStringLiteral("metadata"), metadata}}});
    }
    return FakeResponse::json(form.code, QJsonObject{{QStringLiteral("error"), error}});
}

FakeResponse FakePlay::handle(const FakeRequest &request) {
    if (request.header("authorization") != "Bearer " + m_expectedToken.toUtf8()) {
        return googleError(401,
                           QStringLiteral("Request had invalid authentication credentials. "
                                          "Expected OAuth 2 access token, login cookie or other "
                                          "valid authentication credential."),
                           QStringLiteral("UNAUTHENTICATED"));
    }

    const qsizetype question = request.target.indexOf('?');
    const QByteArray path = question < 0 ? request.target : request.target.left(question);
    Address address;
    if (path.startsWith(uploadPrefix)) {
        address.upload = true;
        address.raw = path.mid(uploadPrefix.size()).split('/');
    } else if (path.startsWith(apiPrefix)) {
        address.raw = path.mid(apiPrefix.size()).split('/');
    } else {
        return notFoundPage();
    }
    if (question >= 0)
        address.query = QUrlQuery(QString::fromUtf8(request.target.mid(question + 1)));
    for (const QByteArray &segment : std::as_const(address.raw)) {
        // A server normalises dot segments away; a request that relies on that is misrouted.
        if (segment.isEmpty() || segment == "." || segment == "..")
            return notFoundPage();
    }
    return dispatch(request, address);
}

FakeResponse FakePlay::dispatch(const FakeRequest &request, const Address &address) {
    const QList<QByteArray> &raw = address.raw;
    const qsizetype n = raw.size();
    const bool underEdits = n >= 2 && raw[1] == "edits";
    std::optional<Step> step;
    QString editId;
    QString track;
    if (!address.upload && n == 2 && underEdits && request.method == "POST") {
        step = Step::insertEdit;
    } else if (!address.upload && n == 3 && underEdits && raw[2].endsWith(":commit") &&
               request.method == "POST") {
        step = Step::commit;
        editId = decoded(raw[2].chopped(int(qstrlen(":commit"))));
    } else if (!address.upload && n == 3 && underEdits && raw[2].endsWith(":validate") &&
               request.method == "POST") {
        step = Step::validate;
        editId = decoded(raw[2].chopped(int(qstrlen(":validate"))));
    } else if (!address.upload && n == 4 && underEdits && raw[3] == "listings" &&
               request.method == "GET") {
        step = Step::listings;
        editId = decoded(raw[2]);
    } else if (!address.upload && n == 5 && underEdits && raw[3] == "tracks" &&
               (request.method == "PUT" || request.method == "GET")) {
        step = request.method == "PUT" ? Step::assignTrack : Step::readTrack;
        editId = decoded(raw[2]);
        track = decoded(raw[4]);
    } else if (!address.upload && n == 4 && underEdits && raw[3] == "tracks" &&
               request.method == "GET") {
        step = Step::listTracks;
        editId = decoded(raw[2]);
    } else if (!address.upload && n == 4 && underEdits && raw[3] == "details" &&
               request.method == "GET") {
        step = Step::details;
        editId = decoded(raw[2]);
    } else if (!address.upload && n == 4 && underEdits && raw[3] == "bundles" &&
               request.method == "GET") {
        step = Step::listBundles;
        editId = decoded(raw[2]);
    } else if (!address.upload && n == 3 && underEdits && !raw[2].contains(':') &&
               request.method == "DELETE") {
        step = Step::deleteEdit;
        editId = decoded(raw[2]);
    } else if (address.upload && n == 4 && underEdits && raw[3] == "bundles") {
        const QString uploadType = address.query.queryItemValue(QStringLiteral("uploadType"));
        const QString sessionId = address.query.queryItemValue(QStringLiteral("upload_id"));
        if (request.method == "POST" && sessionId.isEmpty() &&
            (uploadType == QLatin1String("media") || uploadType == QLatin1String("resumable"))) {
            step = Step::upload;
            editId = decoded(raw[2]);
        } else if (request.method == "PUT" && uploadType == QLatin1String("resumable") &&
                   !sessionId.isEmpty()) {
            return sessionPut(request, sessionId);
        }
    } else if (address.upload && n == 4 && raw[0] == "internalappsharing" &&
               raw[2] == "artifacts" && raw[3] == "bundle") {
        return shareBundle(request, address);
    }
    if (!step)
        return notFoundPage();
    ++m_requestCounts[int(*step)];

    if (const auto fault = m_overrides.constFind(int(*step)); fault != m_overrides.constEnd())
        return *fault;
    if (QList<FakeResponse> &next = m_nextFaults[int(*step)]; !next.isEmpty())
        return next.takeFirst();

    const QString packageName = decoded(raw[0]);
    FakeResponse response = [&]() -> FakeResponse {
        const bool jsonStep = *step == Step::assignTrack;
        const bool resumable =
            *step == Step::upload && address.query.queryItemValue(QStringLiteral("uploadType")) ==
                                         QLatin1String("resumable");
        const bool fileStep = *step == Step::upload && !resumable;
        if (!jsonStep && !fileStep && request.bodySize != 0)
            return invalidArgument(QStringLiteral("This method does not take a request body."));
        if (jsonStep && !request.header("content-type").startsWith("application/json"))
            return invalidArgument(
                QStringLiteral("Invalid JSON payload received. Expected application/json."));
        if (fileStep && request.header("content-type") != "application/octet-stream")
            return invalidArgument(QStringLiteral("Media type '%1' is not supported.")
                                       .arg(QString::fromUtf8(request.header("content-type"))));
        if (!m_apps.contains(packageName)) {
            return googleError(404, QStringLiteral("Package not found: %1.").arg(packageName),
                               QStringLiteral("NOT_FOUND"), QStringLiteral("applicationNotFound"));
        }
        if (*step == Step::insertEdit)
            return insertEdit(request, packageName);

        auto found = usableEdit(packageName, editId);
        if (auto *answer = std::get_if<FakeResponse>(&found))
            return *answer;
        Edit &edit = *std::get<Edit *>(found);
        switch (*step) {
        case Step::listings:
            return listings(edit);
        case Step::upload:
            return resumable ? startSession(request, edit) : upload(request, edit);
        case Step::assignTrack:
            return assignTrack(request, edit, track);
        case Step::commit:
            return commit(address, edit);
        case Step::details:
            return details(edit);
        case Step::readTrack:
            return readTrack(edit, track);
        case Step::listBundles:
            return listBundles(edit);
        case Step::listTracks:
            return listTracks(edit);
        case Step::validate:
            return validate(edit);
        case Step::deleteEdit:
            edit.deleted = true;
            return FakeResponse::text(204, {}, {});
        case Step::insertEdit:
        case Step::uploadChunk:
            break;
        }
        return notFoundPage();
    }();
    response.delayMs += m_delays.value(int(*step));
    return response;
}

std::variant<FakePlay::Edit *, FakeResponse> FakePlay::usableEdit(const QString &packageName,
                                                                  const QString &editId) {
    for (Edit &edit : m_edits) {
        if (edit.id != editId || edit.packageName != packageName)
            continue;
        if (edit.committed || edit.deleted) {
            return refusal(Refusal::editDeleted);
        }
        return &edit;
    }
    return googleError(404, QStringLiteral("Edit not found: %1.").arg(editId),
                       QStringLiteral("NOT_FOUND"));
}

FakeResponse FakePlay::insertEdit(const FakeRequest &, const QString &packageName) {
    Edit edit;
    // Google's edit ids are long decimal texts.
    edit.id = QString::number(Q_UINT64_C(17034567890123450000) + ++m_nextEdit);
    edit.packageName = packageName;
    // An edit starts from what the app's tracks hold on Play.
    edit.tracks = m_state.value(packageName).tracks;
    m_edits.append(edit);
    return FakeResponse::json(200, editResource(edit.id));
}

FakeResponse FakePlay::listings(const Edit &edit) const {
    QJsonObject answer{
        {QStringLiteral("kind"), QStringLiteral("androidpublisher#listingsListResponse")}};
    QJsonArray list;
    for (const Listing &listing : m_apps.value(edit.packageName)) {
        list.append(QJsonObject{{QStringLiteral("language"), listing.language},
                                {QStringLiteral("title"), listing.title}});
    }
    // Google leaves empty repeated fields out.
    if (!list.isEmpty())
        answer.insert(QStringLiteral("listings"), list);
    return FakeResponse::json(200, answer);
}

FakeResponse FakePlay::upload(const FakeRequest &request, Edit &edit) {
    return acceptBundle(request, edit, false);
}

FakeResponse FakePlay::acceptBundle(const FakeRequest &request, Edit &edit, bool resumable) {
    const std::optional<qint64> versionCode = m_versionCode(request);
    if (!versionCode)
        return invalidArgument(QStringLiteral("The Android App Bundle is invalid."));
    if (m_usedVersionCodes.value(edit.packageName).contains(*versionCode) ||
        edit.versionCodes.contains(*versionCode)) {
        return googleError(
            403, QStringLiteral("APK specifies a version code that has already been used."),
            QStringLiteral("PERMISSION_DENIED"), QStringLiteral("apkUpgradeVersionConflict"));
    }
    edit.versionCodes.append(*versionCode);
    m_uploads.append(Upload{edit.packageName, edit.id, *versionCode, request.bodySize,
                            request.bodySha256, request.header("content-type"), resumable});

    QJsonObject bundle{{QStringLiteral("versionCode"), *versionCode},
                       {QStringLiteral("sha256"), QString::fromLatin1(request.bodySha256)}};
    // SHA-1 needs the bytes themselves, which the server keeps only for small bodies.
    if (request.body.size() == request.bodySize) {
        bundle.insert(
            QStringLiteral("sha1"),
            QString::fromLatin1(
                QCryptographicHash::hash(request.body, QCryptographicHash::Sha1).toHex()));
    }
    return FakeResponse::json(200, bundle);
}

FakeResponse FakePlay::assignTrack(const FakeRequest &request, Edit &edit, const QString &track) {
    if (!hasTrack(edit.packageName, track)) {
        return googleError(404, QStringLiteral("Track not found: %1.").arg(track),
                           QStringLiteral("NOT_FOUND"));
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return invalidArgument(QStringLiteral("Invalid JSON payload received."));
    const QJsonObject body = document.object();
    if (body.value(QStringLiteral("track")).toString() != track)
        return invalidArgument(QStringLiteral("Track in the body does not match the address."));
    const QJsonArray releases = body.value(QStringLiteral("releases")).toArray();
    if (releases.isEmpty())
        return invalidArgument(QStringLiteral("A track needs at least one release."));

    qint64 assigned = -1;
    for (const QJsonValue &value : releases) {
        const QJsonObject release = value.toObject();
        const QString status = release.value(QStringLiteral("status")).toString();
        if (status != QLatin1String("completed") && status != QLatin1String("draft") &&
            status != QLatin1String("inProgress") && status != QLatin1String("halted"))
            return invalidArgument(QStringLiteral("Invalid release status: %1.").arg(status));
        const QJsonValue fraction = release.value(QStringLiteral("userFraction"));
        const bool staged =
            status == QLatin1String("inProgress") || status == QLatin1String("halted");
        if (staged && !(fraction.isDouble() && fraction.toDouble() > 0 && fraction.toDouble() < 1))
            return invalidArgument(
                QStringLiteral("A staged rollout needs a user fraction between 0 and 1."));
        if (!staged && !fraction.isUndefined())
            return invalidArgument(
                QStringLiteral("User fraction can only be set on a staged rollout."));
        for (const QJsonValue &note : release.value(QStringLiteral("releaseNotes")).toArray()) {
            const QJsonObject text = note.toObject();
            if (text.value(QStringLiteral("language")).toString().isEmpty() ||
                !text.value(QStringLiteral("text")).isString())
                return invalidArgument(QStringLiteral("Invalid release notes."));
            if (text.value(QStringLiteral("text")).toString().toUcs4().size() > 500)
                return invalidArgument(
                    QStringLiteral("Release notes cannot be longer than 500 characters."));
        }
        const QJsonValue name = release.value(QStringLiteral("name"));
        if (!name.isUndefined() && (!name.isString() || name.toString().toUcs4().size() > 50))
            return invalidArgument(
                QStringLiteral("Release name cannot be longer than 50 characters."));
        const QJsonValue priority = release.value(QStringLiteral("inAppUpdatePriority"));
        if (!priority.isUndefined() &&
            !(priority.isDouble() && priority.toDouble() == std::floor(priority.toDouble()) &&
              priority.toDouble() >= 0 && priority.toDouble() <= 5))
            return invalidArgument(QStringLiteral("inAppUpdatePriority must be between 0 and 5."));
        const QJsonArray codes = release.value(QStringLiteral("versionCodes")).toArray();
        if (codes.isEmpty())
            return invalidArgument(QStringLiteral("A release needs version codes."));
        for (const QJsonValue &code : codes) {
            // The program writes 64-bit version codes as JSON strings; a number is its fault.
            if (!code.isString() || !isDecimal(code.toString()))
                return invalidArgument(QStringLiteral("Invalid version code."));
            const qint64 versionCode = code.toString().toLongLong();
            if (!edit.versionCodes.contains(versionCode) &&
                !m_usedVersionCodes.value(edit.packageName).contains(versionCode)) {
                return invalidArgument(
                    QStringLiteral("Version code %1 does not exist.").arg(versionCode));
            }
            if (assigned < 0)
                assigned = versionCode;
        }
    }
    if (const auto problem = trackProblem(edit.packageName, track, releases))
        return invalidArgument(*problem);
    edit.trackReleases.insert(track, assigned);
    edit.tracks.insert(track, releases);
    return FakeResponse::json(
        200, QJsonObject{{QStringLiteral("track"), track}, {QStringLiteral("releases"), releases}});
}

// Play keeps the bundles of an edit whose commit it refused for a reason the developer answers
// (a draft app, the review choice): sending them again is refused as a version code used.
void FakePlay::keepBundlesOf(const Edit &edit) {
    for (const Upload &upload : std::as_const(m_uploads)) {
        if (upload.editId != edit.id)
            continue;
        if (!m_usedVersionCodes[edit.packageName].contains(upload.versionCode))
            m_usedVersionCodes[edit.packageName].append(upload.versionCode);
        m_bundleSha256[edit.packageName].insert(upload.versionCode, upload.sha256);
    }
}

std::optional<FakeResponse> FakePlay::draftRefusal(const Edit &edit) const {
    if (!m_state.value(edit.packageName).draft)
        return std::nullopt;
    for (auto track = edit.tracks.cbegin(); track != edit.tracks.cend(); ++track) {
        for (const QJsonValue &release : track.value()) {
            if (release.toObject().value(QStringLiteral("status")).toString() !=
                QLatin1String("draft")) {
                return googleError(
                    400, QStringLiteral("Only releases with status draft may be created on draft app."),
                    QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("badRequest"));
            }
        }
    }
    return std::nullopt;
}

FakeResponse FakePlay::validate(Edit &edit) {
    // Play checks what the commit would, and leaves the edit as it was: open, uncommitted.
    if (const auto refused = draftRefusal(edit))
        return *refused;
    if (const auto refused = unlistedNotes(edit))
        return *refused;
    return FakeResponse::json(200, editResource(edit.id));
}

FakeResponse FakePlay::commit(const Address &address, Edit &edit) {
    AppState &app = m_state[edit.packageName];
    if (const auto refused = draftRefusal(edit)) {
        keepBundlesOf(edit);
        return *refused;
    }
    // Play takes notes only in the languages the app has a listing in, and says so at the commit.
    if (const auto refused = unlistedNotes(edit))
        return *refused;
    const bool notSent = address.query.queryItemValue(QStringLiteral("changesNotSentForReview")) ==
                         QLatin1String("true");
    if (notSent && app.review == ReviewMode::automatic) {
        keepBundlesOf(edit);
        return googleError(400,
                           QStringLiteral("Changes are sent for review automatically. The query "
                                          "parameter changesNotSentForReview must not be set."),
                           QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("badRequest"));
    }
    if (!notSent && app.review == ReviewMode::manualOnly) {
        keepBundlesOf(edit);
        return googleError(
            400,
            QStringLiteral("Changes cannot be sent for review automatically. Please set the query "
                           "parameter changesNotSentForReview to true. Once committed, the "
                           "changes in this edit can be sent for review from the Google Play "
                           "Console UI."),
            QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("badRequest"));
    }
    edit.committed = true;
    edit.changesNotSentForReview = notSent;
    m_usedVersionCodes[edit.packageName].append(edit.versionCodes);
    for (const Upload &upload : std::as_const(m_uploads)) {
        if (upload.editId == edit.id)
            m_bundleSha256[edit.packageName].insert(upload.versionCode, upload.sha256);
    }
    for (auto track = edit.tracks.cbegin(); track != edit.tracks.cend(); ++track)
        app.tracks.insert(track.key(), track.value());
    return FakeResponse::json(200, editResource(edit.id));
}

std::optional<FakeResponse> FakePlay::unlistedNotes(const Edit &edit) const {
    QStringList listed{m_state.value(edit.packageName).defaultLanguage};
    for (const Listing &listing : m_apps.value(edit.packageName))
        listed.append(listing.language);
    for (auto track = edit.trackReleases.cbegin(); track != edit.trackReleases.cend(); ++track) {
        for (const QJsonValue &release : edit.tracks.value(track.key())) {
            const QJsonObject object = release.toObject();
            for (const QJsonValue &note : object.value(QStringLiteral("releaseNotes")).toArray()) {
                const QString language = note.toObject().value(QStringLiteral("language")).toString();
                if (listed.contains(language))
                    continue;
                const QString message =
                    QStringLiteral("Tried to set recent changes text for APK version %1 for "
                                   "language %2. Language is not associated with the app.")
                        .arg(object.value(QStringLiteral("versionCodes")).toArray().first().toString(),
                             language);
                return googleError(403, message, QStringLiteral("PERMISSION_DENIED"),
                                   QStringLiteral("apkRecentChangesAddedForMissingLanguage"));
            }
        }
    }
    return std::nullopt;
}

// The app's bundles on Play and those uploaded into this edit, oldest first, as Google lists
// them (an empty list is left out).
FakeResponse FakePlay::listBundles(const Edit &edit) const {
    QList<qint64> codes = m_usedVersionCodes.value(edit.packageName);
    codes.append(edit.versionCodes);
    QJsonArray bundles;
    QList<qint64> listed;
    for (const qint64 code : std::as_const(codes)) {
        if (listed.contains(code))
            continue;
        listed.append(code);
        QJsonObject bundle{{QStringLiteral("versionCode"), code}};
        QByteArray sha256 = m_bundleSha256.value(edit.packageName).value(code);
        for (const Upload &upload : m_uploads) {
            if (upload.editId == edit.id && upload.versionCode == code)
                sha256 = upload.sha256;
        }
        if (!sha256.isEmpty())
            bundle.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
        bundles.append(bundle);
    }
    QJsonObject answer{{QStringLiteral("kind"), QStringLiteral("androidpublisher#bundlesListResponse")}};
    if (!bundles.isEmpty())
        answer.insert(QStringLiteral("bundles"), bundles);
    return FakeResponse::json(200, answer);
}

FakeResponse FakePlay::details(const Edit &edit) const {
    return FakeResponse::json(
        200, QJsonObject{{QStringLiteral("defaultLanguage"),
                          m_state.value(edit.packageName).defaultLanguage},
                         {QStringLiteral("contactEmail"), QStringLiteral("dev@example.com")}});
}

FakeResponse FakePlay::readTrack(const Edit &edit, const QString &track) const {
    if (!hasTrack(edit.packageName, track)) {
        return googleError(404, QStringLiteral("Track not found: %1.").arg(track),
                           QStringLiteral("NOT_FOUND"));
    }
    QJsonObject answer{{QStringLiteral("track"), track}};
    const QJsonArray releases = edit.tracks.value(track);
    // Google leaves empty repeated fields out.
    if (!releases.isEmpty())
        answer.insert(QStringLiteral("releases"), releases);
    return FakeResponse::json(200, answer);
}

FakeResponse FakePlay::startSession(const FakeRequest &request, Edit &edit) {
    if (request.bodySize != 0)
        return invalidArgument(QStringLiteral("Metadata is not accepted for this upload."));
    const QByteArray type = request.header("x-upload-content-type");
    if (type != "application/octet-stream")
        return invalidArgument(
            QStringLiteral("Media type '%1' is not supported.").arg(QString::fromUtf8(type)));
    bool ok = false;
    const qint64 size = request.header("x-upload-content-length").toLongLong(&ok);
    if (!ok || size <= 0)
        return invalidArgument(QStringLiteral("Invalid X-Upload-Content-Length."));

    auto session = std::make_shared<Session>();
    session->packageName = edit.packageName;
    session->editId = edit.id;
    session->size = size;
    session->contentType = type;
    const QString id = QStringLiteral("ADPycdt-session-%1").arg(++m_nextSession);
    m_sessions.insert(id, session);

    const qsizetype question = request.target.indexOf('?');
    // At the address the client asked for (its Host), as a server behind a relay answers, so
    // that the upload takes the same way as the requests before it.
    const QByteArray host = request.header("host");
    const QByteArray origin = host.isEmpty() ? m_server.url().toEncoded(QUrl::RemovePath)
                                             : m_server.url().scheme().toLatin1() + "://" + host;
    const QByteArray location = origin +
                                request.target.left(question) +
                                "?uploadType=resumable&upload_id=" + id.toUtf8();
    FakeResponse response = FakeResponse::text(200, {}, {});
    response.headers.append({"Location", location});
    return response;
}

FakeResponse FakePlay::sessionPut(const FakeRequest &request, const QString &id) {
    // A session's address stands for its package and edit: they are checked when the session
    // starts.
    const bool query = request.header("content-range").startsWith("bytes */");
    if (!query) {
        ++m_requestCounts[int(Step::uploadChunk)];
        if (const auto fault = m_overrides.constFind(int(Step::uploadChunk));
            fault != m_overrides.constEnd())
            return *fault;
        if (QList<FakeResponse> &next = m_nextFaults[int(Step::uploadChunk)]; !next.isEmpty())
            return next.takeFirst();
    }
    FakeResponse response = sessionRequest(request, id);
    response.delayMs += m_delays.value(int(Step::uploadChunk));
    return response;
}

QList<FakePlay::Share> FakePlay::shares() const {
    return m_shares;
}

QString FakePlay::sharingCertificate(const QString &packageName) {
    const QByteArray digest =
        QCryptographicHash::hash("internal-sharing:" + packageName.toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex()
            .toUpper();
    QStringList pairs;
    for (qsizetype at = 0; at < digest.size(); at += 2)
        pairs.append(QString::fromLatin1(digest.mid(at, 2)));
    return pairs.join(QLatin1Char(':'));
}

FakeResponse FakePlay::shareBundle(const FakeRequest &request, const Address &address) {
    const QString uploadType = address.query.queryItemValue(QStringLiteral("uploadType"));
    const QString sessionId = address.query.queryItemValue(QStringLiteral("upload_id"));
    if (request.method == "PUT" && uploadType == QLatin1String("resumable") &&
        !sessionId.isEmpty())
        return sessionPut(request, sessionId);
    const bool resumable = uploadType == QLatin1String("resumable");
    if (request.method != "POST" || !sessionId.isEmpty() ||
        (!resumable && uploadType != QLatin1String("media")))
        return notFoundPage();
    ++m_requestCounts[int(Step::shareBundle)];
    if (const auto fault = m_overrides.constFind(int(Step::shareBundle));
        fault != m_overrides.constEnd())
        return *fault;
    if (QList<FakeResponse> &next = m_nextFaults[int(Step::shareBundle)]; !next.isEmpty())
        return next.takeFirst();

    const QString packageName = decoded(address.raw[1]);
    FakeResponse response = [&]() -> FakeResponse {
        if (!resumable && request.header("content-type") != "application/octet-stream")
            return invalidArgument(QStringLiteral("Media type '%1' is not supported.")
                                       .arg(QString::fromUtf8(request.header("content-type"))));
        if (!m_apps.contains(packageName)) {
            return googleError(404, QStringLiteral("Package not found: %1.").arg(packageName),
                               QStringLiteral("NOT_FOUND"), QStringLiteral("applicationNotFound"));
        }
        if (!resumable)
            return acceptShared(request, packageName, false);
        if (request.bodySize != 0)
            return invalidArgument(QStringLiteral("Metadata is not accepted for this upload."));
        const QByteArray type = request.header("x-upload-content-type");
        if (type != "application/octet-stream")
            return invalidArgument(
                QStringLiteral("Media type '%1' is not supported.").arg(QString::fromUtf8(type)));
        bool ok = false;
        const qint64 size = request.header("x-upload-content-length").toLongLong(&ok);
        if (!ok || size <= 0)
            return invalidArgument(QStringLiteral("Invalid X-Upload-Content-Length."));
        auto session = std::make_shared<Session>();
        session->packageName = packageName;
        session->sharing = true;
        session->size = size;
        session->contentType = type;
        const QString id = QStringLiteral("ADPycdt-share-%1").arg(++m_nextSession);
        m_sessions.insert(id, session);
        const qsizetype question = request.target.indexOf('?');
        const QByteArray host = request.header("host");
        const QByteArray origin = host.isEmpty() ? m_server.url().toEncoded(QUrl::RemovePath)
                                                 : m_server.url().scheme().toLatin1() + "://" + host;
        FakeResponse started = FakeResponse::text(200, {}, {});
        started.headers.append({"Location", origin + request.target.left(question) +
                                                "?uploadType=resumable&upload_id=" + id.toUtf8()});
        return started;
    }();
    response.delayMs += m_delays.value(int(Step::shareBundle));
    return response;
}

FakeResponse FakePlay::acceptShared(const FakeRequest &request, const QString &packageName,
                                    bool resumable) {
    // Play reads the bundle as for a release (an unreadable one is refused) but takes any
    // version code, used or not, and a debuggable build.
    if (!m_versionCode(request))
        return invalidArgument(QStringLiteral("The Android App Bundle is invalid."));
    Share share;
    share.packageName = packageName;
    share.size = request.bodySize;
    share.sha256 = request.bodySha256;
    share.resumable = resumable;
    share.downloadUrl = QStringLiteral("https://play.google.com/apps/test/%1/ahAO29uNT%2")
                            .arg(packageName)
                            .arg(m_shares.size() + 1);
    m_shares.append(share);
    return FakeResponse::json(
        200, QJsonObject{{QStringLiteral("downloadUrl"), share.downloadUrl},
                         {QStringLiteral("certificateFingerprint"), sharingCertificate(packageName)},
                         {QStringLiteral("sha256"), QString::fromLatin1(share.sha256)}});
}

FakeResponse FakePlay::sessionRequest(const FakeRequest &request, const QString &id) {
    const std::shared_ptr<Session> session = m_sessions.value(id);
    if (!session) {
        return googleError(404, QStringLiteral("No upload session found."),
                           QStringLiteral("NOT_FOUND"));
    }
    if (m_neverHeals || m_dropsLeft > 0) {
        m_dropsLeft = std::max(0, m_dropsLeft - 1);
        FakeResponse drop;
        drop.dropConnection = true;
        return drop;
    }
    const auto incomplete = [&session] {
        FakeResponse response = FakeResponse::text(308, {}, {});
        response.reason = "Resume Incomplete";
        if (session->held > 0)
            response.headers.append({"Range", "bytes=0-" + QByteArray::number(session->held - 1)});
        return response;
    };

    static const QRegularExpression queryForm(QStringLiteral("^bytes \\*/(\\d+)$"));
    static const QRegularExpression chunkForm(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
    const QString range = QString::fromLatin1(request.header("content-range"));
    if (const QRegularExpressionMatch query = queryForm.match(range); query.hasMatch()) {
        if (request.bodySize != 0 || query.captured(1).toLongLong() != session->size)
            return invalidArgument(QStringLiteral("Invalid status query."));
        return session->finalAnswer ? *session->finalAnswer : incomplete();
    }
    const QRegularExpressionMatch chunk = chunkForm.match(range);
    if (!chunk.hasMatch())
        return invalidArgument(QStringLiteral("Invalid Content-Range: %1.").arg(range));
    const qint64 first = chunk.captured(1).toLongLong();
    const qint64 last = chunk.captured(2).toLongLong();
    const qint64 size = chunk.captured(3).toLongLong();
    if (session->finalAnswer)
        return *session->finalAnswer;
    if (size != session->size || last < first || last >= size ||
        request.bodySize != last - first + 1 || request.body.size() != request.bodySize)
        return invalidArgument(QStringLiteral("Content-Range does not match the body."));
    if (last + 1 != size && request.bodySize % (256 * 1024) != 0)
        return invalidArgument(
            QStringLiteral("Chunks other than the last must be a multiple of 256 KiB."));
    if (first > session->held)
        return invalidArgument(QStringLiteral("Chunk starts past the bytes received."));

    if (!m_chunkFaults.isEmpty()) {
        const int status = m_chunkFaults.takeFirst();
        if (status == 429)
            return googleError(429, QStringLiteral("Rate limit exceeded."),
                               QStringLiteral("RESOURCE_EXHAUSTED"),
                               QStringLiteral("rateLimitExceeded"));
        return googleError(status, QStringLiteral("Backend Error"), QStringLiteral("UNAVAILABLE"),
                           QStringLiteral("backendError"));
    }

    // Bytes the session already holds are skipped, as Google skips them.
    qint64 end = last + 1;
    bool cut = false;
    while (!m_cuts.isEmpty() && m_cuts.first().first < session->held)
        m_cuts.removeFirst();
    if (!m_cuts.isEmpty() && m_cuts.first().first < end) {
        const auto [offset, drops] = m_cuts.takeFirst();
        end = offset;
        m_dropsLeft = drops;
        cut = true;
    }
    if (end > session->held) {
        const QByteArray fresh = request.body.mid(session->held - first, end - session->held);
        session->sha256->addData(fresh);
        if (session->kept.size() + fresh.size() <= m_server.bodyLimit())
            session->kept += fresh;
        session->held = end;
    }
    if (cut) {
        FakeResponse drop;
        drop.dropConnection = true;
        return drop;
    }
    if (session->held < session->size)
        return incomplete();

    FakeRequest whole;
    whole.method = "PUT";
    whole.target = request.target;
    whole.headers.insert("content-type", session->contentType);
    whole.body = session->kept;
    whole.bodySize = session->size;
    whole.bodySha256 = session->sha256->result().toHex();
    if (session->sharing) {
        FakeResponse shared = acceptShared(whole, session->packageName, true);
        session->finalAnswer = shared;
        return shared;
    }
    auto usable = usableEdit(session->packageName, session->editId);
    if (auto *answer = std::get_if<FakeResponse>(&usable))
        return *answer;
    FakeResponse answer = acceptBundle(whole, *std::get<Edit *>(usable), true);
    session->finalAnswer = answer;
    return answer;
}

bool FakePlay::hasTrack(const QString &packageName, const QString &track) const {
    return knownTracks.contains(track) || m_state.value(packageName).tracks.contains(track);
}

std::optional<QString> FakePlay::trackProblem(const QString &packageName, const QString &track,
                                              const QJsonArray &releases) const {
    int completedCount = 0;
    int stagedCount = 0;
    for (const QJsonValue &value : releases) {
        const QString status = value.toObject().value(QStringLiteral("status")).toString();
        completedCount += status == QLatin1String("completed");
        stagedCount += status == QLatin1String("inProgress") || status == QLatin1String("halted");
    }
    if (completedCount > 1)
        return QStringLiteral("A track can only have one completed release.");
    if (stagedCount > 1)
        return QStringLiteral("A track can only have one release in progress or halted.");
    // Play takes a staged release's share of users only upward.
    for (const QJsonValue &value : releases) {
        const QJsonObject release = value.toObject();
        const QJsonValue fraction = release.value(QStringLiteral("userFraction"));
        if (!fraction.isDouble())
            continue;
        for (const QJsonValue &old : m_state.value(packageName).tracks.value(track)) {
            const QJsonObject held = old.toObject();
            if (held.value(QStringLiteral("versionCodes")) !=
                    release.value(QStringLiteral("versionCodes")) ||
                !held.value(QStringLiteral("userFraction")).isDouble())
                continue;
            if (fraction.toDouble() < held.value(QStringLiteral("userFraction")).toDouble())
                return QStringLiteral("The user fraction of a staged rollout cannot be decreased.");
        }
    }
    return std::nullopt;
}

FakeResponse FakePlay::listTracks(const Edit &edit) const {
    QStringList names = knownTracks;
    for (auto track = edit.tracks.cbegin(); track != edit.tracks.cend(); ++track) {
        if (!names.contains(track.key()))
            names.append(track.key());
    }
    QJsonArray list;
    for (const QString &name : std::as_const(names)) {
        QJsonObject track{{QStringLiteral("track"), name}};
        const QJsonArray releases = edit.tracks.value(name);
        // Google leaves empty repeated fields out.
        if (!releases.isEmpty())
            track.insert(QStringLiteral("releases"), releases);
        list.append(track);
    }
    return FakeResponse::json(
        200,
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("androidpublisher#tracksListResponse")},
                    {QStringLiteral("tracks"), list}});
}
