// Internal app sharing: one bundle to Play outside any edit, answered with the link that
// installs it (internalappsharingartifacts.uploadbundle).

#include "playpublisher.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A member of Play's answer that must be a text, not empty.
std::optional<QString> textOf(const QJsonObject &object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

QCoro::Task<InternalSharingArtifact> PlayPublisher::shareBundle(QUrl aab, QString packageName,
                                                                Http::UploadProgress onProgress) const {
    // Google's media upload of this method takes the resumable protocol as the edits' one.
    const QUrl start = sharingUrl(packageName, "uploadType=resumable");
    auto uploading = uploadResumable(start, aab, packageName, std::move(onProgress), std::nullopt);
    const QByteArray answer = co_await uploading;

    const QJsonDocument document = QJsonDocument::fromJson(answer);
    const QJsonObject artifact = document.object();
    const std::optional<QString> link = textOf(artifact, QLatin1String("downloadUrl"));
    // Only a link Play's own address form gives is shown and copied as one.
    const QUrl url(link.value_or(QString()), QUrl::StrictMode);
    if (!document.isObject() || !link || !url.isValid() || url.scheme() != QLatin1String("https"))
        throw PlayPublisherError::unexpectedResponse(
            QCoreApplication::translate("InternalSharing", "lien de partage interne manquant"));
    InternalSharingArtifact shared;
    shared.downloadUrl = *link;
    shared.certificateFingerprint =
        textOf(artifact, QLatin1String("certificateFingerprint")).value_or(QString());
    shared.sha256 = textOf(artifact, QLatin1String("sha256")).value_or(QString()).toLower();
    co_return shared;
}
