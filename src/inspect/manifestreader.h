#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Reads the root element of a manifest compiled by the Android resource compiler (an XmlNode
// protobuf message). Only the fields the bundle inspection needs are looked at.
namespace ManifestReader {

// Field numbers of the published aapt2 resource schema that are read.
namespace Fields {
constexpr qint64 nodeElement = 1;
constexpr qint64 elementAttribute = 4;
constexpr qint64 attributeName = 2;
constexpr qint64 attributeValue = 3;
constexpr qint64 attributeCompiledItem = 6;
constexpr qint64 itemPrimitive = 7;
constexpr qint64 primitiveIntDecimal = 6;
constexpr qint64 primitiveIntHexadecimal = 7;
} // namespace Fields

// Attributes of the first element, by local name (namespaces ignored, later duplicates win).
// A text value wins over a compiled integer, which is written in decimal. Throws
// AABInspectorError::malformedManifest when there is no root element. When `only` is not empty,
// attributes with other names are stepped over and never stored: memory then stays bounded by
// the size of the manifest whatever it holds, and time grows with its length only.
[[nodiscard]] QHash<QString, QString> rootAttributes(const QByteArray &manifest,
                                                     const QStringList &only = {});

// A decimal signed 64-bit integer: an optional single sign, then ASCII digits and nothing else.
[[nodiscard]] std::optional<qint64> decimalInt64(const QString &text);

} // namespace ManifestReader
