#pragma once

#include <QByteArray>
#include <QString>

// Takes one member out of a zip archive with an unzip tool that writes it to standard output.
namespace MemberExtractor {

inline constexpr auto unzipProgram = "/usr/bin/unzip";

// unzip takes an archive name holding `*`, `?` or `[` as a pattern and extracts from every
// file of the folder that it matches ("a?c.aab" also reads "abc.aab", "[ab].aab" reads "a.aab"
// instead). This writes the name so that the pattern matches only the file itself: each of those
// characters in a one-character class, and backslashes, which are escapes in a pattern, doubled.
// unzip matches only the last path component, so the folders are left as they are.
[[nodiscard]] QString archiveArgument(const QString &path);

// Runs `<program> -p <archiveArgument(archive)> <member>` (no shell) and returns what it wrote to
// standard output, possibly nothing. Both output pipes are drained while the tool runs, so a tool
// that writes a lot to standard error cannot block. Throws AABInspectorError::unzipFailed when the
// tool cannot start or exits with a status other than 0.
[[nodiscard]] QByteArray extract(const QString &program, const QString &archivePath,
                                 const QString &member);

} // namespace MemberExtractor
