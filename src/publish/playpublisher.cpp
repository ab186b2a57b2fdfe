#include "playpublisher.h"

#include "utf8.h"

#include "settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTextBoundaryFinder>

namespace {

constexpr int apiIdleTimeoutSeconds = 120;
constexpr int uploadIdleTimeoutSeconds = 600;
constexpr int errorBodyGraphemes = 200;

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
    return pathSegment(packageName, QStringLiteral("nom de paquet invalide"));
}

QByteArray editSegment(const QString &editId) {
    return pathSegment(editId, QStringLiteral("identifiant d'edit invalide"));
}

QByteArray baseOf(const QString &base) {
    return QUrl(base).toEncoded();
}

// The text is already fully encoded: parsing it strictly keeps every escape (notably %2F) as
// written, so the server receives exactly these bytes as the request target.
QUrl addressOf(const QByteArray &encoded) {
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString firstGraphemes(const QString &text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toStart();
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace

PlayPublisherError::PlayPublisherError(Kind kind, QString description)
    : Error(std::move(description))
    , m_kind(kind) {}

PlayPublisherError PlayPublisherError::api(const QString &message) {
    return PlayPublisherError(Kind::api, message);
}

PlayPublisherError PlayPublisherError::unexpectedResponse(const QString &detail) {
    return PlayPublisherError(Kind::unexpectedResponse,
                              QStringLiteral("Réponse inattendue de l'API Play (%1)").arg(detail));
}

PlayPublisher::PlayPublisher(QString token)
    : token(std::move(token))
    , apiBase(Settings::playApiBase())
    , uploadBase(Settings::playUploadBase()) {}

void PlayPublisher::check(const Http::Response &response, const QByteArray &body) {
    if (!response.status)
        return;
    const int status = *response.status;
    if (status >= 200 && status <= 299)
        return;

    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonValue error = document.object().value(QLatin1String("error"));
        if (error.isObject()) {
            const QJsonValue message = error.toObject().value(QLatin1String("message"));
            if (message.isString())
                throw PlayPublisherError::api(message.toString());
        }
    }
    throw PlayPublisherError::api(
        QStringLiteral("HTTP %1 %2")
            .arg(status)
            .arg(firstGraphemes(strictUtf8(body).value_or(QString()), errorBodyGraphemes)));
}

QCoro::Task<QByteArray> PlayPublisher::send(QUrl url, QByteArray method,
                                            std::optional<QByteArray> jsonBody) const {
    QNetworkRequest request = Http::makeRequest(url, apiIdleTimeoutSeconds);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QByteArray body;
    if (jsonBody) {
        request.setRawHeader("Content-Type", "application/json");
        body = *jsonBody;
    }
    const Http::Response response = co_await Http::data(request, method, body);
    check(response, response.body);
    co_return response.body;
}

QCoro::Task<QString> PlayPublisher::insertEdit(QString packageName) const {
    const QByteArray address =
        baseOf(apiBase) + "/applications/" + packageSegment(packageName) + "/edits";
    const QByteArray answer = co_await send(addressOf(address), "POST", std::nullopt);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (document.isObject()) {
        const QJsonValue id = document.object().value(QLatin1String("id"));
        if (id.isString())
            co_return id.toString();
    }
    throw PlayPublisherError::unexpectedResponse(QStringLiteral("edit sans id"));
}

QCoro::Task<std::optional<QString>> PlayPublisher::fetchAppName(QString packageName,
                                                                QString editId) const {
    const QByteArray address = baseOf(apiBase) + "/applications/" + packageSegment(packageName) +
                               "/edits/" + editSegment(editId) + "/listings";
    const QByteArray answer = co_await send(addressOf(address), "GET", std::nullopt);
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

QCoro::Task<qint64> PlayPublisher::uploadBundle(QUrl aab, QString packageName, QString editId,
                                                Http::UploadProgress onProgress) const {
    const QByteArray address = baseOf(uploadBase) + "/applications/" + packageSegment(packageName) +
                               "/edits/" + editSegment(editId) + "/bundles?uploadType=media";
    QNetworkRequest request = Http::makeRequest(addressOf(address), uploadIdleTimeoutSeconds);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("Content-Type", "application/octet-stream");
    const Http::Response response =
        co_await Http::upload(request, "POST", aab.toLocalFile(), std::move(onProgress));
    check(response, response.body);

    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (document.isObject()) {
        const QJsonValue versionCode = document.object().value(QLatin1String("versionCode"));
        // toInteger() falls back to its default for anything but a whole number that fits in
        // 64 bits; two different defaults tell that case apart from a genuine value.
        if (versionCode.isDouble()) {
            const qint64 value = versionCode.toInteger(0);
            if (value == versionCode.toInteger(1))
                co_return value;
        }
    }
    throw PlayPublisherError::unexpectedResponse(
        QStringLiteral("versionCode manquant après upload"));
}

QCoro::Task<void> PlayPublisher::assignTrack(QString packageName, QString editId,
                                             qint64 versionCode, QString track) const {
    const QByteArray address = baseOf(apiBase) + "/applications/" + packageSegment(packageName) +
                               "/edits/" + editSegment(editId) + "/tracks/" +
                               pathSegment(track, QStringLiteral("canal invalide"));
    QJsonObject release;
    release.insert(QLatin1String("status"), QStringLiteral("completed"));
    release.insert(QLatin1String("versionCodes"), QJsonArray{QString::number(versionCode)});
    QJsonObject body;
    body.insert(QLatin1String("track"), track);
    body.insert(QLatin1String("releases"), QJsonArray{release});
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_await send(addressOf(address), "PUT", json);
}

QCoro::Task<void> PlayPublisher::commit(QString packageName, QString editId) const {
    const QByteArray address = baseOf(apiBase) + "/applications/" + packageSegment(packageName) +
                               "/edits/" + editSegment(editId) + ":commit";
    co_await send(addressOf(address), "POST", std::nullopt);
}
