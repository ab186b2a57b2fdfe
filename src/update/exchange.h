#pragma once

#include <QString>

namespace Updater {

// How an exchange of two paths ended.
enum class ExchangeResult {
    exchanged,   // each path now names what the other named, in one step
    unsupported, // the file system (or the kernel) cannot exchange: nothing was changed
    failed,      // refused (rights, a missing path, another file system...): nothing was changed
};

// Exchanges two existing paths of one file system atomically (renameat2 with RENAME_EXCHANGE,
// Linux 3.15 and later; ext4, xfs, btrfs and tmpfs support it): at every instant each path
// names a whole folder, the old one or the new one. `error` receives the system's text when it
// did not happen.
ExchangeResult exchangePaths(const QString &first, const QString &second, QString *error);

} // namespace Updater
