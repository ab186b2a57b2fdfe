#include "fakeplay.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

FakePlay::FakePlay(FakeServer &server, QObject *parent)
    : QObject(parent) {
    setVersionCode(42);
    server.setFallback([this](const FakeRequest &request) { return handle(request); });
}

void FakePlay::setExpectedToken(const QString &token) {
    m_expectedToken = token;
}

QString FakePlay::expectedToken() const {
    return m_expectedToken;
}

void FakePlay::addApp(const QString &packageName, const QList<Listing> &listings) {
    m_apps.insert(packageName, listings);
}

void FakePlay::markVersionCodeUsed(const QString &packageName, qint64 versionCode) {
    m_usedVersionCodes[packageName].append(versionCode);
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

FakeResponse FakePlay::googleError(int code, const QString &message, const QString &status) {
    return FakeResponse::json(code, QJsonObject{{QStringLiteral("error"),
                                                 QJsonObject{{QStringLiteral("code"), code},
                                                             {QStringLiteral("message"), message},
                                                             {QStringLiteral("status"), status}}}});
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
    } else if (!address.upload && n == 4 && underEdits && raw[3] == "listings" &&
               request.method == "GET") {
        step = Step::listings;
        editId = decoded(raw[2]);
    } else if (!address.upload && n == 5 && underEdits && raw[3] == "tracks" &&
               request.method == "PUT") {
        step = Step::assignTrack;
        editId = decoded(raw[2]);
        track = decoded(raw[4]);
    } else if (address.upload && n == 4 && underEdits && raw[3] == "bundles" &&
               request.method == "POST" &&
               address.query.queryItemValue(QStringLiteral("uploadType")) ==
                   QLatin1String("media")) {
        step = Step::upload;
        editId = decoded(raw[2]);
    }
    if (!step)
        return notFoundPage();

    if (const auto fault = m_overrides.constFind(int(*step)); fault != m_overrides.constEnd())
        return *fault;

    const QString packageName = decoded(raw[0]);
    FakeResponse response = [&]() -> FakeResponse {
        const bool jsonStep = *step == Step::assignTrack;
        const bool fileStep = *step == Step::upload;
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
                               QStringLiteral("NOT_FOUND"));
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
            return upload(request, edit);
        case Step::assignTrack:
            return assignTrack(request, edit, track);
        case Step::commit:
            return commit(edit);
        case Step::insertEdit:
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
        if (edit.committed) {
            return googleError(400, QStringLiteral("This Edit has been deleted."),
                               QStringLiteral("FAILED_PRECONDITION"));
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
    const std::optional<qint64> versionCode = m_versionCode(request);
    if (!versionCode)
        return invalidArgument(QStringLiteral("The Android App Bundle is invalid."));
    if (m_usedVersionCodes.value(edit.packageName).contains(*versionCode) ||
        edit.versionCodes.contains(*versionCode)) {
        return googleError(
            403, QStringLiteral("APK specifies a version code that has already been used."),
            QStringLiteral("PERMISSION_DENIED"));
    }
    edit.versionCodes.append(*versionCode);
    m_uploads.append(Upload{edit.packageName, edit.id, *versionCode, request.bodySize,
                            request.bodySha256, request.header("content-type")});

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
    if (!knownTracks.contains(track)) {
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
    edit.trackReleases.insert(track, assigned);
    return FakeResponse::json(
        200, QJsonObject{{QStringLiteral("track"), track}, {QStringLiteral("releases"), releases}});
}

FakeResponse FakePlay::commit(Edit &edit) {
    edit.committed = true;
    m_usedVersionCodes[edit.packageName].append(edit.versionCodes);
    return FakeResponse::json(200, editResource(edit.id));
}
