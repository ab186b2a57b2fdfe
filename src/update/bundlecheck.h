#pragma once

#include <QString>

namespace Updater {

// The bundle to install from an extracted archive: "Vantrove.app" if present, otherwise the
// first entry whose name ends in ".app". Throws UpdaterError::badArchive.
[[nodiscard]] QString findApp(const QString &dir);

// A bundle that can replace the installed one: the bundle, its bin folder and bin/vantrove are
// no symbolic links, the folders are real folders, and bin/vantrove is a regular executable
// file. Throws UpdaterError::badArchive naming what is wrong. Blocks on the disk.
void checkBundleLayout(const QString &bundle);

} // namespace Updater
