#pragma once

#include "aabinfo.h"
#include "jarsignature.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One component under a manifest's `application`: an activity, activity-alias, service,
// receiver or provider.
struct ManifestComponent {
    QString module; // the module whose manifest declares it
    QString kind;   // the element's name: "activity", "service", …
    QString name;   // android:name as written (".MainActivity" stays relative)
    std::optional<bool> exported; // android:exported; absent when not set or not a boolean
    bool exportedSet = false;     // android:exported is there, a boolean or a resource ("@bool/…")
    bool intentFilter = false;    // holds at least one intent-filter
    bool foregroundServiceType = false; // sets android:foregroundServiceType
    QString permission;                 // android:permission, empty when none

    bool operator==(const ManifestComponent &) const = default;
};

// How Play delivers a module (its manifest's dist:module / dist:delivery).
enum class ModuleDelivery { installTime, onDemand, fastFollow, unknown };

// What a compiled manifest says beyond the package and version.
struct ManifestDetails {
    std::optional<qint64> minSdk;
    std::optional<qint64> targetSdk;
    bool debuggable = false;
    QStringList permissions; // uses-permission names, in the manifest's order, once each
    // uses-feature names that are required (android:required not false), once each.
    QStringList requiredFeatures;
    QList<ManifestComponent> components; // in the manifest's order, module left empty
    // From dist:module: an asset pack, and how the module is delivered (a manifest without
    // dist:module, as a base module's, is delivered at install).
    bool assetPack = false;
    ModuleDelivery delivery = ModuleDelivery::installTime;

    bool operator==(const ManifestDetails &) const = default;
};

// One native library, `<module>/lib/<abi>/<name>.so`, and what its ELF headers say.
struct NativeLibrary {
    QString path;
    QString abi;
    std::optional<qint64> align; // the smallest p_align of its PT_LOAD segments
    int bits = 0;                // 32 or 64, the ELF class
    quint16 machine = 0;         // e_machine
    QString problem;             // French, when the headers could not be read (align absent)

    bool operator==(const NativeLibrary &) const = default;
};

// The sizes of a module's members in the archive, in bytes.
struct ModuleSize {
    QString name;
    qint64 compressed = 0;
    qint64 uncompressed = 0;
    // What any one device downloads of it at least: the compressed members less the native
    // libraries of every ABI but the smallest and less the resources of one screen density,
    // which Play splits per device.
    qint64 leastCompressed = 0;
    bool assetPack = false;
    ModuleDelivery delivery = ModuleDelivery::installTime;

    bool operator==(const ModuleSize &) const = default;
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
    QList<NativeLibrary> nativeLibraries;  // in the archive's order
    QList<ManifestComponent> components;   // of every module, base first
    QList<ModuleSize> moduleSizes;         // in the order of `modules`
    bool mapping = false;       // BUNDLE-METADATA holds an R8/ProGuard mapping file
    bool nativeSymbols = false; // BUNDLE-METADATA holds native debug symbols
    bool dexCode = false;       // a module holds dex code
};

namespace BundleDetailsReader {

// Blocking, like AABInspector::inspect (call it off the interface thread) and under the same
// bounds: a regular file only, read through its descriptor by /usr/bin/unzip, each output
// bounded. One listing of the members with their sizes (two members of the same name are
// refused), then every module's manifest and the signature's members in one output; then, for a
// signed bundle, every member in one pass (MemberStream), each one hashed to check the signature
// as jarsigner does, the first bytes of each native library read for its ELF headers; an
// unsigned bundle with native libraries gets a pass over those libraries alone.
// Throws AABInspectorError.
[[nodiscard]] BundleDetails read(const QUrl &url);

// The manifest's details (uses-sdk, application's debuggable and components, uses-permission,
// uses-feature, dist:module), attributes found by name or, when the names were stripped, by
// resource id. Throws AABInspectorError::malformedManifest when there is no root element.
[[nodiscard]] ManifestDetails manifestDetails(const QByteArray &manifest);

// The layout from `unzip -Z1`'s listing: one member name per line.
[[nodiscard]] ArchiveLayout layoutOf(const QByteArray &listing);

} // namespace BundleDetailsReader
