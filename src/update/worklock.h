#pragma once

#include <QString>
#include <memory>

namespace Updater {

// The lock that tells a work folder in use from one an attempt cut off by a crash left behind:
// a flock(2) on <work folder>/lock. The program downloading and preparing an update holds it
// shared and hands it to the swap script, which holds it shared until it has removed the folder;
// a later start removes a folder only while holding it exclusively. The system drops a flock
// when its holder dies, whatever the folder's date.
class WorkFolderLock {
public:
    // Takes the shared lock of a folder just made; null when the folder was removed meanwhile.
    static std::unique_ptr<WorkFolderLock> takeShared(const QString &workDir);
    // Takes the exclusive lock without waiting; null while anybody holds it.
    static std::unique_ptr<WorkFolderLock> tryExclusive(const QString &workDir);
    ~WorkFolderLock();
    WorkFolderLock(const WorkFolderLock &) = delete;
    WorkFolderLock &operator=(const WorkFolderLock &) = delete;

    // The descriptor (close-on-exec), for handing the lock to the swap script.
    [[nodiscard]] int descriptor() const { return m_fd; }

private:
    explicit WorkFolderLock(int fd)
        : m_fd(fd) {}
    static std::unique_ptr<WorkFolderLock> lockAt(const QString &workDir, int flags, int operation);
    int m_fd;
};

[[nodiscard]] QString workFolderLockPath(const QString &workDir);

} // namespace Updater
