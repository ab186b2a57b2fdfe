#pragma once

// vantrove-cli is a small front without Qt that serves `inspect FILE…` and `--version` itself
// and replaces itself (exec) with one of the two Qt programs beside it for every other command:
// vantrove-cli-local for the commands that read local files and vantrove-cli-network for those
// that talk to Google or to the update feed. Each command then loads only what it needs.
namespace Handover {

inline constexpr char localProgram[] = "vantrove-cli-local";
inline constexpr char networkProgram[] = "vantrove-cli-network";

// Whether the command named by this argument talks to the network or the credential store.
[[nodiscard]] bool isNetworkCommand(const char *command);

// Whether it is one of the local commands vantrove-cli-local serves.
[[nodiscard]] bool isLocalCommand(const char *command);

// Replaces this process with `program`, found in the folder of this program's own file, with
// the same arguments; returns only when that failed, with the exit status to end with (after
// saying why on standard error).
int execBeside(const char *program, char *argv[]);

} // namespace Handover
