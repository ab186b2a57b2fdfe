#pragma once

#include "rootattributes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Reads the root element of a manifest compiled by the Android resource compiler (an XmlNode
// protobuf message). Only the fields the bundle inspection needs are looked at. The Qt face of
// RootAttributes (plain/rootattributes.h), which does the reading.
namespace ManifestReader {

// Field numbers of the published aapt2 resource schema that are read.
namespace Fields = RootAttributes::Fields;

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
