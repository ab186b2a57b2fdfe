#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the root element of a manifest compiled by the Android resource compiler (an XmlNode
// protobuf message), in plain C++ (ManifestReader is its Qt face). Only the fields the bundle
// inspection needs are looked at.
namespace RootAttributes {

// Field numbers of the published aapt2 resource schema that are read.
namespace Fields {
constexpr std::int64_t nodeElement = 1;
constexpr std::int64_t elementAttribute = 4;
constexpr std::int64_t attributeName = 2;
constexpr std::int64_t attributeValue = 3;
constexpr std::int64_t attributeCompiledItem = 6;
constexpr std::int64_t itemPrimitive = 7;
constexpr std::int64_t primitiveIntDecimal = 6;
constexpr std::int64_t primitiveIntHexadecimal = 7;
} // namespace Fields

// Attributes of the first element, by local name (namespaces ignored, later duplicates win),
// names and values UTF-8; a name or text value that is not valid UTF-8 is passed over. A text
// value wins over a compiled integer, which is written in decimal. Throws
// InspectFailure::malformedManifest when there is no root element. When `only` is not empty,
// attributes with other names are stepped over and never stored: memory then stays bounded by
// the size of the manifest whatever it holds, and time grows with its length only.
[[nodiscard]] std::map<std::string, std::string> read(std::string_view manifest,
                                                      const std::vector<std::string> &only = {});

// A decimal signed 64-bit integer: an optional single sign, then ASCII digits and nothing else.
[[nodiscard]] std::optional<std::int64_t> decimalInt64(std::string_view text);

} // namespace RootAttributes
