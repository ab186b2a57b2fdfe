#pragma once

#include <QByteArray>
#include <QUrl>

// A file named on a command line, as a file URL that keeps the exact bytes of its name: a
// relative path is joined to `folder` (the bytes of the working folder), and every byte that is
// not unreserved is percent-encoded, so a name that is not UTF-8 still opens (see
// AABInspector::localPath, which gives the bytes back).
[[nodiscard]] QUrl fileUrlOfArgument(const QByteArray &argument, const QByteArray &folder);

// The file URL of an absolute path given as bytes.
[[nodiscard]] QUrl fileUrlOfPath(const QByteArray &path);
