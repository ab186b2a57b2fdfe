#pragma once

// The commands that talk to Google or to the update feed live in a program of their own,
// vantrove-cli-network, beside vantrove-cli: the local commands then load none of the network,
// credential-store or signature libraries.
namespace NetworkCommands {

inline constexpr char program[] = "vantrove-cli-network";

// Whether the command named by this argument is one of them.
[[nodiscard]] bool isNetworkCommand(const char *command);

// Replaces this process with vantrove-cli-network and the same arguments; returns only when
// that failed, with the exit status to end with (after saying why on standard error).
int handOver(char *argv[]);

} // namespace NetworkCommands
