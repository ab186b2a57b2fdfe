// The bundles an app already has on Play, which the pre-flight compares a new bundle with.

#include "playpublisher.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

PlayPublisherError unreadable() {
    return PlayPublisherError::unexpectedResponse(
        QCoreApplication::translate("BundleList", "liste des bundles illisible"));
}

std::optional<qint64> versionCodeOf(const QJsonValue &value) {
    if (value.isDouble()) {
        const qint64 number = value.toInteger(0);
        if (number == value.toInteger(1))
            return number;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<QList<PlayBundle>> PlayPublisher::listBundles(QString packageName,
                                                          QString editId) const {
    const QUrl address =
        QUrl::fromEncoded(editAddress(packageName, editId) + "/bundles", QUrl::StrictMode);
    const QByteArray answer = co_await send(address, "GET", std::nullopt, true, packageName);
    const QJsonDocument document = QJsonDocument::fromJson(answer);
    if (!document.isObject())
        throw unreadable();
    // Google leaves an empty list out.
    const QJsonValue list = document.object().value(QLatin1String("bundles"));
    if (!list.isUndefined() && !list.isArray())
        throw unreadable();
    static const QRegularExpression hexDigest(QStringLiteral("^[0-9a-fA-F]{64}$"));
    QList<PlayBundle> bundles;
    for (const QJsonValue &value : list.toArray()) {
        const QJsonObject object = value.toObject();
        const std::optional<qint64> versionCode =
            versionCodeOf(object.value(QLatin1String("versionCode")));
        if (!value.isObject() || !versionCode)
            throw unreadable();
        PlayBundle bundle;
        bundle.versionCode = *versionCode;
        const QString sha256 = object.value(QLatin1String("sha256")).toString();
        if (hexDigest.match(sha256).hasMatch())
            bundle.sha256 = sha256.toLower();
        bundles.append(bundle);
    }
    co_return bundles;
}
