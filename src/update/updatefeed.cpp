#include "http.h"
#include "settings.h"
#include "updater.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>
#include <QUrl>

#ifndef VANTROVE_VERSION
#define VANTROVE_VERSION ""
#endif

namespace Updater {

UpdaterError::UpdaterError(Kind kind, QString description)
    : Error(std::move(description))
    , m_kind(kind) {}

UpdaterError UpdaterError::badArchive(const QString &detail) {
    return UpdaterError(
        Kind::badArchive,
        QCoreApplication::translate("UpdateFeed", "Archive invalide (%1)").arg(detail));
}

UpdaterError UpdaterError::badURL() {
    return UpdaterError(Kind::badURL,
                        QCoreApplication::translate("UpdateFeed", "Lien de mise à jour invalide"));
}

UpdaterError UpdaterError::checksum() {
    return UpdaterError(Kind::checksum,
                        QCoreApplication::translate(
                            "UpdateFeed", "Somme de contrôle invalide (archive corrompue)"));
}

UpdaterError UpdaterError::notInBundle() {
    return UpdaterError(
        Kind::notInBundle,
        QCoreApplication::translate("UpdateFeed",
                                    "Installation impossible : Vantrove ne s'exécute pas depuis "
                                    "un dossier Vantrove.app (aucune installation à remplacer)"));
}

UpdaterError UpdaterError::packageManaged() {
    return UpdaterError(
        Kind::packageManaged,
        QCoreApplication::translate("UpdateFeed",
                                    "Vantrove a été installé par ton gestionnaire de paquets : "
                                    "mets-le à jour avec lui (apt)"));
}

UpdaterError UpdaterError::feedRefused(const QString &description) {
    return UpdaterError(Kind::feedRefused, description);
}

UpdaterError UpdaterError::badSignature() {
    return UpdaterError(Kind::badSignature,
                        QCoreApplication::translate("UpdateFeed", "Signature invalide"));
}

UpdaterError UpdaterError::missingSignature() {
    return UpdaterError(Kind::badSignature,
                        QCoreApplication::translate(
                            "UpdateFeed", "Signature invalide (absente du flux de mise à jour)"));
}

UpdaterError UpdaterError::noPublicKey() {
    return UpdaterError(
        Kind::noPublicKey,
        QCoreApplication::translate("UpdateFeed",
                                    "Aucune clé de vérification des versions n'est configurée "
                                    "(VANTROVE_UPDATE_PUBLIC_KEY) : installe la nouvelle "
                                    "version à la main"));
}

UpdaterError UpdaterError::invalidPublicKey() {
    return UpdaterError(Kind::noPublicKey,
                        QCoreApplication::translate(
                            "UpdateFeed", "Clé de vérification des versions invalide "
                                          "(VANTROVE_UPDATE_PUBLIC_KEY) : installe la nouvelle "
                                          "version à la main"));
}

namespace {

// The feed is a small JSON document: anything longer is not the feed, and is not read further.
constexpr qint64 maxFeedBytes = 1024 * 1024;

// The reader's own error: a fixed text with what made the document unreadable as its detail.
Error unreadableFeed(const QString &detail) {
    return Error(QCoreApplication::translate("UpdateFeed", "Flux de mise à jour illisible (%1)")
                     .arg(detail));
}

QString requiredText(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        throw unreadableFeed(
            QCoreApplication::translate("UpdateFeed", "champ « %1 » manquant").arg(name));
    if (!value.isString())
        throw unreadableFeed(
            QCoreApplication::translate("UpdateFeed", "champ « %1 » n'est pas un texte").arg(name));
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw unreadableFeed(
            QCoreApplication::translate("UpdateFeed", "champ « %1 » n'est pas un texte").arg(name));
    return value.toString();
}

Manifest readManifest(const QByteArray &body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw unreadableFeed(parseError.errorString());
    if (!document.isObject())
        throw unreadableFeed(
            QCoreApplication::translate("UpdateFeed", "le document n'est pas un objet JSON"));
    const QJsonObject object = document.object();

    Manifest manifest;
    manifest.version = requiredText(object, QStringLiteral("version"));
    manifest.url = requiredText(object, QStringLiteral("url"));
    manifest.sha256 = optionalText(object, QStringLiteral("sha256"));
    manifest.notes = optionalText(object, QStringLiteral("notes"));
    manifest.signature = optionalText(object, QStringLiteral("signature"));
    return manifest;
}

// A piece is a decimal signed 64-bit number: one optional sign, then digits only, within range.
// Anything else counts 0.
qint64 versionPiece(QStringView piece) {
    QStringView digits = piece;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    return ok ? value : 0;
}

QList<qint64> versionPieces(const QString &version) {
    QList<qint64> pieces;
    const QStringList texts = version.split(u'.', Qt::SkipEmptyParts);
    for (const QString &text : texts)
        pieces.append(versionPiece(text));
    return pieces;
}

} // namespace

QCoro::Task<Manifest> fetchManifest() {
    const QUrl url(Settings::updateFeedUrl(), QUrl::StrictMode);
    // A local feed (file://) serves to try a release before publishing it.
    const bool local = url.isLocalFile() && !url.path().isEmpty();
    if (!url.isValid() || url.isRelative() || (url.host().isEmpty() && !local))
        throw UpdaterError::badURL();

    Http::Request request = Http::makeRequest(url, 60);
    request.maxBodyBytes = maxFeedBytes;
    // Only a successful answer is read as the feed: an error page or a redirect (a captive
    // portal's, a proxy's) says what it is, with its status, rather than fail as a document
    // that lacks its fields.
    Http::Response response;
    try {
        response = co_await Http::data(request);
    } catch (const Http::TransportError &e) {
        if (e.kind() != Http::TransportError::Kind::tooLarge)
            throw;
        throw Error(QCoreApplication::translate(
            "UpdateFeed", "Flux de mise à jour trop volumineux (plus de 1 Mio) : "
                          "vérifie VANTROVE_UPDATE_FEED_URL."));
    }
    if (const std::optional<QString> host = Http::redirectHost(response))
        throw UpdaterError::feedRefused(
            QCoreApplication::translate(
                "UpdateFeed", "Le serveur des mises à jour a répondu par une redirection vers %1 "
                              "(HTTP %2), refusée : un proxy ou un portail captif intercepte "
                              "peut-être les échanges.")
                .arg(*host)
                .arg(*response.status));
    if (response.status && (*response.status < 200 || *response.status > 299)) {
        const int status = *response.status;
        const QString what =
            status >= 500 || status == 429
                ? QCoreApplication::translate(
                      "UpdateFeed", "Le serveur des mises à jour est indisponible (HTTP %1) : "
                                    "réessaie plus tard.")
                : QCoreApplication::translate(
                      "UpdateFeed", "Le serveur des mises à jour refuse la demande du flux (HTTP "
                                    "%1) : vérifie VANTROVE_UPDATE_FEED_URL, sinon réessaie plus "
                                    "tard.");
        throw UpdaterError::feedRefused(what.arg(status));
    }
    co_return readManifest(response.body);
}

QString currentVersion() {
    if (QCoreApplication::instance()) {
        const QString version = QCoreApplication::applicationVersion();
        if (!version.isEmpty())
            return version;
    }
    const QString compiledIn = QStringLiteral(VANTROVE_VERSION);
    return compiledIn.isEmpty() ? QStringLiteral("0") : compiledIn;
}

bool isNewer(const QString &remote) {
    return isNewer(remote, currentVersion());
}

bool isNewer(const QString &remote, const QString &current) {
    const QList<qint64> theirs = versionPieces(remote);
    const QList<qint64> ours = versionPieces(current);
    const qsizetype length = qMax(theirs.size(), ours.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 a = i < theirs.size() ? theirs[i] : 0;
        const qint64 b = i < ours.size() ? ours[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

} // namespace Updater
