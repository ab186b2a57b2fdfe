#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Opens a file for reading only when it is a regular file (after following links), without ever
// waiting in open(), as OpenRegular::open does (openregular.h), and reads it. The path is given
// as the bytes the file system knows it by (QFile::encodeName of a QString path, or the bytes of
// a file URL).
class RegularFile {
public:
    explicit RegularFile(const QByteArray &path);
    ~RegularFile();
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // Nothing exists under the name (or a folder on the way is missing).
    [[nodiscard]] bool isMissing() const { return m_missing; }
    // Something exists but it is not a regular file.
    [[nodiscard]] bool isNotRegular() const { return m_notRegular; }
    // Why the file is not open or could not be read, in French, e.g. "fichier introuvable",
    // "tube nommé", "lecture non autorisée"; empty while nothing failed.
    [[nodiscard]] QString failure() const { return m_failure; }

    // Close-on-exec; -1 when not open.
    [[nodiscard]] int descriptor() const { return m_fd; }

    // The whole content, read from the start; absent with failure() set when reading fails or
    // the file holds more than `limit` bytes (nothing beyond limit + 1 bytes is ever read).
    [[nodiscard]] std::optional<QByteArray> readAll(qint64 limit);

    // A French text for an errno value of open() or read().
    [[nodiscard]] static QString describeError(int error);

private:
    int m_fd = -1;
    bool m_missing = false;
    bool m_notRegular = false;
    QString m_failure;
};
