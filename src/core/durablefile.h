#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files replaced all or nothing, and names that survive a power cut.
namespace DurableFile {

// Writes into a temporary file beside the target (name.XXXXXX), syncs it, then renames it over
// the target: a reader never sees a half-written file, and a failure leaves the old one as it
// was and removes the temporary. A symbolic link is written through: the file it ends at is
// replaced. An existing file keeps its permission bits; a new one is readable by its owner only.
// The folder is synced after the rename. Returns the failure's French text ("disque plein",
// "dossier en lecture seule", …). Blocks on the disk: for worker threads and tools.
[[nodiscard]] std::optional<QString> replace(const QString &path, const QByteArray &bytes);

// A French text for an errno value of a write: creating, writing, syncing or renaming a file.
[[nodiscard]] QString describeWriteError(int error);

// A rename or a removal is only durable once the folder that holds the names is on disk too.
void syncFolder(const QString &folder);

} // namespace DurableFile
