#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Files replaced all or nothing, and names that survive a power cut.
namespace DurableFile {

// Writes into a temporary file beside the target, then moves it over: a reader never sees a
// half-written file, and a failure leaves the old one as it was. The folder is synced after the
// rename. Returns the failure's text. Blocks on the disk: for worker threads and tools.
[[nodiscard]] std::optional<QString> replace(const QString &path, const QByteArray &bytes);

// A rename or a removal is only durable once the folder that holds the names is on disk too.
void syncFolder(const QString &folder);

} // namespace DurableFile
