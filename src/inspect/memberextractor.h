#pragma once

#include "unziprunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

// Takes one member out of a zip archive with an unzip tool that writes it to standard output.
// The Qt face of UnzipRunner (plain/unziprunner.h), which runs the tool.
namespace MemberExtractor {

inline constexpr auto unzipProgram = UnzipRunner::unzipProgram;

// What one extraction may cost (a compiled manifest is a few kilobytes).
using Limits = UnzipRunner::Limits;

// Runs `<program> -p <archive> <member>` (no shell) and returns what it wrote to standard output,
// possibly nothing. Both output pipes are drained while the tool runs, so a tool that writes a lot
// to standard error cannot block. The tool reads /dev/null as standard input, runs in a session
// of its own (no terminal to prompt on, so an encrypted member fails instead of waiting for a
// password) and is killed if this process dies. `passedDescriptor`, when not -1, is a descriptor
// opened with close-on-exec that the tool alone inherits (the archive as /dev/fd/<n>); the
// tool's messages then name `shownName` wherever they name `archive`.
// Throws AABInspectorError: unzipFailed when the tool cannot start, exits with a status other
// than 0 or outlives the time limit; manifestTooLarge once the output passes the size limit (the
// tool is killed then, and the output is not read further).
[[nodiscard]] QByteArray extract(const QString &program, const QString &archive,
                                 const QString &member, const Limits &limits = {},
                                 int passedDescriptor = -1, const QString &shownName = {});

// The same for any arguments (`-Z1 <archive>` lists the members' names): runs `<program>
// <arguments>` under the same bounds and returns its standard output. `archive` is only the text
// replaced by `shownName` in the tool's messages.
[[nodiscard]] QByteArray run(const QString &program, const QStringList &arguments,
                             const QString &archive, const Limits &limits = {},
                             int passedDescriptor = -1, const QString &shownName = {});

// The same run with its output handed to `sink` a piece at a time (see UnzipRunner::stream):
// bounded in time only, the sink bounding the size. What the sink throws goes on, the tool
// killed.
void stream(const QString &program, const QStringList &arguments, const QString &archive,
            std::chrono::milliseconds timeout, const UnzipRunner::Sink &sink,
            int passedDescriptor = -1, const QString &shownName = {});

} // namespace MemberExtractor
