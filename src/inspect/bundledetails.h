#pragma once

#include "aabinfo.h"
#include "jarsignature.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// What the compiled manifest of the base module says beyond the package and version.
struct ManifestDetails {
    std::optional<qint64> minSdk;
    std::optional<qint64> targetSdk;
    bool debuggable = false;
    QStringList permissions; // uses-permission names, in the manifest's order, once each

    bool operator==(const ManifestDetails &) const = default;
};

// What the archive's list of members says.
struct ArchiveLayout {
    QStringList modules; // folders with a manifest/AndroidManifest.xml, base first
    QStringList abis;    // the <module>/lib/<abi>/ folders, sorted, once each
    // META-INF/MANIFEST.MF as the archive names it (without case); empty when there is none,
    // or more than one.
    QString jarManifest;
    // The JAR signers: each block META-INF/<name>.RSA, .EC or .DSA whose signature file
    // META-INF/<name>.SF is there too, by the block's name.
    struct Signer {
        QString file;
        QString block;
        bool operator==(const Signer &) const = default;
    };
    QList<Signer> signers;

    bool operator==(const ArchiveLayout &) const = default;
};

struct BundleDetails {
    AABInfo info;
    ManifestDetails manifest;
    QStringList modules;
    QStringList abis;
    qint64 size = 0; // of the file, in bytes
    BundleSigning signing;
};

namespace BundleDetailsReader {

// Blocking, like AABInspector::inspect (call it off the interface thread) and under the same
// bounds: a regular file only, read through its descriptor by /usr/bin/unzip, each output
// bounded. One listing of the members (two members of the same name are refused), then the
// manifest and the signature's members in one output; then, for a signed bundle, every member
// in one pass (MemberStream), each one hashed to check the signature as jarsigner does.
// Throws AABInspectorError.
[[nodiscard]] BundleDetails read(const QUrl &url);

// The manifest's details (uses-sdk, application's debuggable, uses-permission), attributes
// found by name or, when the names were stripped, by resource id. Throws
// AABInspectorError::malformedManifest when there is no root element.
[[nodiscard]] ManifestDetails manifestDetails(const QByteArray &manifest);

// The layout from `unzip -Z1`'s listing: one member name per line.
[[nodiscard]] ArchiveLayout layoutOf(const QByteArray &listing);

} // namespace BundleDetailsReader
