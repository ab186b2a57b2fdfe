#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Runs an unzip tool that writes a member to standard output, under bounds, in plain C++ (no
// Qt; MemberExtractor is its Qt face).
namespace UnzipRunner {

inline constexpr auto unzipProgram = "/usr/bin/unzip";

// What one run may cost. A compiled manifest is a few kilobytes; anything near these bounds is a
// damaged or hostile archive, not a bundle.
struct Limits {
    std::int64_t maxOutput = 16 * 1024 * 1024;
    std::chrono::milliseconds timeout{60000};
};

// Runs `<program> <arguments>` (no shell) and returns what it wrote to standard output, possibly
// nothing. Both output pipes are drained while the tool runs, so a tool that writes a lot to
// standard error cannot block; of standard error only the first 64 KiB are kept. The tool reads
// /dev/null as standard input, runs in a session of its own (no terminal to prompt on, so an
// encrypted member fails instead of waiting for a password) and is killed if this process dies.
// `passedDescriptor`, when not -1, is a descriptor opened with close-on-exec that the tool alone
// inherits (the archive as /dev/fd/<n>); the tool's messages then name `shownName` wherever
// they name `archive`.
// Throws InspectFailure: unzipFailed when the tool cannot start, exits with a status other than
// 0 (the detail is its standard error, trimmed, when that is UTF-8 and not empty, else the
// status) or outlives the time limit; manifestTooLarge once the output passes the size limit
// (the tool is killed then, and the output is not read further).
[[nodiscard]] std::string run(const std::string &program, const std::vector<std::string> &arguments,
                              std::string_view archive, const Limits &limits = {},
                              int passedDescriptor = -1, std::string_view shownName = {});

// Takes the tool's standard output a piece at a time, as it comes. It may throw: the tool is
// killed then, and what it threw goes on.
using Sink = std::function<void(const char *bytes, std::size_t count)>;

// The same run with the output handed to `sink` instead of kept: nothing bounds its size here
// (the sink does), only the time. Throws InspectFailure::unzipFailed as run() does.
void stream(const std::string &program, const std::vector<std::string> &arguments,
            std::string_view archive, std::chrono::milliseconds timeout, const Sink &sink,
            int passedDescriptor = -1, std::string_view shownName = {});

} // namespace UnzipRunner
