#include "historylock.h"

#include "durablefile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

HistoryLock::HistoryLock(const QString &folder, std::chrono::milliseconds bound) {
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(fileName));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int openError = errno;
    // A lock file made by another user of a shared folder can still be locked for reading.
    if (fd < 0 && (openError == EACCES || openError == EPERM || openError == EROFS))
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A folder where no lock file can be made is one where no history can be written
        // either: no other writer can come in between, and the write itself says why it fails.
        m_needless = openError == EACCES || openError == EPERM || openError == EROFS;
        m_failure = DurableFile::describeWriteError(openError);
        return;
    }
    const QDeadlineTimer deadline(bound);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_failure = DurableFile::describeWriteError(errno);
            break;
        }
        if (deadline.hasExpired()) {
            m_failure = QCoreApplication::translate(
                            "HistoryLock", "un autre programme Vantrove l'écrit depuis plus de "
                                           "%1 s")
                            .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
}

HistoryLock::~HistoryLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

QString markFolder(const QString &folder) {
    return folder + QStringLiteral("/sending");
}

QByteArray markPath(const QString &folder, const QUuid &row) {
    return QFile::encodeName(markFolder(folder) + QLatin1Char('/') +
                             row.toString(QUuid::WithoutBraces) + QStringLiteral(".lock"));
}

} // namespace

SendingMark::SendingMark(const QString &folder, const QUuid &row)
    : m_path(markPath(folder, row)) {
    // Without a mark the row is only ever repaired too early, never lost: a failure is silent.
    QDir().mkpath(folder);
    (void)::mkdir(QFile::encodeName(markFolder(folder)).constData(), 0700);
    m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SendingMark::~SendingMark() {
    if (m_fd < 0)
        return;
    // Removed while held: one who opens it meanwhile finds it free only once the row's last
    // state is written.
    ::unlink(m_path.constData());
    ::close(m_fd);
}

bool SendingMark::isHeld(const QString &folder, const QUuid &row) {
    const QByteArray path = markPath(folder, row);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void SendingMark::removeStale(const QString &folder) {
    const QDir marks(markFolder(folder));
    const QStringList names = marks.entryList({QStringLiteral("*.lock")}, QDir::Files);
    for (const QString &name : names) {
        const QUuid row = QUuid::fromString(name.chopped(5));
        if (!row.isNull() && !isHeld(folder, row))
            ::unlink(markPath(folder, row).constData());
    }
}
