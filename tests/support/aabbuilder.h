#pragma once

#include "testsigner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// Builds small Android App Bundles for tests: a compiled manifest (aapt2's protobuf XmlNode)
// written by hand, zipped with the real /usr/bin/zip as base/manifest/AndroidManifest.xml.
namespace AabBuilder {

// Protobuf wire format pieces.
[[nodiscard]] QByteArray varint(quint64 value);
[[nodiscard]] QByteArray tag(quint64 number, int wireType);
[[nodiscard]] QByteArray varintField(quint64 number, quint64 value);
[[nodiscard]] QByteArray lengthDelimitedField(quint64 number, const QByteArray &payload);

// One attribute of an element. Name and text are raw bytes so that a test can store anything,
// including invalid UTF-8.
struct Attribute {
    QByteArray name;
    std::optional<QByteArray> text;         // XmlAttribute.value
    std::optional<quint64> compiledDecimal; // compiled_item.prim.int_decimal_value
    std::optional<quint64> compiledHex;     // compiled_item.prim.int_hexadecimal_value
    std::optional<bool> compiledBoolean;    // compiled_item.prim.boolean_value
    QByteArray namespaceUri;                // left out when empty
    std::optional<quint32> resourceId;      // XmlAttribute.resource_id

    [[nodiscard]] static Attribute withText(const QString &name, const QString &text);
    [[nodiscard]] static Attribute withDecimal(const QString &name, quint64 value);
    [[nodiscard]] static Attribute withHex(const QString &name, quint64 value);
    // In the android namespace, as the resource compiler writes versionCode and friends.
    [[nodiscard]] Attribute inAndroidNamespace() const;
};

inline constexpr auto androidNamespace = "http://schemas.android.com/apk/res/android";

[[nodiscard]] QByteArray attribute(const Attribute &attribute);
// An XmlElement message; `children` are XmlNode messages (see elementNode()).
[[nodiscard]] QByteArray element(const QString &name, const QList<Attribute> &attributes,
                                 const QList<QByteArray> &children = {},
                                 bool declareAndroidNamespace = false);
// An XmlNode holding an element.
[[nodiscard]] QByteArray elementNode(const QByteArray &element);
// An XmlNode holding only text.
[[nodiscard]] QByteArray textNode(const QString &text);
// A whole manifest file: an XmlNode whose root element is <manifest> with these attributes.
[[nodiscard]] QByteArray manifest(const QList<Attribute> &rootAttributes,
                                  const QList<QByteArray> &children = {});
// The SDK levels of manifestFor(): a target that Play takes today.
inline constexpr qint64 minSdk = 24;
inline constexpr qint64 targetSdk = 36;

// The manifest of a bundle as real toolchains write it: package as text, versionCode as text
// and compiled decimal, versionName as text; absent values are left out; uses-sdk with minSdk
// and targetSdk above.
[[nodiscard]] QByteArray manifestFor(const QString &package, std::optional<qint64> versionCode,
                                     std::optional<QString> versionName);

// One component under `application`, as an XmlNode: android:name, android:exported when given,
// an intent-filter (MAIN/LAUNCHER) when asked, and any other attributes.
struct Component {
    QString kind = QStringLiteral("activity");
    QString name;
    std::optional<bool> exported;
    bool intentFilter = false;
    QList<Attribute> extra;
};
[[nodiscard]] QByteArray componentNode(const Component &component);

// A manifest as aapt2 writes it (attributes with their resource ids): package, versionCode,
// uses-sdk with minSdk and the target (left out when absent), a uses-permission per permission,
// a required uses-feature per feature, then `application` holding the components.
struct ManifestShape {
    QString package;
    qint64 versionCode = 1;
    std::optional<qint64> targetSdk = AabBuilder::targetSdk;
    QStringList permissions;
    QStringList features;
    QList<Component> components;
};
[[nodiscard]] QByteArray manifestOf(const ManifestShape &shape);

// A small ELF shared object as a linker writes its headers: the file header of that class
// (32 or 64 bits, little-endian) and machine, then one PT_LOAD program header per alignment
// given (plus a PT_DYNAMIC, which is not a load segment), then some padding. Enough for
// `readelf -lW` to read.
[[nodiscard]] QByteArray elfLibrary(int bits, quint16 machine, const QList<quint64> &loadAligns);
// The machines of Android's ABIs.
inline constexpr quint16 machineArm = 40;
inline constexpr quint16 machineAarch64 = 183;
inline constexpr quint16 machineX86 = 3;
inline constexpr quint16 machineX8664 = 62;

inline constexpr auto manifestMember = "base/manifest/AndroidManifest.xml";

// Writes a zip archive at `path` (replacing any file there, making its folder) holding these
// members, given as (path inside the archive, content). Returns false, with a warning, when zip
// fails; zip refuses an archive with no members at all.
[[nodiscard]] bool writeZip(const QString &path,
                            const QList<std::pair<QString, QByteArray>> &members);

// A bundle at `path` with a manifest from manifestFor() and a BundleConfig.pb beside it, as a
// real bundle has, signed with TestSigner's release key. Returns the absolute path of the file written, or an empty text on failure.
[[nodiscard]] QString writeBundle(const QString &path, const QString &package,
                                  std::optional<qint64> versionCode = std::nullopt,
                                  std::optional<QString> versionName = std::nullopt);

// The same with a manifest of one's own (or none when absent) and other members.
[[nodiscard]] QString
writeBundleWith(const QString &path, const std::optional<QByteArray> &manifest,
                const QList<std::pair<QString, QByteArray>> &otherMembers = {});

// A bundle with this manifest and other members, signed with the key (META-INF first, as the
// signing tools put it).
[[nodiscard]] QString writeSignedBundleWith(const QString &path, const QByteArray &manifest,
                                            const QList<std::pair<QString, QByteArray>> &otherMembers,
                                            TestSigner::Key key);

// Changes an archive in place with the real zip tool: replaces (or adds) one member with these
// bytes, or deletes members. False, with a warning, when zip fails.
[[nodiscard]] bool replaceMember(const QString &archive, const QString &member,
                                 const QByteArray &content);
[[nodiscard]] bool deleteMembers(const QString &archive, const QStringList &members);
// One member's bytes, as /usr/bin/unzip -p gives them (empty when it fails).
[[nodiscard]] QByteArray memberOf(const QString &archive, const QString &member);

} // namespace AabBuilder
