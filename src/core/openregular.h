#pragma once

#include <string>
#include <string_view>

// Plain C++ (no Qt), shared by RegularFile and the Qt-free command-line front: opens a file for
// reading only when it is a regular file (after following links), without ever waiting in
// open(). The name is looked at with stat() first, which opens nothing, then opened
// non-blocking and checked again on the descriptor, so that a named pipe, a device, a socket or
// a folder put in its place is refused instead of read. The path is the bytes the file system
// knows the file by.
namespace OpenRegular {

struct Opened {
    int descriptor = -1;     // close-on-exec; -1 when not open
    bool missing = false;    // nothing exists under the name (or a folder on the way is missing)
    bool notRegular = false; // something exists but it is not a regular file
    // Why the file is not open, in French (UTF-8): "fichier introuvable", "tube nommé"…
    std::string failure;
};

// The caller owns the descriptor and closes it.
[[nodiscard]] Opened open(const std::string &path);

// A French text for an errno value of open() or read().
[[nodiscard]] std::string describeError(int error);

} // namespace OpenRegular

// The bytes of a command-line file argument as an absolute path: a relative one is joined to the
// bytes of a folder. Nothing is decoded.
namespace PathBytes {

[[nodiscard]] std::string joined(std::string_view argument, std::string_view folder);
// Joined to the working folder as getcwd() gives it.
[[nodiscard]] std::string absolute(std::string_view argument);

// The path by which the command-line tool opens and names a file argument: absolute, with "."
// segments, ".." segments and repeated slashes taken out by text alone, a final slash kept;
// empty for an empty argument (which names no file).
[[nodiscard]] std::string commandLinePath(std::string_view argument);

} // namespace PathBytes
