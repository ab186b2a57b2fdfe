#include "durablefile.h"

#include <QFile>
#include <QFileInfo>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a path ends at once its symbolic links are followed (at most 32 of them); the path
// itself when it is not a link.
QByteArray finalTarget(const QByteArray &path) {
    QByteArray current = path;
    for (int depth = 0; depth < 32; ++depth) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (size < 0 || size >= target.size())
            return current;
        target.truncate(size);
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            target = (slash < 0 ? QByteArray(".") : current.left(slash)) + '/' + target;
        }
        current = target;
    }
    return current;
}

} // namespace

namespace DurableFile {

QString describeWriteError(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("DurableFile", "disque plein");
    case EROFS:
        return QCoreApplication::translate("DurableFile", "système de fichiers en lecture seule");
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("DurableFile", "dossier en lecture seule pour toi");
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate("DurableFile", "dossier introuvable");
    case EIO:
        return QCoreApplication::translate("DurableFile", "erreur d'écriture du disque");
    case ENAMETOOLONG:
        return QCoreApplication::translate("DurableFile", "nom trop long");
    default:
        return QCoreApplication::translate("DurableFile", "erreur système %1").arg(error);
    }
}

std::optional<QString> replace(const QString &path, const QByteArray &bytes) {
    const QByteArray target = finalTarget(QFile::encodeName(path));
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return describeWriteError(errno);
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return std::optional<QString>(describeWriteError(error));
    };
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        (void)::fchmod(fd, existing.st_mode & 07777);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        written += count;
    }
    // A full disk may only show here, when the data is written out.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return describeWriteError(error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return describeWriteError(error);
    }
    syncFolder(QFileInfo(QFile::decodeName(target)).absolutePath());
    return std::nullopt;
}

void syncFolder(const QString &folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace DurableFile
