#pragma once

#include "aabinfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The JAR signature of a bundle (META-INF/*.SF with its PKCS#7 block *.RSA, *.EC or *.DSA), as
// the signing tools of Android write it and Play checks it.
struct BundleSigning {
    // A signature block and its signature file are in META-INF.
    bool isSigned = false;
    // The PKCS#7 signature verifies over the signature file (the certificate's chain is not
    // looked at: upload keys are self-signed).
    bool verified = false;
    // The signer's certificate: SHA-256 and SHA-1 of its DER form, upper-case hex bytes joined by
    // colons, as `keytool -printcert` prints them; empty when none could be read.
    QString certSha256;
    QString certSha1;
    // "CN=…, OU=…, O=…, C=…", most specific first, as keytool prints it.
    QString subject;
    QDateTime notAfter; // UTC; invalid when unknown
    // Signed with the key the Android tools make for debug builds (CN=Android Debug).
    bool debugCertificate = false;
    // Why the signature could not be read, in French; empty when it was.
    QString problem;

    bool operator==(const BundleSigning &) const = default;
};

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
    // The JAR signature's members, when there is a pair: META-INF/<name>.SF and its block.
    QString signatureFile;
    QString signatureBlock;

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
// bounded. One listing of the members, then the manifest, the signature file and the signature
// block. Throws AABInspectorError.
[[nodiscard]] BundleDetails read(const QUrl &url);

// The manifest's details (uses-sdk, application's debuggable, uses-permission), attributes
// found by name or, when the names were stripped, by resource id. Throws
// AABInspectorError::malformedManifest when there is no root element.
[[nodiscard]] ManifestDetails manifestDetails(const QByteArray &manifest);

// The layout from `unzip -Z1`'s listing: one member name per line.
[[nodiscard]] ArchiveLayout layoutOf(const QByteArray &listing);

// The signature from a signature block (DER PKCS#7) and the signature file it signs.
[[nodiscard]] BundleSigning signingOf(const QByteArray &block, const QByteArray &signatureFile);

} // namespace BundleDetailsReader
