#pragma once

#include <QByteArray>
#include <QString>

// Takes one member out of a zip archive with an unzip tool that writes it to standard output.
namespace MemberExtractor {

inline constexpr auto unzipProgram = "/usr/bin/unzip";

// Runs `<program> -p <archive> <member>` (no shell) and returns what it wrote to standard output,
// possibly nothing. Both output pipes are drained while the tool runs, so a tool that writes a
// lot to standard error cannot block. Throws AABInspectorError::unzipFailed when the tool cannot
// start or exits with a status other than 0.
[[nodiscard]] QByteArray extract(const QString &program, const QString &archivePath,
                                 const QString &member);

} // namespace MemberExtractor
