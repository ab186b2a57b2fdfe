#include "aabinspector.h"

#include "manifestreader.h"
#include "memberextractor.h"

AABInspectorError::AABInspectorError(Kind kind, QString description)
    : Error(std::move(description))
    , m_kind(kind) {}

AABInspectorError AABInspectorError::unzipFailed(const QString &detail) {
    return {Kind::unzipFailed, QStringLiteral("Décompression impossible (%1)").arg(detail)};
}

AABInspectorError AABInspectorError::emptyManifest() {
    return {Kind::emptyManifest, QStringLiteral("Manifeste vide dans l'AAB")};
}

AABInspectorError AABInspectorError::malformedManifest() {
    return {Kind::malformedManifest, QStringLiteral("Manifeste illisible (format inattendu)")};
}

AABInspectorError AABInspectorError::packageNotFound() {
    return {Kind::packageNotFound, QStringLiteral("Aucun applicationId trouvé dans le manifeste")};
}

namespace {

QByteArray extractManifestProto(const QUrl &url) {
    QByteArray bytes = MemberExtractor::extract(
        QString::fromLatin1(MemberExtractor::unzipProgram), url.toLocalFile(),
        QStringLiteral("base/manifest/AndroidManifest.xml"));
    if (bytes.isEmpty())
        throw AABInspectorError::emptyManifest();
    return bytes;
}

} // namespace

namespace AABInspector {

AABInfo inspect(const QUrl &url) {
    const QHash<QString, QString> attributes =
        ManifestReader::rootAttributes(extractManifestProto(url));

    const QString package = attributes.value(QStringLiteral("package"));
    if (package.isEmpty())
        throw AABInspectorError::packageNotFound();

    AABInfo info;
    info.applicationId = package;
    const auto versionCode = attributes.constFind(QStringLiteral("versionCode"));
    if (versionCode != attributes.constEnd())
        info.versionCode = ManifestReader::decimalInt64(*versionCode);
    const auto versionName = attributes.constFind(QStringLiteral("versionName"));
    if (versionName != attributes.constEnd())
        info.versionName = *versionName;
    info.fileURL = url;
    return info;
}

} // namespace AABInspector
