#include "updater.h"
#include "worklock.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Updater {

QString workFolderLockPath(const QString &workDir) {
    return workDir + QStringLiteral("/lock");
}

std::unique_ptr<WorkFolderLock> WorkFolderLock::takeShared(const QString &workDir) {
    return lockAt(workDir, O_RDWR | O_CREAT, LOCK_SH | LOCK_NB);
}

std::unique_ptr<WorkFolderLock> WorkFolderLock::tryExclusive(const QString &workDir) {
    return lockAt(workDir, O_RDWR, LOCK_EX | LOCK_NB);
}

WorkFolderLock::~WorkFolderLock() {
    ::close(m_fd);
}

// The lock counts only if the file is still the one at its path: a folder removed between the
// open and the lock would otherwise be taken for live.
std::unique_ptr<WorkFolderLock> WorkFolderLock::lockAt(const QString &workDir, int flags,
                                                       int operation) {
    const QByteArray path = QFile::encodeName(workFolderLockPath(workDir));
    const int fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    struct stat opened {
    }, named{};
    if (::flock(fd, operation) != 0 || ::fstat(fd, &opened) != 0 ||
        ::stat(path.constData(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<WorkFolderLock>(new WorkFolderLock(fd));
}

namespace {

enum class Leftover { removed, live, kept };

// A work folder is dead when nobody holds its lock. One without a lock file is being made right
// now, or its attempt died before the first step: only its age can tell those apart.
Leftover removeIfDead(const QFileInfo &folder, const QDateTime &oldEnough) {
    const QString path = folder.absoluteFilePath();
    std::unique_ptr<WorkFolderLock> lock;
    if (QFileInfo::exists(workFolderLockPath(path))) {
        lock = WorkFolderLock::tryExclusive(path);
        if (!lock)
            return Leftover::live;
    } else if (folder.lastModified().toUTC() > oldEnough) {
        return Leftover::live;
    }
    return QDir(path).removeRecursively() ? Leftover::removed : Leftover::kept;
}

} // namespace

QCoro::Task<QStringList> removeUpdateLeftovers(QString runningBundlePath) {
    const QString bundle = QDir::cleanPath(runningBundlePath);
    const QString parent = QFileInfo(bundle).path();
    const QString name = QFileInfo(bundle).fileName();
    QFuture<QStringList> removing = QtConcurrent::run([parent, name] {
        QStringList removed;
        bool live = false;
        const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(
            -std::chrono::duration_cast<std::chrono::seconds>(unlockedWorkFolderAge).count());
        const QFileInfoList folders = QDir(parent).entryInfoList(
            {QStringLiteral(".vantrove-update-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &folder : folders) {
            const Leftover outcome = removeIfDead(folder, limit);
            if (outcome == Leftover::removed)
                removed.append(folder.fileName());
            live = live || outcome == Leftover::live;
        }
        // An old copy may still be the way back of an update under way.
        if (live)
            return removed;
        const QFileInfoList copies = QDir(parent).entryInfoList(
            {name + QStringLiteral(".old-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &copy : copies) {
            if (QDir(copy.absoluteFilePath()).removeRecursively())
                removed.append(copy.fileName());
        }
        return removed;
    });
    co_return co_await removing;
}

} // namespace Updater
