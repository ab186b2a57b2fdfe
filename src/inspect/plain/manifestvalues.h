#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Package name, version code and version name of a bundle's compiled manifest, in plain C++ (no
// Qt): the whole reading that the Qt-free `vantrove-cli inspect` does and AABInspector wraps.
struct ManifestValues {
    std::string applicationId; // UTF-8
    std::optional<std::int64_t> versionCode;
    std::optional<std::string> versionName; // UTF-8
};

namespace BundleManifest {

inline constexpr auto member = "base/manifest/AndroidManifest.xml";

// Blocking: runs /usr/bin/unzip and waits for it. Only a regular file (after following links) is
// opened, and only without blocking: a folder, a named pipe, a device or a socket is refused
// before anything reads from it. `path` is the bytes the file system knows the file by;
// `shownName` (UTF-8) is how unzip's messages name it. Throws InspectFailure.
[[nodiscard]] ManifestValues inspect(const std::string &path, std::string_view shownName);

// The values of an extracted manifest. Throws InspectFailure.
[[nodiscard]] ManifestValues valuesOf(std::string_view manifest);

} // namespace BundleManifest
