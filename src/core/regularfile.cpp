#include "regularfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("dossier");
    if (S_ISFIFO(mode))
        return QStringLiteral("tube nommé");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("périphérique");
    if (S_ISSOCK(mode))
        return QStringLiteral("socket");
    return QStringLiteral("type de fichier inconnu");
}

} // namespace

QString RegularFile::describeError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("fichier introuvable");
    case EACCES:
    case EPERM:
        return QStringLiteral("lecture non autorisée");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques");
    case EIO:
        return QStringLiteral("erreur de lecture du disque");
    case ENAMETOOLONG:
        return QStringLiteral("nom trop long");
    default:
        return QStringLiteral("erreur système %1").arg(error);
    }
}

RegularFile::RegularFile(const QByteArray &path) {
    struct stat status {};
    if (path.isEmpty() || ::stat(path.constData(), &status) != 0) {
        const int error = path.isEmpty() ? ENOENT : errno;
        m_missing = error == ENOENT || error == ENOTDIR;
        m_failure = describeError(error);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        m_notRegular = true;
        m_failure = kindOf(status.st_mode);
        return;
    }
    // O_NONBLOCK: should the name have been swapped for a pipe since stat(), open() still
    // returns at once, and fstat() below tells what was really opened.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        m_missing = error == ENOENT;
        m_failure = describeError(error);
        return;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        m_notRegular = true;
        m_failure = kindOf(status.st_mode);
        ::close(fd);
        return;
    }
    m_fd = fd;
}

RegularFile::~RegularFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<QByteArray> RegularFile::readAll(qint64 limit) {
    if (m_fd < 0)
        return std::nullopt;
    // Read straight into one buffer of the file's size (one byte more, to see it grow); it
    // grows, doubling, only when the file does while being read.
    struct stat status {};
    const qint64 expected = ::fstat(m_fd, &status) == 0 ? qint64(status.st_size) : 0;
    QByteArray bytes;
    bytes.resize(qMin<qint64>(qMax<qint64>(4096, expected + 1), limit + 1));
    qint64 offset = 0;
    for (;;) {
        if (offset == bytes.size())
            bytes.resize(qMin<qint64>(bytes.size() * 2, limit + 1));
        const ssize_t count =
            ::pread(m_fd, bytes.data() + offset, size_t(bytes.size() - offset), offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            m_failure = describeError(errno);
            return std::nullopt;
        }
        offset += count;
        if (offset > limit) {
            m_failure = QStringLiteral("fichier trop volumineux");
            return std::nullopt;
        }
        if (count == 0) {
            bytes.truncate(offset);
            return bytes;
        }
    }
}
