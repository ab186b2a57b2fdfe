#include "aabinspector.h"

#include "manifestvalues.h"
#include "utf8.h"

AABInspectorError::AABInspectorError(const InspectFailure &failure)
    : Error(textOfUtf8(failure.text()))
    , m_kind(failure.kind()) {}

AABInspectorError AABInspectorError::unzipFailed(const QString &detail) {
    return AABInspectorError(InspectFailure::unzipFailed(detail.toStdString()));
}

AABInspectorError AABInspectorError::emptyManifest() {
    return AABInspectorError(InspectFailure::emptyManifest());
}

AABInspectorError AABInspectorError::malformedManifest() {
    return AABInspectorError(InspectFailure::malformedManifest());
}

AABInspectorError AABInspectorError::packageNotFound() {
    return AABInspectorError(InspectFailure::packageNotFound());
}

AABInspectorError AABInspectorError::notRegularFile(const QString &what) {
    return AABInspectorError(InspectFailure::notRegularFile(what.toStdString()));
}

AABInspectorError AABInspectorError::manifestTooLarge(qint64 limit) {
    return AABInspectorError(InspectFailure::manifestTooLarge(limit));
}

AABInspectorError AABInspectorError::duplicateMember(const QString &name) {
    return AABInspectorError(InspectFailure::duplicateMember(name.toStdString()));
}

namespace AABInspector {

QByteArray localPath(const QUrl &url) {
    if (!url.isLocalFile())
        return {};
    // toLocalFile() would turn bytes that are not UTF-8 into U+FFFD for good.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

namespace {

AABInfo infoOf(const ManifestValues &values, const QUrl &url) {
    AABInfo info;
    info.applicationId = textOfUtf8(values.applicationId);
    info.versionCode = values.versionCode;
    if (values.versionName)
        info.versionName = textOfUtf8(*values.versionName);
    info.fileURL = url;
    return info;
}

} // namespace

AABInfo inspect(const QUrl &url) {
    try {
        return infoOf(
            BundleManifest::inspect(localPath(url).toStdString(), url.toLocalFile().toStdString()),
            url);
    } catch (const InspectFailure &failure) {
        throw AABInspectorError(failure);
    }
}

AABInfo infoFromManifest(const QByteArray &manifest, const QUrl &url) {
    try {
        return infoOf(BundleManifest::valuesOf(
                          std::string_view(manifest.constData(), std::size_t(manifest.size()))),
                      url);
    } catch (const InspectFailure &failure) {
        throw AABInspectorError(failure);
    }
}

} // namespace AABInspector
