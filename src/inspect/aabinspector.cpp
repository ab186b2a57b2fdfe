#include "aabinspector.h"

#include "manifestreader.h"
#include "memberextractor.h"

#include "regularfile.h"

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

AABInspectorError AABInspectorError::notRegularFile(const QString &what) {
    return {Kind::notRegularFile,
            QStringLiteral("Pas un fichier ordinaire (%1) : choisis le fichier .aab lui-même")
                .arg(what)};
}

AABInspectorError AABInspectorError::manifestTooLarge(qint64 limit) {
    return {Kind::manifestTooLarge,
            QStringLiteral("Manifeste trop volumineux (plus de %1 Mio) : ce fichier n'est pas un "
                           "AAB valide")
                .arg(double(limit) / (1024 * 1024))};
}

namespace {

const QString manifestMember = QStringLiteral("base/manifest/AndroidManifest.xml");

} // namespace

namespace AABInspector {

QByteArray localPath(const QUrl &url) {
    if (!url.isLocalFile())
        return {};
    // toLocalFile() would turn bytes that are not UTF-8 into U+FFFD for good.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

AABInfo inspect(const QUrl &url) {
    const RegularFile file(localPath(url));
    if (file.isNotRegular())
        throw AABInspectorError::notRegularFile(file.failure());
    // unzip gives no message at all for an archive it cannot open: the reason is given here.
    if (!file.isOpen())
        throw AABInspectorError::unzipFailed(file.failure());
    // The tool reads the file already opened and checked here, through its descriptor: the
    // name is never parsed again, as a pattern, as text or otherwise, and cannot change meanwhile.
    const QByteArray manifest =
        MemberExtractor::extract(QString::fromLatin1(MemberExtractor::unzipProgram),
                                 QStringLiteral("/dev/fd/%1").arg(file.descriptor()),
                                 manifestMember, {}, file.descriptor(), url.toLocalFile());
    if (manifest.isEmpty())
        throw AABInspectorError::emptyManifest();
    return infoFromManifest(manifest, url);
}

AABInfo infoFromManifest(const QByteArray &manifest, const QUrl &url) {
    const QString packageKey = QStringLiteral("package");
    const QString versionCodeKey = QStringLiteral("versionCode");
    const QString versionNameKey = QStringLiteral("versionName");
    const QHash<QString, QString> attributes =
        ManifestReader::rootAttributes(manifest, {packageKey, versionCodeKey, versionNameKey});

    const QString package = attributes.value(packageKey);
    if (package.isEmpty())
        throw AABInspectorError::packageNotFound();

    AABInfo info;
    info.applicationId = package;
    const auto versionCode = attributes.constFind(versionCodeKey);
    if (versionCode != attributes.constEnd())
        info.versionCode = ManifestReader::decimalInt64(*versionCode);
    const auto versionName = attributes.constFind(versionNameKey);
    if (versionName != attributes.constEnd())
        info.versionName = *versionName;
    info.fileURL = url;
    return info;
}

} // namespace AABInspector
