#include "exchange.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace Updater {

ExchangeResult exchangePaths(const QString &first, const QString &second, QString *error) {
    const QByteArray a = QFile::encodeName(first);
    const QByteArray b = QFile::encodeName(second);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
        return ExchangeResult::exchanged;
    const int code = errno;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    // EINVAL: the file system has no exchange; ENOSYS: the kernel has no renameat2.
    if (code == EINVAL || code == ENOSYS || code == EOPNOTSUPP)
        return ExchangeResult::unsupported;
    return ExchangeResult::failed;
}

} // namespace Updater
