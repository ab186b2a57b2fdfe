#pragma once

#include <QString>
#include <QStringList>

// The demo's sample bundles, built on the spot: two versions of com.example.demo and one of
// com.example.other.
namespace DemoSamples {

// Writes the bundles into `folder` (made if needed). Returns their absolute paths, or an empty
// list when one could not be written.
[[nodiscard]] QStringList write(const QString &folder);

} // namespace DemoSamples
