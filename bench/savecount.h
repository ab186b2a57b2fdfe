#pragma once

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// Counts the saves of items.json as the kernel sees them (each save renames a new file over
// it), and the bytes they wrote: the size of the file each put in place, read as it is told.
class SaveCount {
public:
    explicit SaveCount(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_path(QFile::encodeName(folder + QStringLiteral("/items.json"))) {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~SaveCount() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SaveCount(const SaveCount &) = delete;
    SaveCount &operator=(const SaveCount &) = delete;

    [[nodiscard]] bool isWatching() const { return m_fd >= 0; }
    // The saves since this object was made.
    int saves() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            if (size <= 0)
                return m_saves;
            for (ssize_t at = 0; at < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && qstrcmp(event->name, "items.json") == 0) {
                    ++m_saves;
                    struct stat status {};
                    if (::stat(m_path.constData(), &status) == 0)
                        m_bytes += status.st_size;
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    // The bytes of those saves; call saves() first.
    [[nodiscard]] qint64 bytes() const { return m_bytes; }

private:
    int m_fd;
    QByteArray m_path;
    int m_saves = 0;
    qint64 m_bytes = 0;
};
